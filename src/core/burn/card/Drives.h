// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace vexmire {

// One entry of the system's mount table.
struct MountedVolume
{
    QString rootPath;
    QByteArray fileSystemType;
};

// Whether a volume of this file system type can be a burn destination: real file systems
// (also FUSE drivers of card file systems), not proc, sysfs, tmpfs, overlay, squashfs and
// the like.
bool isDriveFileSystem(const QByteArray &fileSystemType);

// The drive items of the burn destination dialog from a mount table: the root "/" first,
// then the root of every volume of a drive file system in the table's order, each once and
// each ending with the separator.
QStringList drivesFrom(const QList<MountedVolume> &volumes);

// The volumes of a Linux mount table (/proc/self/mounts): mount point and type of each
// line, in the table's order, with the table's octal escapes ("\040" for a space) decoded.
QList<MountedVolume> parseMountTable(QByteArrayView table);

// The drives named by a mount table file in the Linux format: drivesFrom() of its volumes
// whose mount point is a folder (a file bind-mounted over a file, as containers do for
// /etc/hosts, is no drive; nor is a mount point that is gone). Empty when the file cannot be
// read.
QStringList drivesInMountTable(const QString &mountTablePath);

// The drives of this machine, read afresh at every call. On Linux from the kernel's mount
// table (/proc/self/mounts), which also holds the FUSE mounts of card drivers that
// QStorageInfo leaves out; elsewhere, or when that cannot be read, from QStorageInfo.
QStringList machineDrives();

} // namespace vexmire
