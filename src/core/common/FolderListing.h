// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexmire {

// Names beginning with "." (and, on Windows, files with the hidden attribute).
bool isHiddenName(const QString &name);

// Wildcard match ignoring letter case; "*.*" matches every name, also one without a dot.
bool wildcardMatches(const QString &pattern, const QString &name);

// Listing order: by upper-cased name, ordinally by character code; ties by the names as they
// are. The order of `names` as indexes into it, first to last.
std::vector<qsizetype> listingOrder(const QStringList &names);
// The names put in listing order.
void sortListing(QStringList &names);
// Listing order of names that are all ASCII, compared as bytes: what listingOrder gives for
// them, without decoding each name first.
std::vector<std::size_t> asciiListingOrder(const std::vector<QByteArrayView> &names);

enum class ListKind { FilesOnly, FilesAndFolders };

// Names (not paths) of the folder's entries matching the pattern, hidden ones left out,
// links taken as what they lead to (one that leads nowhere is left out), in listing order.
// A folder that does not exist yields an empty list; one that exists but cannot be read, or
// whose path cannot be followed (a link loop, a missing permission), yields the failure.
Expected<QStringList> listFolder(
    const QString &folder, const QString &pattern, ListKind kind = ListKind::FilesOnly);

// The same listing as paths: each name preceded by `folder` as given (it ends with a separator).
Expected<QStringList> listFolderPaths(
    const QString &folder, const QString &pattern, ListKind kind = ListKind::FilesOnly);

// For names the program forms itself ("settings.dat", "MENU.VXM", "BANKING", ...): the
// path as written when it exists, else a (not hidden) entry of the folder equal to the name
// ignoring case, whatever it is, else the path as written.
QString resolveIgnoringCase(const QString &folderWithSeparator, const QString &name);

} // namespace vexmire
