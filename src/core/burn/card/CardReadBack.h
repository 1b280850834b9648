// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace vexmire {

class ArchiveMemberStream;

// Reads files back from a card past this machine's page cache, so that what is compared is
// what the drive gives back, not the pages kept from writing it. A card that lies (a driver
// or a device that loses or changes bytes) shows here.
class CardReadBack
{
public:
    CardReadBack();
    ~CardReadBack();
    CardReadBack(CardReadBack &&) noexcept;
    CardReadBack &operator=(CardReadBack &&) noexcept;

    // Whether the card's file holds exactly the source file's bytes. A card file that is
    // missing or not a regular file differs. Fails, naming the file and the system's reason,
    // when either cannot be read.
    Expected<bool> holdsFile(const QString &cardFile, const QString &source);

    // For each of the card's files, whether it holds exactly the bytes of the member the
    // stream stands at, which is read once for them all, to its end and its CRC's check; as
    // holdsFile() otherwise.
    Expected<QList<bool>> holdMember(ArchiveMemberStream &member, const QStringList &cardFiles);

    // Whether the card's file holds exactly these bytes; as holdsFile().
    Expected<bool> holdsBytes(const QString &cardFile, QByteArrayView bytes);

    // Told of every chunk read from the card (a few hundred kilobytes); when it answers
    // false the comparison stops there and fails, saying so. Empty by default.
    void setBytesRead(BytesMoved bytesRead) { m_bytesRead = std::move(bytesRead); }

    // The bytes read between two such calls (a quarter of a megabyte unless told). Readers
    // that share a slow card each take a share of it: a stop waits for the chunks under way,
    // all of them passing through the one card. A smaller chunk also reads without the
    // kernel's read-ahead.
    void setWatchedChunk(size_t bytes) { m_watchedChunk = std::clamp<size_t>(bytes, 4096, ChunkSize); }

    static constexpr size_t ChunkSize = 1 << 20;
    static constexpr size_t WatchedChunk = 256 << 10;
    // For one of eight readers of a card at 4 MiB/s: what is under way when Cancel comes
    // passes within a quarter of a second. Through FUSE without a slow card behind it, a
    // check so read takes about twice as long (1 GB/s instead of 2).
    static constexpr size_t SharedWatchedChunk = 64 << 10;

private:
    size_t chunkSize() const;
    void makeBuffers();
    void shareTheCard(int cardFile) const;
    Status stopped(const QString &cardFile) const;

    BytesMoved m_bytesRead;
    size_t m_watchedChunk = WatchedChunk;
    std::vector<char> m_cardBuffer;
    std::vector<char> m_sourceBuffer;
};

} // namespace vexmire
