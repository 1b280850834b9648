// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace vexmire {

// An image path that leads into an archive: the archive file's path and the member's path
// inside it.
struct ArchiveImagePath
{
    QString archive;
    QString member;
};

// Resolves the path component by component, as the system would: where a component is a
// plain file and more components follow, that file is taken as an archive and the rest as
// the member's path. A path that names an entry of the file system (a real folder named
// "x.zip" and what lies in it included), or that leads nowhere, gives nullopt: it is an
// ordinary path. Costs one system call for an ordinary path.
std::optional<ArchiveImagePath> splitArchivePath(const QString &path);

// The image path of a member: the archive's path, a separator, the member's path.
QString archiveImagePath(const QString &archive, const QString &member);

} // namespace vexmire
