// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MasterList.h"
#include "RomMatch.h"

#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vexmire {

// One ROM image, as the master list knows it.
struct FolderImage
{
    const QString &path;
    QStringView baseName; // the name ROMName comes from: RomMatch::name(path)
    const MasterListLine *line; // the line that matched, nullptr for none
    bool recognised; // isRecognisedBy(line)
    MatchedBy matchedBy;
    QStringView datRomName; // the DAT's rom name when the image matched by its content
};

enum class FolderWalk { Completed, Cancelled };

using ImageVisit = std::function<void(const FolderImage &)>;

// The walk that add all, the images dropped on a window and the scan share: each image
// identified once, in the order given, and handed to `visit`. Progress reports `what` with
// k of total before image k and total of total at the end; a "no" stops the walk.
FolderWalk identifyImages(const QStringList &images, const RomLookup &lookup, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit);

// The same over the folder's ROM images (listRomImages: files and archive members), in
// listing order, with 0 of 0 reported before the folder is listed and k of the archives
// before the k-th archive is read (listRomImages). The messages of archives whose directory could not be read go to
// `unreadableArchives`. A folder that cannot be listed gives the failure.
Expected<FolderWalk> identifyFolder(const QString &folder, const RomLookup &lookup, const QString &what,
    const ProgressCallback &progress, const ImageVisit &visit, QStringList &unreadableArchives);

} // namespace vexmire
