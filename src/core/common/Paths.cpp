// SPDX-License-Identifier: GPL-3.0-or-later
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vexmire {

// Takes paths apart and builds them, mostly as text. folderLength() finds the cut just after the
// last separator; FolderOf() and lastPathComponent() return the two sides of it, which joined give
// the path again. The last two functions also depend on the system: one on the process's working
// folder, the other on where links lead.
QChar nativeSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

qsizetype folderLength(QStringView path)
{
    // Searched from the end: "a/b/c.bin" gives 4, and "a/b/" gives its full length, leaving an
    // empty last component.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path.at(i)))
            return i + 1;
    }
    return 0;
}

QString FolderOf(const QString &path)
{
    const qsizetype length = folderLength(path);
    return length == 0 ? QString() : path.left(length);
}

QString lastPathComponent(const QString &path)
{
    return path.mid(folderLength(path));
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || isPathSeparator(folder.back()))
        return folder;
    return folder + nativeSeparator();
}

QString absoluteFromWorkingFolder(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    // Stored and shown as a file dialog gives a path: no "." or ".." left, no doubled
    // separator; a trailing separator still says that a folder is meant.
    const QString clean = QDir::toNativeSeparators(
        QDir::cleanPath(QDir::currentPath() + u'/' + QDir::fromNativeSeparators(path)));
    return isPathSeparator(path.back()) ? withTrailingSeparator(clean) : clean;
}

QStringList pathAndFoldersAbove(const QString &path)
{
    QStringList folders;
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList starts { cleaned };
    // canonicalFilePath() is empty for a path that does not exist; then only the textual chain is
    // listed.
    if (const QString canonical = QFileInfo(path).canonicalFilePath();
        !canonical.isEmpty() && canonical != cleaned)
        starts.append(canonical);
    for (const QString &start : std::as_const(starts)) {
        for (QString folder = start;;) {
            folders.append(folder);
            const QString parent = QFileInfo(folder).path();
            // The root is its own parent, which ends the walk.
            if (parent == folder || parent.isEmpty())
                break;
            folder = parent;
        }
    }
    return folders;
}

} // namespace vexmire
