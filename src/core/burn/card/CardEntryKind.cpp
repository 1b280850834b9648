// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardEntryKind.h"

#include "core/common/FolderListing.h"

#include <QFile>

#include <sys/stat.h>

namespace vexmire {

// Words a card entry for messages and finds one by name. entryKind() answers from the type alone
// where it can and asks the file system only for the special kinds. findEntry() scans a folder's
// entries once, preferring the exact spelling over one that differs in case.
QString entryKind(EntryType type, const QByteArray &nativePath)
{
    switch (type) {
    case EntryType::File:
        return QStringLiteral("a file");
    case EntryType::Folder:
        return QStringLiteral("a folder");
    case EntryType::Link:
        return QStringLiteral("a symbolic link");
    case EntryType::Other:
    case EntryType::Unreachable:
        break;
    }
    struct stat info = {};
    // lstat() does not follow a link, so the entry itself is judged; if it fails, the general
    // wording below is used.
    if (::lstat(nativePath.constData(), &info) == 0) {
        if (S_ISFIFO(info.st_mode))
            return QStringLiteral("a named pipe");
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return QStringLiteral("a device");
        if (S_ISSOCK(info.st_mode))
            return QStringLiteral("a socket");
    }
    return QStringLiteral("a special file");
}

// The result points into `entries`, so it must not outlive them.
const DirectoryEntries::Entry *findEntry(const DirectoryEntries &entries, const QString &name)
{
    const QByteArray exact = QFile::encodeName(name);
    QList<const DirectoryEntries::Entry *> alike;
    QStringList alikeNames;
    for (const DirectoryEntries::Entry &entry : entries) {
        if (entry.name == exact)
            return &entry;
        const QString entryName = QString::fromUtf8(entry.name);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0) {
            // Both lists grow together: an index from listingOrder() over the names also picks the
            // entry.
            alike.append(&entry);
            alikeNames.append(entryName);
        }
    }
    if (alike.size() <= 1)
        return alike.isEmpty() ? nullptr : alike.first();
    // Several spellings (a case-sensitive file system): the first in listing order, as for
    // every name looked up ignoring case, not whichever the folder happens to list first.
    return alike.at(listingOrder(alikeNames).front());
}

} // namespace vexmire
