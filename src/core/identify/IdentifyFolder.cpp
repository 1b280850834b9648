// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdentifyFolder.h"

#include "IdentifyRom.h"
#include "RomFolder.h"

namespace vexmire {

// Looks up each ROM image of a list in the master list and hands the outcome to a visitor, asking
// the progress callback between steps whether to go on. identifyFolder obtains the list from a
// folder first, then runs the same walk.
FolderWalk identifyImages(const QStringList &images, const MasterList &masterList, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit)
{
    const qsizetype total = images.size();
    for (qsizetype k = 0; k < total; ++k) {
        if (!goOn(progress, { what, k, total }))
            return FolderWalk::Cancelled;
        const QString &path = images.at(k);
        const QStringView baseName = romBaseNameView(path);
        const auto line = masterList.find(baseName);
        // Points into the local line, as baseName does into path, so a visitor must copy what it
        // keeps beyond its call.
        const MasterListLine *found = line ? &*line : nullptr;
        visit({ path, baseName, found, isRecognisedBy(found) });
    }
    // A "no" here still cancels, although every image has been visited.
    if (!goOn(progress, { what, total, total }))
        return FolderWalk::Cancelled;
    return FolderWalk::Completed;
}

Expected<FolderWalk> identifyFolder(const QString &folder, const MasterList &masterList, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit, QStringList &unreadableArchives)
{
    if (!goOn(progress, { what, 0, 0 }))
        return FolderWalk::Cancelled;
    const auto images = listRomImages(folder, what, progress);
    if (!images)
        return images.status();
    if (images->cancelled)
        return FolderWalk::Cancelled;
    // Set before the walk, so the messages are there even when the walk is then cancelled.
    unreadableArchives = images->unreadableArchives;
    return identifyImages(images->images, masterList, what, progress, visit);
}

} // namespace vexmire
