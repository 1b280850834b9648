// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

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

// A drive offered as a burn destination.
struct Drive
{
    QString root; // ending with the separator
    // False when its file system did not answer within the wait: a FUSE daemon that is
    // stopped or busy, a network volume that is gone. It is offered all the same, named so.
    bool answering = true;

    // What the destination dialog lists: the root, and whether it does not answer.
    QString caption() const;

    bool operator==(const Drive &) const = default;
};

// How long a drive is waited for before it is listed as not answering.
inline constexpr std::chrono::milliseconds DrivePatience { 2000 };

// drivesFrom() of the volumes whose mount point is a folder (a file bind-mounted over a file,
// as containers do for /etc/hosts, is no drive; nor is a mount point that is gone). Each is
// looked at on a thread of its own, as a file system that does not answer holds the look
// for as long as it does not; the call returns once every look has ended or `patience` has
// passed, a volume still unanswered then listed as not answering (and its look left to end
// whenever its file system answers).
QList<Drive> lookAtDrives(const QList<MountedVolume> &volumes, std::chrono::milliseconds patience = DrivePatience);

// The drives named by a mount table file in the Linux format, as lookAtDrives() sees them.
// Empty when the file cannot be read.
QList<Drive> drivesInMountTable(const QString &mountTablePath, std::chrono::milliseconds patience = DrivePatience);

// The drives of this machine, read afresh at every call. On Linux from the kernel's mount
// table (/proc/self/mounts), which also holds the FUSE mounts of card drivers that
// QStorageInfo leaves out; elsewhere, or when that cannot be read, from QStorageInfo.
// Returns within about `patience` whatever the drives do.
QList<Drive> machineDrives(std::chrono::milliseconds patience = DrivePatience);

// The roots of the machine's drives, answering or not.
QStringList machineDriveRoots();

} // namespace vexmire
