// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vexmire {

// The platform's path separator: '/' on Linux and macOS; on Windows '\\' and '/' both count.
// Inline: the identification walks test every character of thousands of paths.
inline bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

QChar nativeSeparator();

// FolderOf keeps the name the rest of the system knows it by.
// The part of a path up to and including its last separator; empty when it has none.
QString FolderOf(const QString &path);
// Its length, found without copying it.
qsizetype folderLength(QStringView path);

// The text after the last separator (the whole path when it has none).
QString lastPathComponent(const QString &path);

// The folder with one trailing separator added when it has none (empty stays empty).
QString withTrailingSeparator(const QString &folder);

// Folder text + name, as the system forms paths: the name appended directly.
inline QString joinPath(const QString &folderWithSeparator, const QString &name)
{
    return folderWithSeparator + name;
}

// A relative path made absolute against the working folder, with "." and ".." resolved
// by the text; an absolute one unchanged (not normalised, so the user's spelling stays).
QString absoluteFromWorkingFolder(const QString &path);

// The path made absolute and cleaned, then every folder above it up to the root; then the
// same from where the system resolves its links, when that is elsewhere. A folder reached
// through a link lies, for the system, where the link leads.
QStringList pathAndFoldersAbove(const QString &path);

} // namespace vexmire
