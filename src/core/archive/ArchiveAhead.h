// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/archive/ArchivePass.h"

namespace vexmire {

// As readArchiveOnce(), the archive unpacked on a thread of its own a few mebibytes ahead of
// `take`: while take writes one member away, the next ones are being unpacked, which is most
// of the time that reading a solid 7z takes. `take` and `passing` run on the caller's thread,
// in the order readArchiveOnce() would call them, with the same members and bytes. A member
// larger than what is unpacked whole is read by take from the unpacking itself, which waits
// meanwhile. A member whose bytes fail ends the reading with its failure once take is done
// with it. An archive of which one member is wanted is read as readArchiveOnce() reads it.
Expected<bool> readArchiveAhead(const QString &archive, const QStringList &members, const MemberTaker &take,
    const BytesMoved &passing = {});

} // namespace vexmire
