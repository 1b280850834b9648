// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/SourceIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace vexmire {

SourceIdentity sourceIdentityOf(const QString &path)
{
    SourceIdentity identity;
    identity.path = path;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    constexpr qint64 Second = 1000000000;
    identity.size = qint64(info.st_size);
    identity.modified = qint64(info.st_mtim.tv_sec) * Second + info.st_mtim.tv_nsec;
    identity.changed = qint64(info.st_ctim.tv_sec) * Second + info.st_ctim.tv_nsec;
    identity.inode = quint64(info.st_ino);
    return identity;
}

} // namespace vexmire
