// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/DriveInfo.h"

#include "core/burn/card/Drives.h"
#include "core/common/Paths.h"
#include "core/common/ProgressMeter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace vexmire {

// Words a drive for messages, measures its room and finds the drive that holds a path. What is
// unknown travels as an empty optional: fillRoom leaves size and free unset on failure, withRoom
// does so for a drive that did not answer, and describeDrive then omits them.
QString describeDrive(const DriveInfo &drive)
{
    QStringList parts;
    if (!drive.label.isEmpty())
        parts.append(drive.label);
    if (drive.size)
        parts.append(ProgressMeter::bytesText(*drive.size));
    if (drive.free)
        parts.append(QStringLiteral("%1 free").arg(ProgressMeter::bytesText(*drive.free)));
    if (drive.removable)
        parts.append(*drive.removable ? QStringLiteral("removable") : QStringLiteral("fixed"));
    return parts.join(QStringLiteral(", "));
}

QString cardName(const DriveInfo &drive)
{
    return drive.label.isEmpty() ? QDir::toNativeSeparators(drive.mountPoint) : drive.label;
}

void fillRoom(DriveInfo &drive)
{
    struct statvfs room {};
    if (::statvfs(QFile::encodeName(drive.mountPoint).constData(), &room) != 0)
        return;
    // Block counts are in units of f_frsize, and both factors are widened to 64 bits before
    // multiplying. f_bavail leaves out the blocks reserved for privileged users.
    drive.size = qint64(room.f_blocks) * qint64(room.f_frsize);
    drive.free = qint64(room.f_bavail) * qint64(room.f_frsize);
}

QList<DriveInfo> withRoom(const QList<Drive> &listed)
{
    QList<DriveInfo> drives;
    for (const Drive &one : listed) {
        DriveInfo drive;
        drive.mountPoint = one.root;
        // One that did not answer would hold this look as it held the listing.
        if (one.answering)
            fillRoom(drive);
        drives.append(drive);
    }
    return drives;
}

std::optional<DriveInfo> driveHolding(const QList<DriveInfo> &drives, const QString &path)
{
    // With a separator ending both sides, "/media/card2/a" is not taken to lie on "/media/card",
    // while the mount point itself still matches.
    const QString wanted = withTrailingSeparator(QDir::cleanPath(path));
    std::optional<DriveInfo> best;
    for (const DriveInfo &drive : drives) {
        const QString root = withTrailingSeparator(drive.mountPoint);
        // For "/media/card/a" both "/" and "/media/card/" match, and the longer one wins in
        // whatever order they are listed.
        if (wanted.startsWith(root) && (!best || root.size() > withTrailingSeparator(best->mountPoint).size()))
            best = drive;
    }
    return best;
}

} // namespace vexmire
