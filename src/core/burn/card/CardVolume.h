// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire {

// Whether the folder lies on a FAT file system (vfat, msdos, or a FUSE driver of FAT known
// by its mount type), which holds no file of 4 GiB or more.
bool isOnFatVolume(const QString &folder);

// The largest file a FAT file system holds: 4 GiB less one byte.
inline constexpr qint64 FatLargestFile = (qint64(1) << 32) - 1;

} // namespace vexmire
