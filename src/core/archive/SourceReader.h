// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/archive/ArchiveReader.h"

#include "core/common/FileIdentity.h"
#include "core/common/Result.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace vexmire {

// An image read first to last: a file, or a member of a ZIP or 7z archive (an image path
// that leads into one), unpacked as it is read and never written to disk. The burn's copy,
// its read-back, the card's check and the digest of an image known by its content read
// through it; many members of one archive are read through readArchiveOnce() instead.
class SourceReader
{
public:
    // Opens the source without waiting on a FIFO; fails, naming it, when it is missing, not a
    // regular file, or cannot be read (a member: its archive missing or unreadable, no such
    // member, an encrypted one).
    static Expected<SourceReader> open(const QString &path);

    SourceReader(SourceReader &&other) noexcept;
    SourceReader &operator=(SourceReader &&other) noexcept;
    ~SourceReader();
    SourceReader(const SourceReader &) = delete;
    SourceReader &operator=(const SourceReader &) = delete;

    // The file's size when opened, or the member's unpacked size as its archive states it.
    qint64 size() const { return m_identity.size; }
    // The file's identity; for a member, its archive file's device and inode.
    const FileIdentity &identity() const { return m_identity; }
    // The open file, for copies the system makes itself; -1 for a member.
    int fileDescriptor() const { return m_fd; }
    bool isArchiveMember() const { return m_member != nullptr; }

    // Up to `capacity` bytes, fewer only at the end; 0 at the end. A member's last read has
    // checked its CRC. The failure names the source and the reason.
    Expected<qint64> read(char *into, qint64 capacity);

private:
    SourceReader() = default;

    QString m_path;
    int m_fd = -1;
    std::unique_ptr<ArchiveMemberStream> m_member;
    FileIdentity m_identity;
};

// What the burn's checks learn of a source that is an archive member without unpacking it:
// its unpacked size and its archive's identity. nullopt when the path leads into no archive
// (an ordinary missing file); the failure for a missing member, an archive that cannot be
// read, or an encrypted member, naming the image path.
// The listing of each archive is read once however many members are looked at, also from
// several threads at once, when `listings` is given.
class ArchiveListings;
std::optional<Expected<FileIdentity>> inspectArchiveMember(
    const QString &path, ArchiveListings *listings = nullptr);

// The member lists of the archives looked at during one plan, each read once.
class ArchiveListings
{
public:
    ArchiveListings();
    ~ArchiveListings();
    ArchiveListings(const ArchiveListings &) = delete;
    ArchiveListings &operator=(const ArchiveListings &) = delete;

    // The archive's members by path, or why it cannot be read.
    std::shared_ptr<const Expected<QHash<QString, ArchiveMember>>> of(const QString &archive);

private:
    struct Entry;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace vexmire
