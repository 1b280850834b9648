// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/archive/ArchiveReader.h"

#include "core/common/Result.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace vexmire {

// Told of a wanted member as the reading reaches it, the stream standing at its start, with
// the items that want it in their order; it reads what it needs of the member. True goes on,
// false stops the reading, a failure ends it with that failure.
using MemberTaker = std::function<Expected<bool>(const QList<qsizetype> &items, ArchiveMemberStream &member)>;

// Reads the archive once, front to back, handing each member that an item wants to `take`
// as the reading passes it, whatever the items' order: no member is sought again from the
// archive's start, and a solid 7z is unpacked once. `members[i]` is the path inside the
// archive that item i wants; the items that want one member get it together, read once.
// True once every wanted member was taken, false when `take` stopped, or `passing` did: told
// of the bytes of the members unpacked only to be passed over (ArchiveMemberStream::setPassing),
// as a copy tells of the bytes it moves, so that a huge member nobody wants does not keep a
// cancel waiting. A failure to read the archive, or a member it does not hold, names the image
// path of the first item (in their order) not yet taken.
Expected<bool> readArchiveOnce(const QString &archive, const QStringList &members, const MemberTaker &take,
    const BytesMoved &passing = {});

} // namespace vexmire
