// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/ArchiveGroups.h"

#include "core/archive/ArchivePath.h"

#include <optional>

namespace vexmire {

// Sorts a list of source paths into one group per archive in a single pass; empty paths and plain
// files keep the index -1. A group is created at its first member and filled in list order, which
// is what lets opens() compare with items.first().
ArchiveGroups::ArchiveGroups(const QStringList &sources)
    : m_groupOf(size_t(sources.size()), -1)
{
    QHash<QString, qsizetype> byArchive;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (sources.at(i).isEmpty())
            continue;
        const QString &source = sources.at(i);
        // Below an archive already found, the path leads into it: the thousands of members of
        // one archive cost no look each.
        std::optional<ArchiveImagePath> inside;
        // With "/r/a.zip" known, "/r/a.zip/x/b.bin" misses at "/r", then matches at "/r/a.zip" and
        // gives the member "x/b.bin". A path ending at the slash names no member.
        for (qsizetype at = source.indexOf(u'/', 1); at > 0 && !inside; at = source.indexOf(u'/', at + 1)) {
            if (byArchive.contains(source.first(at)) && at + 1 < source.size())
                inside = ArchiveImagePath { source.first(at), source.sliced(at + 1) };
        }
        if (!inside)
            inside = splitArchivePath(source);
        if (!inside)
            continue;
        auto found = byArchive.constFind(inside->archive);
        if (found == byArchive.constEnd()) {
            found = byArchive.insert(inside->archive, m_groups.size());
            m_groups.append({ inside->archive, {}, {} });
        }
        Group &group = m_groups[*found];
        group.items.append(i);
        group.members.append(inside->member);
        m_groupOf[size_t(i)] = *found;
    }
}

} // namespace vexmire
