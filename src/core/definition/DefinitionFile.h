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
};

// Reads a definition file. The count line is rounded half to even; at most 5000 entries are
// read; a file that ends early keeps what it holds, the incomplete last entry with its
// missing fields empty.
Expected<DefinitionRead> readDefinitionFile(const QString &path);

// The same, from the file's bytes; `path` only names the file in the notes.
DefinitionRead parseDefinition(QByteArrayView bytes, const QString &path);

// The file's bytes: the count, then six lines per entry, each field trimmed, CR LF after
// every line. Windows-1252 when every character fits, otherwise UTF-8.
QByteArray serializeDefinition(const GameTable &table);

// Creates or replaces the file atomically; a failure leaves the old file as it was.
Status writeDefinitionFile(const QString &path, const GameTable &table);

} // namespace vexmire
