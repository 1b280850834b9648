/*
 * Lists the places that count as drives: the root folder, then the mounted volumes whose file
 * system type is not on a list of exclusions. machineDrives() gathers the mounts from Qt and hands
 * them to drivesFrom(), which filters them and removes duplicates, working on the given list
 * alone.
 */
#include "Drives.h"

#include "core/common/Paths.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

namespace vexmire {

bool isDriveFileSystem(const QByteArray &fileSystemType)
{
    // A type not named here counts as a drive, so an unfamiliar FUSE driver still shows up.
    // Entries must be lower case, since the lookup lowers the type first.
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
    return !notDrives.contains(fileSystemType.toLower());
}

QStringList drivesFrom(const QList<MountedVolume> &volumes)
{
    // The root comes first and is present whatever its own file system type is, even overlay.
    QStringList drives { QDir::rootPath() };
    for (const MountedVolume &volume : volumes) {
        if (volume.rootPath.isEmpty() || !isDriveFileSystem(volume.fileSystemType))
            continue;
        // The separator is added before the duplicate test, so a folder mounted twice appears
        // once.
        const QString root = withTrailingSeparator(QDir::toNativeSeparators(volume.rootPath));
        if (!drives.contains(root))
            drives.append(root);
    }
    return drives;
}

QStringList machineDrives()
{
    QList<MountedVolume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            volumes.append({ storage.rootPath(), storage.fileSystemType() });
    }
    return drivesFrom(volumes);
}

} // namespace vexmire
