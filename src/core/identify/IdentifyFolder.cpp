// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdentifyFolder.h"

#include "IdentifyRom.h"
#include "RomFolder.h"

namespace vexmire {

// Turns a list of ROM image paths, or a folder that is listed first, into one visitor call per
// image. identifyFolder adds only the listing and its outcomes, then hands the paths to
// identifyImages, so both share one loop.
FolderWalk identifyImages(const QStringList &images, const RomLookup &lookup, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit)
{
    const qsizetype total = images.size();
    for (qsizetype k = 0; k < total; ++k) {
        if (!goOn(progress, { what, k, total }))
            return FolderWalk::Cancelled;
        const QString &path = images.at(k);
        const RomMatch match = matchRom(path, lookup);
        const MasterListLine *found = match.line ? &*match.line : nullptr;
        // The line pointer leads into this iteration's match, so a visitor must copy what it
        // keeps.
        visit({ path, match.name(path), found, isRecognisedBy(found), match.matchedBy, match.datRomName });
    }
    // A "no" here still cancels although every image was visited, so visitors must not treat their
    // calls as final.
    if (!goOn(progress, { what, total, total }))
        return FolderWalk::Cancelled;
    return FolderWalk::Completed;
}

Expected<FolderWalk> identifyFolder(const QString &folder, const RomLookup &lookup, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit, QStringList &unreadableArchives)
{
    if (!goOn(progress, { what, 0, 0 }))
        return FolderWalk::Cancelled;
    const auto images = listRomImages(folder, what, progress);
    if (!images)
        return images.status();
    if (images->cancelled)
        return FolderWalk::Cancelled;
    unreadableArchives = images->unreadableArchives;
    return identifyImages(images->images, lookup, what, progress, visit);
}

} // namespace vexmire
