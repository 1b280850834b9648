// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/SourceIdentity.h"

#include "core/archive/ArchivePath.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace vexmire {

SourceIdentity sourceIdentityOf(const QString &path)
{
    SourceIdentity identity;
    identity.path = path;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A member of an archive is identified by its archive file, which holds its bytes:
        // the archive unchanged, the member is too. (The path stays the member's.)
        const auto inside = errno == ENOTDIR ? splitArchivePath(path) : std::nullopt;
        if (!inside || ::stat(QFile::encodeName(inside->archive).constData(), &info) != 0)
            return identity;
    }
    constexpr qint64 Second = 1000000000;
    identity.size = qint64(info.st_size);
    identity.modified = qint64(info.st_mtim.tv_sec) * Second + info.st_mtim.tv_nsec;
    identity.changed = qint64(info.st_ctim.tv_sec) * Second + info.st_ctim.tv_nsec;
    identity.inode = quint64(info.st_ino);
    return identity;
}

} // namespace vexmire
