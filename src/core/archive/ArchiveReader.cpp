// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveReader.h"

#include "ArchivePath.h"

#include "core/common/FileMessages.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vexmire {

namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// What a member's reading asks of the file at a time.
constexpr std::size_t FileBlock = 16384;

// Listings and streams both get their handle here. Only ZIP and 7z are enabled, so libarchive
// refuses any other format. The pointer frees the handle unless its owner releases it.
Reader newReader()
{
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_7zip(reader.get());
    return reader;
}

QString libraryText(struct archive *reader)
{
    const char *text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("Unknown error");
}

// libarchive says what went wrong in words only; the few cases a user acts on differently
// are told apart by them.
QString archiveReason(struct archive *reader, bool formatKnown)
{
    const QString text = libraryText(reader);
    const int error = archive_errno(reader);
    if (!formatKnown && text.startsWith(u"Unrecognized archive format"))
        return QStringLiteral("It is not a ZIP or 7z archive");
    // Only opening the file fails with the system's errno; libarchive's own codes reuse a few.
    if (!formatKnown && text.startsWith(u"Failed to open") && error > 0)
        return systemReason(error);
    // Encryption is tested before the CRC, so a text that mentions both is reported as encrypted.
    // What matches neither falls through to plain damage.
    if (text.contains(u"encrypt", Qt::CaseInsensitive) || text.contains(u"passphrase", Qt::CaseInsensitive))
        return QStringLiteral("It is encrypted (") + text + u')';
    if (text.contains(u"CRC", Qt::CaseInsensitive))
        return QStringLiteral("Its CRC does not match, the archive is damaged (") + text + u')';
    return QStringLiteral("It is damaged (") + text + u')';
}

// The UTF-8 form is null when libarchive cannot convert the stored name; the raw bytes are then
// decoded the way the system's file names are.
QString entryPath(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char *raw = archive_entry_pathname(entry);
    return raw ? QFile::decodeName(raw) : QString();
}

// The member's path as an image path continues it; empty for one that names no file.
QString entryMemberPath(struct archive_entry *entry)
{
    // Folders, links and other special entries give the empty path, which callers take as "skip
    // this entry".
    if (archive_entry_filetype(entry) != AE_IFREG)
        return QString();
    QString path = entryPath(entry);
    // Leading "./" goes first and slashes after it, so "././a/b.txt" becomes "a/b.txt" and ".//a"
    // becomes "a".
    while (path.startsWith(u"./"))
        path.remove(0, 2);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    // An empty part rejects "a//b", "a/" and a path with nothing left; "a/../b" is rejected too,
    // so a member's path holds no step upwards.
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return QString();
    }
    return path;
}

// How many bytes of members passed over are unpacked between two questions whether to go on:
// as many as a watched copy writes between two reports.
constexpr qint64 PassedBetweenQuestions = 256 << 10;

// How many members a listing reads between two questions whether to go on.
constexpr int MembersBetweenQuestions = 64;

// Shared by the file and memory listings, which differ only in `open`. `name` serves the messages
// alone. The first failure discards the members gathered so far.
template <typename Open>
Expected<QList<ArchiveMember>> listWith(const QString &name, Open open, const std::function<bool()> &goOn = {})
{
    const Reader reader = newReader();
    const auto refuse = [&](bool formatKnown) {
        return Status::failure(
            couldNot(QStringLiteral("read the archive"), name, archiveReason(reader.get(), formatKnown)));
    };
    if (open(reader.get()) != ARCHIVE_OK)
        return refuse(false);
    QList<ArchiveMember> members;
    for (int passed = 1;; ++passed) {
        // Skipped entries count as well, since reading their headers takes time too. The first
        // question comes before the 64th header, so a short archive is listed without one.
        if (goOn && passed % MembersBetweenQuestions == 0 && !goOn())
            return Status::failure(couldNot(
                QStringLiteral("read the archive"), name, QStringLiteral("The listing was cancelled")));
        struct archive_entry *entry = nullptr;
        const int step = archive_read_next_header(reader.get(), &entry);
        if (step == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN still leaves a usable entry; only codes below it end the listing. A format
        // of 0 means that none was recognized yet, which selects the wording for a file that is no
        // archive.
        if (step < ARCHIVE_WARN)
            return refuse(archive_format(reader.get()) != 0);
        QString path = entryMemberPath(entry);
        if (path.isEmpty())
            continue;
        // An entry need not state its size, so 0 stands for "not stated" as well as for an empty
        // member.
        const qint64 size = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : 0;
        members.append({ std::move(path), size, archive_entry_is_encrypted(entry) != 0 });
    }
    return members;
}

} // namespace

// Judges the name alone; whether the content is an archive shows only when libarchive opens it.
bool isArchiveName(const QString &name)
{
    return name.endsWith(u".zip", Qt::CaseInsensitive) || name.endsWith(u".7z", Qt::CaseInsensitive);
}

Expected<QList<ArchiveMember>> listArchive(const QString &archivePath, const std::function<bool()> &goOn)
{
    const QByteArray native = QFile::encodeName(archivePath);
    return listWith(
        archivePath,
        [&](struct archive *reader) {
            // Small blocks: a listing reads the file's head and its directory at the end, and
            // a larger block would read member bytes that nobody needs.
            return archive_read_open_filename(reader, native.constData(), 4096);
        },
        goOn);
}

// libarchive reads the bytes in place, without a copy. The listing is complete on return, so they
// need to last only for this call.
Expected<QList<ArchiveMember>> listArchiveBytes(const QByteArray &bytes, const QString &name)
{
    return listWith(name, [&](struct archive *reader) {
        return archive_read_open_memory(reader, bytes.constData(), std::size_t(bytes.size()));
    });
}

// Takes ownership of the handle. It is null for a stream made by unpackedAhead(), which has no
// archive of its own.
ArchiveMemberStream::ArchiveMemberStream(struct archive *reader, QString archiveName)
    : m_reader(reader)
    , m_archive(std::move(archiveName))
{ }

// archive_read_free() accepts null, so a stream unpacked ahead needs no case of its own.
ArchiveMemberStream::~ArchiveMemberStream()
{
    archive_read_free(m_reader);
}

// The stream owns the handle before anything can fail, so every early return frees it. On success
// it stands at the start of `member`, ready for read().
template <typename Open>
Expected<std::unique_ptr<ArchiveMemberStream>> ArchiveMemberStream::openWith(
    const QString &name, const QString &member, Open open)
{
    std::unique_ptr<ArchiveMemberStream> stream(new ArchiveMemberStream(newReader().release(), name));
    if (open(stream->m_reader) != ARCHIVE_OK)
        return Status::failure(couldNot(
            QStringLiteral("read"), archiveImagePath(name, member), archiveReason(stream->m_reader, false)));
    const auto found = stream->moveTo(member);
    if (!found)
        return found.status();
    if (!*found)
        return noSuchMember(name, member);
    return stream;
}

// Names the image path as what could not be read and the archive as the reason, so that openWith()
// and readArchiveOnce() word a missing member alike.
Status noSuchMember(const QString &archivePath, const QString &memberPath)
{
    return Status::failure(couldNot(QStringLiteral("read"), archiveImagePath(archivePath, memberPath),
        QStringLiteral("The archive \"%1\" holds no such file").arg(escapeControls(archivePath))));
}

Expected<std::unique_ptr<ArchiveMemberStream>> ArchiveMemberStream::open(
    const QString &archivePath, const QString &memberPath)
{
    const QByteArray native = QFile::encodeName(archivePath);
    return openWith(archivePath, memberPath, [&](struct archive *reader) {
        return archive_read_open_filename(reader, native.constData(), FileBlock);
    });
}

// The bytes are not copied: the buffer must stay alive and unchanged for as long as the stream is
// read, not just during this call.
Expected<std::unique_ptr<ArchiveMemberStream>> ArchiveMemberStream::openBytes(
    const QByteArray &bytes, const QString &name, const QString &memberPath)
{
    return openWith(name, memberPath, [&](struct archive *reader) {
        return archive_read_open_memory(reader, bytes.constData(), std::size_t(bytes.size()));
    });
}

// Seeks no member, so moveTo() or moveToAny() must come before the first read(). `named` is only
// the path that a failure to open is blamed on.
Expected<std::unique_ptr<ArchiveMemberStream>> ArchiveMemberStream::openAtStart(
    const QString &archivePath, const QString &named)
{
    const QByteArray native = QFile::encodeName(archivePath);
    std::unique_ptr<ArchiveMemberStream> stream(new ArchiveMemberStream(newReader().release(), archivePath));
    if (archive_read_open_filename(stream->m_reader, native.constData(), FileBlock) != ARCHIVE_OK)
        return Status::failure(couldNot(QStringLiteral("read"), named, archiveReason(stream->m_reader, false)));
    return stream;
}

// True leaves the stream at the member, false means it was not found. The search only goes
// forward, so members have to be asked for in the archive's order.
Expected<bool> ArchiveMemberStream::moveTo(const QString &wanted)
{
    // An archive may hold two members under one path; the first is the one every reader
    // takes, so one that lay behind is not looked for further on.
    if (m_passed.contains(wanted))
        return false;
    return moveToAny({ wanted }, archiveImagePath(m_archive, wanted));
}

// Unpacks what is left of the current 7z member block by block, so that m_passing can be asked on
// the way; archive_read_next_header() would work through it without a chance to cancel. Other
// formats are left to that call.
Status ArchiveMemberStream::passUnread(const QString &named)
{
    if (!m_unread || (archive_format(m_reader) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP)
        return Status();
    for (;;) {
        // Left where libarchive unpacked them: nobody needs a copy of bytes passed over.
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int step = archive_read_data_block(m_reader, &block, &size, &offset);
        if (step == ARCHIVE_EOF)
            break;
        if (step != ARCHIVE_OK)
            return Status::failure(couldNot(QStringLiteral("read"), named, archiveReason(m_reader, true)));
        // The count carries over from member to member: three passed members of 100 KiB, each
        // arriving as one block, lead to one question that tells of 300 KiB, and counting restarts
        // at 0.
        m_passedUntold += qint64(size);
        if (m_passing && m_passedUntold >= PassedBetweenQuestions) {
            const qint64 told = std::exchange(m_passedUntold, 0);
            if (!m_passing(told)) {
                m_stopped = true;
                return Status::failure(
                    couldNot(QStringLiteral("read"), named, QStringLiteral("The reading was cancelled")));
            }
        }
    }
    m_unread = false;
    return Status();
}

// Moves forward to the next member that is in `wanted`. `named` is blamed for failures on the way
// there; once a wanted member is met, its own path is used.
Expected<bool> ArchiveMemberStream::moveToAny(const QSet<QString> &wanted, const QString &named)
{
    for (;;) {
        // This has to precede the next header, which would pass over the rest of the member by
        // itself.
        if (Status passed = passUnread(named); !passed)
            return passed;
        struct archive_entry *entry = nullptr;
        const int step = archive_read_next_header(m_reader, &entry);
        if (step == ARCHIVE_EOF)
            return false;
        if (step < ARCHIVE_WARN)
            return Status::failure(
                couldNot(QStringLiteral("read"), named, archiveReason(m_reader, archive_format(m_reader) != 0)));
        // Set before the entry is judged, so that one skipped below is also passed by passUnread()
        // in the next round.
        m_unread = true;
        QString path = entryMemberPath(entry);
        // Of two members under one path, the first is the one every reader takes.
        if (path.isEmpty() || !wanted.contains(path) || m_passed.contains(path)) {
            // Unwanted paths are remembered too, because a later moveTo() must know that they lie
            // behind.
            m_passed.insert(std::move(path));
            continue;
        }
        // Inserts a copy, as the path is still needed below and is moved away only into m_member.
        m_passed.insert(path);
        const QString imagePath = archiveImagePath(m_archive, path);
        if (archive_entry_is_encrypted(entry))
            return Status::failure(
                couldNot(QStringLiteral("read"), imagePath, QStringLiteral("It is encrypted")));
        m_imagePath = imagePath;
        m_member = std::move(path);
        m_size = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : 0;
        m_ended = false;
        return true;
    }
}

// Makes a stream that read() serves from memory. With no handle behind it, it can be read but not
// moved. `rest` is not owned and must outlive the reading.
std::unique_ptr<ArchiveMemberStream> ArchiveMemberStream::unpackedAhead(const QString &archivePath,
    const QString &memberPath, qint64 size, QByteArray bytes, Status end, ArchiveMemberStream *rest)
{
    std::unique_ptr<ArchiveMemberStream> stream(new ArchiveMemberStream(nullptr, archivePath));
    stream->m_member = memberPath;
    stream->m_imagePath = archiveImagePath(archivePath, memberPath);
    stream->m_size = size;
    stream->m_ahead = Ahead { std::move(bytes), 0, std::move(end), rest };
    return stream;
}

// Serves the stored bytes first, then `rest`, then the failure or the end. With 10 stored bytes
// and a capacity of 4, the calls give 4, 4 and 2 before turning to what follows.
Expected<qint64> ArchiveMemberStream::readAhead(char *buffer, qint64 capacity)
{
    Ahead &ahead = *m_ahead;
    if (ahead.at < ahead.bytes.size()) {
        const qsizetype got = qsizetype(qMin(capacity, qint64(ahead.bytes.size() - ahead.at)));
        std::memcpy(buffer, ahead.bytes.constData() + ahead.at, size_t(got));
        ahead.at += got;
        return qint64(got);
    }
    if (ahead.rest)
        return ahead.rest->read(buffer, capacity);
    // The failure waits until the stored bytes are used up, so the reader gets what was unpacked
    // before it, as when reading the archive directly.
    if (!ahead.end)
        return ahead.end;
    return qint64(0);
}

// Returns the bytes placed in `buffer`, 0 at the member's end. The capacity must be above zero,
// since a result of 0 is taken as the end.
Expected<qint64> ArchiveMemberStream::read(char *buffer, qint64 capacity)
{
    if (m_ahead)
        return readAhead(buffer, capacity);
    if (m_ended)
        return qint64(0);
    const la_ssize_t got = archive_read_data(m_reader, buffer, std::size_t(capacity));
    if (got < 0)
        return Status::failure(couldNot(QStringLiteral("read"), m_imagePath, archiveReason(m_reader, true)));
    // Only a read that gives 0 clears m_unread. A member read to its last byte but not beyond
    // still counts as unread, and passUnread() then meets its end at once.
    if (got == 0) {
        m_ended = true;
        m_unread = false;
    }
    return qint64(got);
}

} // namespace vexmire
