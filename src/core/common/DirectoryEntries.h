// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace vexmire {

// What an entry of a folder is. `Unreachable`: its type could not be learned (a link that
// leads nowhere or round in a loop, an entry removed while the folder was read); the entry's
// `error` says why.
enum class EntryType : unsigned char { File, Folder, Link, Other, Unreachable };

// Links among the entries are reported as links (`Keep`), or as what they lead to (`Follow`).
enum class LinkRule { Keep, Follow };

// A folder that is not there (no such path, or a file in its place) fails the read, or reads
// as an empty folder for callers whose folder is optional.
enum class MissingFolder { Fails, IsEmpty };

// The entries of one folder, "." and ".." left out, in the order the file system gives
// them, each with its name exactly as stored (bytes, not necessarily valid UTF-8) and its
// type. The type comes with the entry where the file system reports it; only entries it
// leaves unknown, and links to be followed, cost one more system call each.
class DirectoryEntries
{
public:
    struct Entry
    {
        QByteArrayView name;
        EntryType type = EntryType::Other;
        bool viaLink = false; // with LinkRule::Follow: the entry is a link, `type` its target's
        int error = 0; // the errno behind `Unreachable`, else 0
    };

    // Entries whose name `wanted` refuses are left out before any further system call.
    using NameFilter = std::function<bool(QByteArrayView name)>;

    // The failure names the folder and the system's reason: `Could not list the folder "..."`.
    static Expected<DirectoryEntries> read(const QString &folder, LinkRule links = LinkRule::Follow,
        MissingFolder missing = MissingFolder::Fails, const NameFilter &wanted = {});

    DirectoryEntries(DirectoryEntries &&) = default;
    DirectoryEntries &operator=(DirectoryEntries &&) = default;
    // The names are views into one buffer; copies would share it behind the caller's back.
    DirectoryEntries(const DirectoryEntries &) = delete;
    DirectoryEntries &operator=(const DirectoryEntries &) = delete;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Entry &operator[](std::size_t i) const { return m_entries[i]; }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    DirectoryEntries() = default;

    QByteArray m_names; // every name, each followed by a NUL
    std::vector<Entry> m_entries;
};

} // namespace vexmire
