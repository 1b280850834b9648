// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GameTable.h"
#include "core/common/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace vexmire {

struct DefinitionRead
{
    GameTable table;
    QStringList notes; // messages that only inform: a file that ended early, entries left out
    // Why text of the file stayed outside the table ("line 14 holds text past the 2 games
    // read"); empty when the read is whole. Saving such a read would lose that text, so the
    // notes say it too.
    QString notWhole;

    bool isWhole() const { return notWhole.isEmpty(); }
};

// The largest definition file that is read; 5000 games of full fields take under 8 MiB.
inline constexpr qint64 MaxDefinitionFileSize = qint64(64) << 20;

// Reads a definition file. The count line is rounded half to even; at most 5000 entries are
// read; a file that ends early keeps what it holds, the incomplete last entry with its
// missing fields empty. A file larger than MaxDefinitionFileSize is refused unread.
Expected<DefinitionRead> readDefinitionFile(const QString &path);

// The file's bytes, as readDefinitionFile reads them: the part that waits on the drive.
Expected<QByteArray> readDefinitionBytes(const QString &path);

// The same, from the file's bytes; `path` only names the file in the notes. Lines end at
// CR LF or a lone CR, or at LF in a file that holds no CR at all.
DefinitionRead parseDefinition(QByteArrayView bytes, const QString &path);

// The file's bytes: the count, then six lines per entry, each field trimmed, CR LF after
// every line. Windows-1252 when every character fits, otherwise UTF-8.
QByteArray serializeDefinition(const GameTable &table);

// Creates or replaces the file atomically; a failure leaves the old file as it was.
Status writeDefinitionFile(const QString &path, const GameTable &table);

// "1 game", "3 games".
QString gameCountText(qsizetype count);

} // namespace vexmire
