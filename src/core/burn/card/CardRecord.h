// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/SourceIdentity.h"

#include "core/common/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace vexmire {

class CardCopy;

// A card file's size and modification time (nanoseconds since the epoch), as lstat() gives
// them; a size of -1 when it cannot be looked at.
struct CardFileStamp
{
    qint64 size = -1;
    qint64 modified = 0;

    bool isKnown() const { return size >= 0; }
    friend bool operator==(const CardFileStamp &, const CardFileStamp &) = default;
};

CardFileStamp cardFileStampOf(const QByteArray &nativePath);

// One file that a verified burn or update placed in the four folders.
struct RecordLine
{
    QString cardPath; // relative to the destination: "GAMES/PIT.BIN"
    CardFileStamp card;
    SourceIdentity source;

    // Whether the card file still holds its source's bytes as far as the record can tell:
    // the same size, a modification time within 2 seconds (FAT keeps times to 2 seconds),
    // and a source of the same path, size, times and inode.
    bool holds(const CardFileStamp &cardNow, const SourceIdentity &sourceNow) const;

    friend bool operator==(const RecordLine &, const RecordLine &) = default;
};

// The card's record, ".vexmire-record" in the destination's root: what a burn or an update
// proved the card to hold when it last read it back. A record present means the card was
// verified in the state it describes, so each burn or update removes it before changing
// the card and writes it anew once the card is verified.
class CardRecord
{
public:
    static QString fileName();
    // A record larger than this is not read.
    static constexpr qint64 SizeLimit = qint64(64) << 20;

    // The record's bytes: a header line, the lines, and a last line that holds their count
    // and checksum, so that a record cut short or damaged is told from a whole one.
    QByteArray bytes() const;
    // Fails with the reason ("it is damaged", ...) when the bytes are not a whole record.
    static Expected<CardRecord> fromBytes(const QByteArray &bytes);

    void add(RecordLine line);
    // The line for the card path relative to the destination, or null.
    const RecordLine *lineFor(const QString &cardPath) const;
    const QList<RecordLine> &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The same lines in the same order.
    bool operator==(const CardRecord &other) const { return m_lines == other.m_lines; }

private:
    QList<RecordLine> m_lines;
    QHash<QString, qsizetype> m_byPath;
};

struct CardRecordRead
{
    CardRecord record; // empty when there is none or it cannot be used
    // Why a record that is there was not used, naming it; empty otherwise.
    QString note;
};

// The destination's record. Never fails: a missing record is an empty one; one that cannot
// be read, is damaged or comes from a newer version is an empty one with a note.
CardRecordRead readCardRecord(const QString &destination);

// Whether the destination holds a record of this program: a regular file (no link, pipe or
// folder) that is a whole record, or one of a newer version. Marks the folder as a card.
bool holdsCardRecord(const QString &destination);

// Writes the record into the destination through the card: to a temporary name, flushed,
// renamed over the record, the destination's folder flushed.
Status writeCardRecord(CardCopy &card, const QString &destination, const CardRecord &record);

// Removes the destination's record and flushes its folder to the drive; nothing to do
// without one.
Status removeCardRecord(CardCopy &card, const QString &destination);

} // namespace vexmire
