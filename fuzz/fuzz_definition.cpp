// SPDX-License-Identifier: GPL-3.0-or-later
// The definition file reader and writer on arbitrary bytes.
//
// Properties beyond "no crash":
// - every field of every entry read holds exactly its width of characters and no CR;
// - at most 5000 entries are read;
// - the file written is the count in plain decimal, then each field as TrimField gives it,
//   every line ended by CR LF;
// - the first save normalises: a file the program wrote reads back whole, without notes, and
//   reading and writing it again gives the same bytes and the same table;
// - a save keeps the text of every field as it is read for use (trimmed).

#include "FuzzCheck.h"

#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"
#include "core/definition/DefinitionFile.h"

#include <cstddef>
#include <cstdint>

using namespace vexmire;

namespace {

void checkFields(const GameTable &table)
{
    FUZZ_CHECK(table.GameCount() <= GameTable::Capacity);
    for (const GameEntry &entry : table.Games) {
        for (int f = 0; f < GameEntry::FieldCount; ++f) {
            const FixedField &field = entry.field(f);
            FUZZ_CHECK(characterCount(field.raw()) == field.width());
            FUZZ_CHECK(!field.raw().contains(u'\r'));
        }
    }
}

void checkWrittenFormat(const QByteArray &written, const GameTable &table)
{
    const QStringList lines = decodeTextFile(written).split(QStringLiteral("\r\n"));
    FUZZ_CHECK(lines.size() == 2 + GameEntry::FieldCount * table.GameCount());
    FUZZ_CHECK(lines.first() == QString::number(table.GameCount()));
    FUZZ_CHECK(lines.last().isEmpty());
    qsizetype line = 1;
    for (const GameEntry &entry : table.Games) {
        for (int f = 0; f < GameEntry::FieldCount; ++f, ++line)
            FUZZ_CHECK(lines.at(line) == entry.field(f).trimmed());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QString path = QStringLiteral("/defs/fuzz.vxn");

    const DefinitionRead first = parseDefinition(input, path);
    checkFields(first.table);

    const QByteArray written = serializeDefinition(first.table);
    checkWrittenFormat(written, first.table);
    const DefinitionRead reread = parseDefinition(written, path);
    checkFields(reread.table);
    FUZZ_CHECK(reread.notes.isEmpty());
    FUZZ_CHECK(reread.isWhole());
    FUZZ_CHECK(reread.table.GameCount() == first.table.GameCount());
    for (int k = 0; k < first.table.GameCount(); ++k) {
        const GameEntry &before = first.table.Games.at(k);
        const GameEntry &after = reread.table.Games.at(k);
        for (int f = 0; f < GameEntry::FieldCount; ++f)
            FUZZ_CHECK(after.field(f).trimmed() == before.field(f).trimmed());
    }

    const QByteArray rewritten = serializeDefinition(reread.table);
    FUZZ_CHECK(rewritten == written);
    FUZZ_CHECK(parseDefinition(rewritten, path).table == reread.table);
    return 0;
}
