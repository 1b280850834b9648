// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchivePath.h"

#include "core/common/Paths.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace vexmire {

namespace {

// What stat finds at a path, links followed. Other covers the rest, such as devices and sockets,
// which can be neither passed through nor taken as an archive.
enum class Kind { File, Folder, Other };

// `error` is written only when the result is nullopt, so it means nothing after a success.
std::optional<Kind> kindOf(const QString &path, int &error)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

} // namespace

std::optional<ArchiveImagePath> splitArchivePath(const QString &path)
{
    int error = 0;
    // Only a plain file in the middle of the path makes the system answer "not a folder".
    if (kindOf(path, error) || error != ENOTDIR)
        return std::nullopt;
    // For "/a/x.zip/d/t" the prefixes tried are "/a", a folder, and "/a/x.zip", a plain file,
    // which leaves "d/t" as the member. Starting at 1 skips a leading separator.
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (!isPathSeparator(path[i]) || isPathSeparator(path[i - 1]))
            continue;
        const auto kind = kindOf(path.left(i), error);
        if (!kind || *kind == Kind::Other)
            return std::nullopt;
        if (*kind == Kind::File) {
            QString member = path.mid(i + 1);
            // A trailing separator, as in "x.zip/", names no member.
            if (member.isEmpty())
                return std::nullopt;
            return ArchiveImagePath { path.left(i), std::move(member) };
        }
    }
    return std::nullopt;
}

QString archiveImagePath(const QString &archive, const QString &member)
{
    return archive + u'/' + member;
}

} // namespace vexmire
