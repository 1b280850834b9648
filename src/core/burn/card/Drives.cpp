// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/Drives.h"

#include "core/common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace vexmire {

// Lists the root folders of the volumes that may be drives. On Linux machineDrives() takes them
// from the kernel's mount table, and from QStorageInfo when that gives nothing or on other
// systems. Both ways end in drivesFrom(), which filters by file system type and drops duplicates.
// parseMountTable() does only the parsing, with no filter, so that it also serves a lookup of a
// single folder's volume.
bool isDriveFileSystem(const QByteArray &fileSystemType)
{
    static const QSet<QByteArray> notDrives = {
        "proc",
        "sysfs",
        "tmpfs",
        "devtmpfs",
        "devpts",
        "overlay",
        "overlayfs",
        "squashfs",
        "cgroup",
        "cgroup2",
        "securityfs",
        "debugfs",
        "tracefs",
        "configfs",
        "pstore",
        "bpf",
        "mqueue",
        "hugetlbfs",
        "autofs",
        "binfmt_misc",
        "fusectl",
        "efivarfs",
        "ramfs",
        "rpc_pipefs",
        "nsfs",
        "selinuxfs",
        "rootfs",
        "nfsd",
        "cramfs",
        "devfs",
        "fdescfs",
        "nullfs",
        "none",
        "fuse.portal",
        "fuse.gvfsd-fuse",
        "fuse.lxcfs",
        "fuse.snapfuse",
        "fuse.squashfuse",
        "fuse.xdg-document-portal",
    };
    if (fileSystemType.isEmpty())
        return false;
    // The set excludes, so a type it does not name counts as a drive.
    return !notDrives.contains(fileSystemType.toLower());
}

QStringList drivesFrom(const QList<MountedVolume> &volumes)
{
    // The root comes first and skips the type filter, so it is listed even when it is an overlay,
    // and the result is never empty.
    QStringList drives { QDir::rootPath() };
    for (const MountedVolume &volume : volumes) {
        if (volume.rootPath.isEmpty() || !isDriveFileSystem(volume.fileSystemType))
            continue;
        // One spelling with a trailing separator lets contains() catch a root mounted twice.
        const QString root = withTrailingSeparator(QDir::toNativeSeparators(volume.rootPath));
        if (!drives.contains(root))
            drives.append(root);
    }
    return drives;
}

QList<MountedVolume> parseMountTable(QByteArrayView table)
{
    const auto unescape = [](QByteArrayView field) {
        QByteArray text;
        text.reserve(field.size());
        for (qsizetype i = 0; i < field.size(); ++i) {
            const auto isOctal
                = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
            // The table writes a space in a path as "\040": 0 * 64 + 4 * 8 + 0 = 32. A backslash
            // without three octal digits after it is kept as it is.
            if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
                text.append(
                    char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
                i += 3;
            } else {
                text.append(field[i]);
            }
        }
        return text;
    };
    QList<MountedVolume> volumes;
    for (const QByteArrayView line : QByteArray(table.data(), table.size()).split('\n')) {
        const QList<QByteArray> fields = line.toByteArray().split(' ');
        // Skips the empty piece after the last line end as well as lines cut short.
        if (fields.size() < 3)
            continue;
        // Unescaped only after the split, or a space within a mount point would shift the fields.
        volumes.append({ QFile::decodeName(unescape(fields.at(1))), unescape(fields.at(2)) });
    }
    return volumes;
}

QStringList drivesInMountTable(const QString &mountTablePath)
{
    QFile table(mountTablePath);
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<MountedVolume> volumes;
    for (const MountedVolume &volume : parseMountTable(table.readAll())) {
        // A mount point can be a single file, as with a bind mount; only folders are kept.
        if (QFileInfo(volume.rootPath).isDir())
            volumes.append(volume);
    }
    return drivesFrom(volumes);
}

QStringList machineDrives()
{
#ifdef Q_OS_LINUX
    // Empty only when the table could not be opened, since drivesFrom() lists at least the root.
    if (QStringList drives = drivesInMountTable(QStringLiteral("/proc/self/mounts")); !drives.isEmpty())
        return drives;
#endif
    QList<MountedVolume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            volumes.append({ storage.rootPath(), storage.fileSystemType() });
    }
    return drivesFrom(volumes);
}

} // namespace vexmire
