// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexmire {

// The sources of a list that are members of archives, gathered by archive, so that each
// archive is read once for all of its members (readArchiveOnce) where the list meets its
// first one.
class ArchiveGroups
{
public:
    struct Group
    {
        QString archive;
        QList<qsizetype> items; // the sources' places in the list, in its order
        QStringList members; // for each of them, the path inside the archive
    };

    // One look at each source (splitArchivePath); an empty one is no member.
    explicit ArchiveGroups(const QStringList &sources);

    // The group of the list's source i; nullptr when it is no member of an archive.
    const Group *of(qsizetype i) const
    {
        const qsizetype group = m_groupOf[size_t(i)];
        return group < 0 ? nullptr : &m_groups.at(group);
    }
    // Whether source i is the first of its group in the list.
    bool opens(qsizetype i) const
    {
        const Group *group = of(i);
        return group && group->items.first() == i;
    }
    bool isEmpty() const { return m_groups.isEmpty(); }

private:
    QList<Group> m_groups;
    std::vector<qsizetype> m_groupOf;
};

} // namespace vexmire
