// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct archive;

namespace vexmire {

// One file stored in an archive: its path inside it ('/' between components, no leading
// "/" or "./") and its size unpacked.
struct ArchiveMember
{
    QString path;
    qint64 size = 0;
    bool encrypted = false;
};

// Whether a file name is that of an archive the program reads members of: "*.zip" or
// "*.7z", letter case ignored.
bool isArchiveName(const QString &name);

// The files of a ZIP or 7z archive, in the order it stores them; folders, links and members
// whose path names no file (".." or "." components, empty components) left out. A file that
// is no such archive, or whose directory cannot be read to its end, gives the failure
// `Could not read the archive "<path>": <reason>.`, and none of its members. `goOn`, when
// given, is asked every few dozen members of a long directory; once it answers false the
// listing stops there with a failure saying so.
Expected<QList<ArchiveMember>> listArchive(
    const QString &archivePath, const std::function<bool()> &goOn = {});

// The same from bytes in memory; `name` stands for the archive in messages.
Expected<QList<ArchiveMember>> listArchiveBytes(const QByteArray &bytes, const QString &name);

// The failure for a member that the archive does not hold, naming its image path.
Status noSuchMember(const QString &archivePath, const QString &memberPath);

// One member's bytes, unpacked as they are read, first to last; nothing is written to disk.
// A read that reaches the end has checked the member's CRC: a mismatch, damage, or an
// encrypted member fails that read, naming the image path (the archive's path, "/", the
// member's path) and the reason.
class ArchiveMemberStream
{
public:
    // The member `memberPath` of the archive; a missing archive or member, an archive that
    // cannot be read, or an encrypted member gives the failure.
    static Expected<std::unique_ptr<ArchiveMemberStream>> open(
        const QString &archivePath, const QString &memberPath);
    // The same over bytes in memory, which must outlive the stream.
    static Expected<std::unique_ptr<ArchiveMemberStream>> openBytes(
        const QByteArray &bytes, const QString &name, const QString &memberPath);
    // The archive before its first member, to be read on with moveToAny(); a failure names
    // `named`, the image path that the reading is for.
    static Expected<std::unique_ptr<ArchiveMemberStream>> openAtStart(
        const QString &archivePath, const QString &named);

    // A member unpacked ahead on another thread: `bytes` first, then what `rest` (the
    // unpacking stream, standing inside the member; null when it was unpacked to its end)
    // reads, then the end, or `end` when the member failed there. Not for moving on.
    static std::unique_ptr<ArchiveMemberStream> unpackedAhead(const QString &archivePath, const QString &memberPath,
        qint64 size, QByteArray bytes, Status end, ArchiveMemberStream *rest);

    ~ArchiveMemberStream();
    ArchiveMemberStream(const ArchiveMemberStream &) = delete;
    ArchiveMemberStream &operator=(const ArchiveMemberStream &) = delete;

    // Goes on to a member that lies further on in the archive, past what is left of this
    // one, without reading the archive from its start again: false when none follows under
    // that path (the stream is then at the archive's end), and at once when a member of that
    // path lay behind, since of two members under one path the first is the one read; the
    // failure as for open().
    Expected<bool> moveTo(const QString &memberPath);
    // The same for the first of the members further on whose path is among `wanted`; a
    // failure names `named` (the image path sought).
    Expected<bool> moveToAny(const QSet<QString> &wanted, const QString &named);

    // Told, every few hundred kilobytes, of the bytes of members that a move unpacks only to
    // pass them over (a solid 7z); answering false stops the move there with a failure saying
    // so, and stopped() is then true. Empty: a move goes on to its end.
    void setPassing(BytesMoved passing) { m_passing = std::move(passing); }
    bool stopped() const { return m_stopped; }

    // The path inside the archive of the member the stream stands at.
    const QString &memberPath() const { return m_member; }
    // The unpacked size the archive states for the member.
    qint64 size() const { return m_size; }
    // Up to `capacity` bytes into `buffer`; 0 at the end, once the member's check passed.
    Expected<qint64> read(char *buffer, qint64 capacity);

private:
    // Reads what is left of the member the stream stands at, when its format cannot be
    // trusted to skip it (libarchive loses its place skipping inside a solid 7z block).
    Status passUnread(const QString &named);

    ArchiveMemberStream(struct archive *reader, QString archiveName);
    template <typename Open>
    static Expected<std::unique_ptr<ArchiveMemberStream>> openWith(
        const QString &name, const QString &member, Open open);

    struct Ahead
    {
        QByteArray bytes;
        qsizetype at = 0;
        Status end;
        ArchiveMemberStream *rest = nullptr;
    };
    Expected<qint64> readAhead(char *buffer, qint64 capacity);

    struct archive *m_reader;
    QString m_archive;
    QString m_imagePath;
    QString m_member;
    qint64 m_size = 0;
    bool m_ended = false;
    bool m_unread = false; // a header was read whose member's bytes were not all read
    BytesMoved m_passing;
    qint64 m_passedUntold = 0; // bytes passed over since m_passing was last told
    bool m_stopped = false;
    QSet<QString> m_passed; // the member paths whose headers the stream has gone past
    std::optional<Ahead> m_ahead;
};

} // namespace vexmire
