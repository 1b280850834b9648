// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <sys/stat.h>

namespace vexmire {

// What tells, without reading it, that a source still holds the bytes it held: the card's
// record keeps it for every file placed, and an update compares it with the source's now.
struct SourceIdentity
{
    QString path; // as the definition names the source
    qint64 size = -1; // -1: the source could not be looked at
    qint64 modified = 0; // modification time, nanoseconds since the epoch
    qint64 changed = 0; // change time (of the inode), likewise
    quint64 inode = 0;

    bool isKnown() const { return size >= 0; }
    friend bool operator==(const SourceIdentity &, const SourceIdentity &) = default;
};

// The identity of the source that the path names, through links, as the system keeps it; not
// known when it cannot be looked at. Every source the burn copies is identified here, so that
// a source of another kind is identified by what holds its bytes.
SourceIdentity sourceIdentityOf(const QString &path);
// The identity that `info`, the stat of the plain file at `path`, shows.
SourceIdentity sourceIdentityFrom(const QString &path, const struct stat &info);

} // namespace vexmire
