// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardVolume.h"

#include "core/burn/card/Drives.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace vexmire {

namespace {

// Decides whether a folder is on FAT, first by asking statfs() and then by the type of its mount.
// The second step is needed because a FUSE mount reports FUSE's own magic, whatever the driver
// beneath it. Any failure on the way answers false.
bool isFatType(const QByteArray &type)
{
    if (type == "vfat" || type == "msdos" || type == "umsdos" || type == "fat")
        return true;
    // A FUSE driver shows as "fuse.<driver>" or "fuseblk.<driver>".
    const qsizetype dot = type.indexOf('.');
    if (dot < 0 || !type.startsWith("fuse"))
        return false;
    const QByteArray driver = type.mid(dot + 1).toLower();
    // "exfat" contains "fat", so it is ruled out by name: "fuse.vfat" passes, "fuseblk.exfat" does
    // not.
    return driver.contains("fat") && !driver.contains("exfat");
}

} // namespace

bool isOnFatVolume(const QString &folder)
{
#ifdef Q_OS_LINUX
    constexpr long MsdosMagic = 0x4d44;
    struct statfs info = {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) == 0 && long(info.f_type) == MsdosMagic)
        return true;
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table lists resolved mount points, so links must be resolved first; a folder that does
    // not exist gives an empty path.
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return false;
    if (!path.endsWith(u'/'))
        path += u'/';
    // The volume is the last mount of the longest mount point that holds the folder.
    qsizetype longest = -1;
    QByteArray type;
    for (const MountedVolume &volume : parseMountTable(table.readAll())) {
        QString root = volume.rootPath;
        if (!root.endsWith(u'/'))
            root += u'/';
        // With the slash on both sides, "/media/card" does not claim "/media/card2". `>=` lets a
        // later mount on the same point replace the one it covers.
        if (path.startsWith(root) && root.size() >= longest) {
            longest = root.size();
            type = volume.fileSystemType;
        }
    }
    return isFatType(type);
#else
    Q_UNUSED(folder);
    return false;
#endif
}

} // namespace vexmire
