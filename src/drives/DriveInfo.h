// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/Drives.h"

#include <QList>
#include <QString>

#include <optional>

namespace vexmire {

// A mounted file system as the destination dialog and `vexmire-cli drives` show it. What a
// source cannot tell stays unknown: the mount table knows no labels and no removable drives.
struct DriveInfo
{
    QString mountPoint; // ends with the separator
    QString label;
    std::optional<qint64> size; // of the file system, as df counts it
    std::optional<qint64> free; // what an ordinary user may still write, as df's "Avail"
    std::optional<bool> removable;
    QString device; // "/dev/sdb1"
    // UDisks2's objects of the file system's block device and of its drive; empty when not
    // from UDisks2, or (the drive) when the device has none, as a loop device.
    QString udisksObject;
    QString udisksDrive;
    // What takes the drive out once its file system is unmounted: "PowerOff", "Eject", or
    // nothing (a loop device: unmounting is all).
    QString udisksStopMethod;
};

// The one line that describes a drive: "VEXCARD, 64.0 MB, 60.1 MB free, removable", with
// what is not known left out.
QString describeDrive(const DriveInfo &drive);

// The name a message gives the card: its label, else its mount point.
QString cardName(const DriveInfo &drive);

// Size and free room of the file system mounted at `mountPoint` (statvfs), which can wait
// on a volume that does not answer: call it off the window's thread.
void fillRoom(DriveInfo &drive);

// The drives listed (Drives.h), each with its room where it answered.
QList<DriveInfo> withRoom(const QList<Drive> &listed);

// The drive among `drives` whose file system holds `path`: the longest mount point that is
// `path` or one of its parents, by the names alone (nothing is looked at on the disk).
std::optional<DriveInfo> driveHolding(const QList<DriveInfo> &drives, const QString &path);

} // namespace vexmire
