// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/SourceReader.h"

#include "core/archive/ArchivePath.h"
#include "core/archive/ArchiveReader.h"
#include "core/common/FileMessages.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

// Reads an image front to back from either a plain file or an archive member, and looks up a
// member's identity without unpacking it. Opening tries the path as an ordinary file first and
// turns to the archive only on ENOTDIR; after success either the descriptor or the member stream
// is set, and reading chooses its source by that. Member lookups share one listing per archive
// through a cache that several threads may use, or list the archive afresh when given no cache.
Status readFailure(const QString &path, const QString &reason)
{
    return Status::failure(couldNot(QStringLiteral("read"), path, reason));
}

FileIdentity identityFrom(const struct stat &info)
{
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino) };
}

} // namespace

// One archive's slot. `members` is null until the call_once on `listed` has run, so it is read
// only after that call. A failed listing is kept as well and given to later callers without
// another try.
struct ArchiveListings::Entry
{
    std::once_flag listed;
    std::shared_ptr<const Expected<QHash<QString, ArchiveMember>>> members;
};

ArchiveListings::ArchiveListings() = default;
ArchiveListings::~ArchiveListings() = default;

namespace {

Expected<QHash<QString, ArchiveMember>> membersByPath(const QString &archive)
{
    const auto members = listArchive(archive);
    if (!members)
        return members.status();
    // Of two members under one path the first is the one read (ArchiveMemberStream).
    QHash<QString, ArchiveMember> byPath;
    for (const ArchiveMember &member : *members) {
        if (!byPath.contains(member.path))
            byPath.insert(member.path, member);
    }
    return byPath;
}

} // namespace

std::shared_ptr<const Expected<QHash<QString, ArchiveMember>>> ArchiveListings::of(const QString &archive)
{
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<Entry> &slot = m_entries[archive];
        if (!slot)
            slot = std::make_shared<Entry>();
        // The pointer is copied because `slot` refers into the hash, where another thread's
        // insertion may move it once the lock is gone.
        entry = slot;
    }
    // Listed outside the lock, once: the other threads asking for it wait for that listing.
    std::call_once(entry->listed, [&] {
        entry->members
            = std::make_shared<const Expected<QHash<QString, ArchiveMember>>>(membersByPath(archive));
    });
    return entry->members;
}

std::optional<Expected<FileIdentity>> inspectArchiveMember(const QString &path, ArchiveListings *listings)
{
    const auto inside = splitArchivePath(path);
    if (!inside)
        return std::nullopt;
    struct stat info = {};
    // Checked before the listing, so a missing archive fails with the system's own reason.
    if (::stat(QFile::encodeName(inside->archive).constData(), &info) != 0)
        return Expected<FileIdentity>(readFailure(path, systemReason(errno)));
    const auto members = listings
        ? listings->of(inside->archive)
        : std::make_shared<const Expected<QHash<QString, ArchiveMember>>>(membersByPath(inside->archive));
    if (!*members)
        return Expected<FileIdentity>(members->status());
    const auto found = (*members)->constFind(inside->member);
    if (found == (*members)->constEnd())
        return Expected<FileIdentity>(readFailure(path,
            QStringLiteral("The archive \"%1\" holds no such file").arg(escapeControls(inside->archive))));
    if (found->encrypted)
        return Expected<FileIdentity>(readFailure(path, QStringLiteral("It is encrypted")));
    // Device and inode are the archive's, the size the member's: a 4096-byte member of a 700-byte
    // archive gives size 4096. Members of one archive thus differ here by size at most.
    FileIdentity identity = identityFrom(info);
    identity.size = found->size;
    return Expected<FileIdentity>(identity);
}

Expected<SourceReader> SourceReader::open(const QString &path)
{
    SourceReader reader;
    reader.m_path = path;
    // Never wait on a FIFO that took the file's place since the checks.
    reader.m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reader.m_fd < 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        // Only a plain file in the middle of the path makes the system answer "not a folder".
        const auto inside = error == ENOTDIR ? splitArchivePath(path) : std::nullopt;
        if (!inside)
            return readFailure(path, systemReason(error));
        struct stat info = {};
        if (::stat(QFile::encodeName(inside->archive).constData(), &info) != 0)
            return readFailure(path, systemReason(errno));
        reader.m_identity = identityFrom(info);
        auto member = ArchiveMemberStream::open(inside->archive, inside->member);
        if (!member)
            return member.status();
        // m_fd keeps the -1 of the failed open, which marks the reader as having no descriptor.
        reader.m_member = std::move(*member);
        reader.m_identity.size = reader.m_member->size();
        return reader;
    }
    struct stat info = {};
    // Asked of the open descriptor, not the path, so the checks and the identity concern the very
    // file that will be read. On a failure below, the reader's destructor closes it.
    if (::fstat(reader.m_fd, &info) != 0)
        return readFailure(path, systemReason(errno));
    if (S_ISDIR(info.st_mode))
        return readFailure(path, systemReason(EISDIR));
    if (!S_ISREG(info.st_mode))
        return readFailure(path, QStringLiteral("It is not a regular file"));
    reader.m_identity = identityFrom(info);
    return reader;
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
SourceReader::SourceReader(SourceReader &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_member(std::move(other.m_member))
    , m_identity(other.m_identity)
{ }

// What this reader held passes to `other` and is closed when that is destroyed.
SourceReader &SourceReader::operator=(SourceReader &&other) noexcept
{
    std::swap(m_path, other.m_path);
    std::swap(m_fd, other.m_fd);
    std::swap(m_member, other.m_member);
    std::swap(m_identity, other.m_identity);
    return *this;
}

SourceReader::~SourceReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Repeats short reads until the buffer is full or the source ends: with capacity 10, steps of 6
// and 4 return 10. A request filled exactly does not see the end, so a caller reads on until a
// short count or 0. On failure, bytes already placed in `into` are not reported.
Expected<qint64> SourceReader::read(char *into, qint64 capacity)
{
    qint64 got = 0;
    while (got < capacity) {
        qint64 step = 0;
        if (m_member) {
            const auto unpacked = m_member->read(into + got, capacity - got);
            if (!unpacked)
                return unpacked.status();
            step = *unpacked;
        } else {
            step = ::read(m_fd, into + got, size_t(capacity - got));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return readFailure(m_path, systemReason(errno));
        }
        if (step == 0)
            break;
        got += step;
    }
    return got;
}

} // namespace vexmire
