// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardReadBack.h"

#include "core/archive/ArchiveReader.h"
#include "core/archive/SourceReader.h"

#include "core/common/FileMessages.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

constexpr size_t ChunkSize = CardReadBack::ChunkSize;

Status readFailure(const QString &path, int error)
{
    return Status::failure(couldNot(QStringLiteral("read"), path, systemReason(error)));
}

class OpenFile
{
public:
    explicit OpenFile(const QString &path, int flags)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags))
    { }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads up to `size` bytes, fewer only at the end of the file; -1 with errno on failure.
ssize_t readFully(int fd, char *into, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// Where the card's file stands once opened for reading back.
enum class Opened { Ready, Differs, Failed };

// Opens the card's file and makes the next reads come from the drive: its pages are
// written out (so none is dirty) and then dropped from the page cache. A link or anything
// but a regular file at that name is not what was written: it differs.
Opened openPastCache(qint64 expectedSize, OpenFile &file, int &error)
{
    if (!file.valid()) {
        error = errno;
        return error == ENOENT || error == ELOOP || error == ENOTDIR ? Opened::Differs : Opened::Failed;
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0) {
        error = errno;
        return Opened::Failed;
    }
    if (!S_ISREG(info.st_mode) || qint64(info.st_size) != expectedSize)
        return Opened::Differs;
#ifdef Q_OS_LINUX
    // Only pages that are clean can be dropped. What the burn wrote is on the drive already
    // (it flushed before checking), so writing out what might still be dirty is all that is
    // needed: a full fsync would make some FUSE drivers flush their whole volume per file.
    if (::sync_file_range(file.get(), 0, 0,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            != 0
        && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        error = errno;
        return Opened::Failed;
    }
#else
    if (::fsync(file.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
        error = errno;
        return Opened::Failed;
    }
#endif
    if (const int advised = ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
        advised != 0 && advised != ESPIPE) {
        error = advised;
        return Opened::Failed;
    }
    return Opened::Ready;
}

// openPastCache() for a comparison: true when the file is ready to be read, false when it
// already differs, the failure naming the file otherwise.
Expected<bool> openToCompare(const QString &cardFile, qint64 expectedSize, OpenFile &card)
{
    int error = 0;
    switch (openPastCache(expectedSize, card, error)) {
    case Opened::Differs:
        return false;
    case Opened::Failed:
        return readFailure(cardFile, error);
    case Opened::Ready:
        break;
    }
    return true;
}

} // namespace

size_t CardReadBack::chunkSize() const
{
    // Read between two reports of the bytes: a fraction of a second on a slow card.
    return m_bytesRead ? m_watchedChunk : ChunkSize;
}

void CardReadBack::shareTheCard(int cardFile) const
{
    // The kernel's read-ahead would keep more in flight than the chunk.
    if (m_watchedChunk < WatchedChunk)
        ::posix_fadvise(cardFile, 0, 0, POSIX_FADV_RANDOM);
}

void CardReadBack::makeBuffers()
{
    if (m_cardBuffer.empty()) {
        m_cardBuffer.resize(ChunkSize);
        m_sourceBuffer.resize(ChunkSize);
    }
}

Status CardReadBack::stopped(const QString &cardFile) const
{
    return Status::failure(
        couldNot(QStringLiteral("read"), cardFile, QStringLiteral("The check was cancelled")));
}

CardReadBack::CardReadBack() = default;
CardReadBack::~CardReadBack() = default;
CardReadBack::CardReadBack(CardReadBack &&) noexcept = default;
CardReadBack &CardReadBack::operator=(CardReadBack &&) noexcept = default;

Expected<bool> CardReadBack::holdsFile(const QString &cardFile, const QString &source)
{
    auto in = SourceReader::open(source);
    if (!in)
        return in.status();

    OpenFile card(cardFile, O_NOFOLLOW | O_NONBLOCK);
    if (const auto ready = openToCompare(cardFile, in->size(), card); !ready || !*ready)
        return ready;
    shareTheCard(card.get());
    makeBuffers();
    // Chunk by chunk to the end of both, so that a card file longer than its size says
    // differs as well.
    const size_t chunk = chunkSize();
    for (;;) {
        const auto read = in->read(m_sourceBuffer.data(), qint64(chunk));
        if (!read)
            return read.status();
        const auto fromSource = ssize_t(*read);
        const ssize_t fromCard = readFully(card.get(), m_cardBuffer.data(), chunk);
        if (fromCard < 0)
            return readFailure(cardFile, errno);
        if (fromCard != fromSource
            || std::memcmp(m_cardBuffer.data(), m_sourceBuffer.data(), size_t(fromCard)) != 0)
            return false;
        if (fromCard == 0)
            return true;
        if (m_bytesRead && !m_bytesRead(fromCard))
            return stopped(cardFile);
    }
}

namespace {

// Up to `size` bytes of the member, fewer only at its end.
Expected<qint64> readMemberFully(ArchiveMemberStream &member, char *into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const auto read = member.read(into + got, size - got);
        if (!read)
            return read.status();
        if (*read == 0)
            break;
        got += *read;
    }
    return got;
}

} // namespace

Expected<QList<bool>> CardReadBack::holdMember(ArchiveMemberStream &member, const QStringList &cardFiles)
{
    QList<bool> same(cardFiles.size(), false);
    std::vector<std::optional<OpenFile>> cards(size_t(cardFiles.size()));
    qsizetype matching = 0;
    for (qsizetype i = 0; i < cardFiles.size(); ++i) {
        OpenFile &card = cards[size_t(i)].emplace(cardFiles.at(i), O_NOFOLLOW | O_NONBLOCK);
        const auto ready = openToCompare(cardFiles.at(i), member.size(), card);
        if (!ready)
            return ready.status();
        same[i] = *ready;
        matching += *ready ? 1 : 0;
        if (*ready)
            shareTheCard(card.get());
    }
    makeBuffers();
    const size_t chunk = chunkSize();
    while (matching > 0) {
        const auto read = readMemberFully(member, m_sourceBuffer.data(), qint64(chunk));
        if (!read)
            return read.status();
        const auto fromSource = ssize_t(*read);
        for (qsizetype i = 0; i < cardFiles.size(); ++i) {
            if (!same.at(i))
                continue;
            const ssize_t fromCard = readFully(cards[size_t(i)]->get(), m_cardBuffer.data(), chunk);
            if (fromCard < 0)
                return readFailure(cardFiles.at(i), errno);
            if (fromCard != fromSource
                || std::memcmp(m_cardBuffer.data(), m_sourceBuffer.data(), size_t(fromCard)) != 0) {
                same[i] = false;
                --matching;
            } else if (fromCard > 0 && m_bytesRead && !m_bytesRead(fromCard)) {
                return stopped(cardFiles.at(i));
            }
        }
        if (fromSource == 0)
            return same;
    }
    // Every file differs; the member is read to its end all the same, so that a member whose
    // bytes fail their CRC is told as such rather than as a card file that differs.
    for (;;) {
        const auto read = member.read(m_sourceBuffer.data(), qint64(chunk));
        if (!read)
            return read.status();
        if (*read == 0)
            return same;
        if (m_bytesRead && !m_bytesRead(0))
            return stopped(cardFiles.value(0));
    }
}

Expected<bool> CardReadBack::holdsBytes(const QString &cardFile, QByteArrayView bytes)
{
    OpenFile card(cardFile, O_NOFOLLOW | O_NONBLOCK);
    if (const auto ready = openToCompare(cardFile, bytes.size(), card); !ready || !*ready)
        return ready;
    shareTheCard(card.get());
    makeBuffers();
    const size_t chunk = chunkSize();
    for (qsizetype at = 0;; at += qsizetype(chunk)) {
        const ssize_t fromCard = readFully(card.get(), m_cardBuffer.data(), chunk);
        if (fromCard < 0)
            return readFailure(cardFile, errno);
        const qsizetype expected = qBound<qsizetype>(0, bytes.size() - at, qsizetype(chunk));
        if (fromCard != expected
            || (expected > 0 && std::memcmp(m_cardBuffer.data(), bytes.data() + at, size_t(expected)) != 0))
            return false;
        if (fromCard == 0)
            return true;
        if (m_bytesRead && !m_bytesRead(fromCard))
            return stopped(cardFile);
    }
}

} // namespace vexmire
