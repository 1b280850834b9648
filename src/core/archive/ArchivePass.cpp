// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/ArchivePass.h"

#include "core/archive/ArchivePath.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace vexmire {

// Walks the archive once, pairing each member with the items that ask for it. itemsOf maps a path
// to its item indexes, wanted shrinks as members are met, and taken marks the items served, so
// that a failure can name the first one still open. Control alternates between the stream, which
// moves to the next wanted member, and `take`, which reads from it.
Expected<bool> readArchiveOnce(
    const QString &archive, const QStringList &members, const MemberTaker &take, const BytesMoved &passing)
{
    QHash<QString, QList<qsizetype>> itemsOf;
    for (qsizetype i = 0; i < members.size(); ++i)
        itemsOf[members.at(i)].append(i);
    QSet<QString> wanted;
    wanted.reserve(itemsOf.size());
    for (auto it = itemsOf.cbegin(); it != itemsOf.cend(); ++it)
        wanted.insert(it.key());

    std::vector<bool> taken(size_t(members.size()), false);
    qsizetype firstOpen = 0;
    // firstOpen only moves forward: with items 0 and 1 taken and 2 open, it stops at 2 and later
    // calls start there.
    const auto firstNotTaken = [&] {
        while (firstOpen < members.size() && taken[size_t(firstOpen)])
            ++firstOpen;
        return firstOpen;
    };
    const auto named = [&] { return archiveImagePath(archive, members.value(firstNotTaken())); };

    if (members.isEmpty())
        return true;
    auto stream = ArchiveMemberStream::openAtStart(archive, named());
    if (!stream)
        return stream.status();
    (*stream)->setPassing(passing);
    while (!wanted.isEmpty()) {
        const auto found = (*stream)->moveToAny(wanted, named());
        // The stream reports a cancel as a failure too; stopped() tells it apart, and it becomes
        // false here.
        if (!found)
            return (*stream)->stopped() ? Expected<bool>(false) : found.status();
        if (!*found)
            return noSuchMember(archive, members.at(firstNotTaken()));
        const QString member = (*stream)->memberPath();
        wanted.remove(member);
        const QList<qsizetype> &items = itemsOf[member];
        for (const qsizetype item : items)
            taken[size_t(item)] = true;
        const Expected<bool> went = take(items, **stream);
        if (!went || !*went)
            return went;
    }
    return true;
}

} // namespace vexmire
