// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/Drives.h"

#include "core/common/Detached.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vexmire {

// Builds the list of drives offered as burn destinations. Mounted volumes come from the Linux
// mount table or from QStorageInfo, are filtered by file system type, reduced to unique roots, and
// then each root is checked on its own detached thread. The checks share one heap-allocated state
// under a mutex with the waiting caller, so a file system that hangs delays the result only until
// the patience runs out.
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
    // The set has no empty entry, so without this test a volume of unknown type would pass as a
    // drive.
    if (fileSystemType.isEmpty())
        return false;
    return !notDrives.contains(fileSystemType.toLower());
}

QStringList drivesFrom(const QList<MountedVolume> &volumes)
{
    // Present even when `volumes` is empty; a later entry for the same root is dropped by the
    // duplicate test.
    QStringList drives { QDir::rootPath() };
    for (const MountedVolume &volume : volumes) {
        if (volume.rootPath.isEmpty() || !isDriveFileSystem(volume.fileSystemType))
            continue;
        // Normalised before the comparison, so that "/mnt/card" and "/mnt/card/" count as one
        // drive.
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
            // The bounds test comes first, so a backslash near the end of the field never reads
            // past it and is copied as it stands.
            const auto isOctal
                = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
            if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
                text.append(
                    char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
                // Skips the three digits; the loop's own step passes the backslash.
                i += 3;
            } else {
                text.append(field[i]);
            }
        }
        return text;
    };
    QList<MountedVolume> volumes;
    for (const QByteArrayView line : QByteArray(table.data(), table.size()).split('\n')) {
        // Split before unescaping: a space inside a mount point is still "\040" here, so it cannot
        // break the field in two.
        const QList<QByteArray> fields = line.toByteArray().split(' ');
        // Also drops the empty piece after the table's last newline.
        if (fields.size() < 3)
            continue;
        volumes.append({ QFile::decodeName(unescape(fields.at(1))), unescape(fields.at(2)) });
    }
    return volumes;
}

QString Drive::caption() const
{
    return answering ? root : root + QStringLiteral(" (not answering)");
}

QList<Drive> lookAtDrives(const QList<MountedVolume> &volumes, std::chrono::milliseconds patience)
{
    // Shared with the looks, which may outlive this call.
    struct Looks
    {
        std::mutex mutex;
        std::condition_variable ended;
        // By index in `roots`: no value while the look is running, then whether the root is a
        // folder.
        std::vector<std::optional<bool>> isFolder;
        qsizetype pending = 0;
    };
    const QStringList roots = drivesFrom(volumes);
    const auto looks = std::make_shared<Looks>();
    looks->isFolder.resize(size_t(roots.size()));
    // Set before the first look starts, since each one counts it down.
    looks->pending = roots.size();
    for (qsizetype i = 0; i < roots.size(); ++i) {
        auto look = [looks, i, root = roots.at(i)] {
            // Done without the lock, as it may block for long; holding the mutex would stall the
            // other looks and the caller.
            const bool folder = QFileInfo(root).isDir();
            const std::lock_guard lock(looks->mutex);
            looks->isFolder[size_t(i)] = folder;
            --looks->pending;
            looks->ended.notify_all();
        };
        runDetached(std::move(look));
    }
    std::unique_lock lock(looks->mutex);
    // The outcome of the wait is not needed: a look that ran out of time shows as a missing value
    // below.
    looks->ended.wait_for(lock, patience, [&] { return looks->pending == 0; });
    QList<Drive> drives;
    // The lock is still held, so a late look cannot change a result while it is read. Going by
    // index keeps the order of `roots`, whichever look ended first.
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const std::optional<bool> &folder = looks->isFolder[size_t(i)];
        if (!folder)
            drives.append({ roots.at(i), false });
        else if (*folder)
            drives.append({ roots.at(i), true });
    }
    return drives;
}

QList<Drive> drivesInMountTable(const QString &mountTablePath, std::chrono::milliseconds patience)
{
    QFile table(mountTablePath);
    // The empty list makes machineDrives() turn to QStorageInfo.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return lookAtDrives(parseMountTable(table.readAll()), patience);
}

QList<Drive> machineDrives(std::chrono::milliseconds patience)
{
#ifdef Q_OS_LINUX
    if (QList<Drive> drives = drivesInMountTable(QStringLiteral("/proc/self/mounts"), patience); !drives.isEmpty())
        return drives;
#endif
    QList<MountedVolume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            volumes.append({ storage.rootPath(), storage.fileSystemType() });
    }
    return lookAtDrives(volumes, patience);
}

QStringList machineDriveRoots()
{
    QStringList roots;
    for (const Drive &drive : machineDrives())
        roots.append(drive.root);
    return roots;
}

} // namespace vexmire
