// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QStringList>

#include <functional>

namespace vexmire {

// Paths of ROM images, each the folder followed by a file name, in listing order.
using RomFiles = QStringList;

// ListRomFiles keeps the name the rest of the system knows it by.
// The folder's plain files matching "*.bin" (letter case ignored), hidden files and folders
// left out, in listing order, with no limit on their number. `folder` ends with a separator.
// A folder that does not exist or cannot be read yields the failure.
Expected<RomFiles> ListRomFiles(const QString &folder);

// ROM images wherever they lie: plain files and members of archives.
struct RomImages
{
    QStringList images;
    // One message per archive whose directory could not be read (none of its members is
    // among the images), in the order met.
    QStringList unreadableArchives;
    bool cancelled = false;
};

// The folder's ROM images: its "*.bin" files, and the members ending in ".bin" (letter case
// ignored) of its "*.zip" and "*.7z" files, each member's image path the archive's path
// followed by the member's; in listing order of the file names, an archive's members in
// listing order of their paths. `progress` hears `what` with k of the folder's archives
// before the k-th archive is read and all of them once they are, and may cancel. A folder
// that cannot be listed yields the failure.
Expected<RomImages> listRomImages(
    const QString &folder, const QString &what = QString(), const ProgressCallback &progress = {});

// The given paths (files dropped on a window), in their order, with each that names an
// archive file ("*.zip", "*.7z") replaced by its ROM images as above.
RomImages expandRomImages(const QStringList &paths);

// The image paths of an archive's members that end in ".bin", in listing order of the
// members' paths; the failure when its directory cannot be read, or when `goOn` (asked while
// a long directory is read: listArchive) answered false.
Expected<QStringList> archiveRomImages(const QString &archivePath, const std::function<bool()> &goOn = {});

} // namespace vexmire
