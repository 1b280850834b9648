// SPDX-License-Identifier: GPL-3.0-or-later
// The import of a card on arbitrary bytes: its "MENU.VXM" and the names of the files in its
// "GAMES" and "MANUALS" folders, made in a scratch folder for each input.
//
// Input: one byte of flags (bit 0: "menu.vxm" in small letters, bit 1: "games", bit 2:
// "manuals"), one byte that sets the length of the menu file (up to 16 records and a part),
// the menu file's bytes, then file names separated by LF, by turns one for "GAMES" and one
// for "MANUALS" (names that no folder can hold are left out).
//
// Properties beyond "no crash":
// - the import succeeds, with one entry per whole record;
// - no field holds a CR or an LF, and each holds exactly its width;
// - the menu file written from the imported entries is the card's, each field with a CR LF
//   pair turned into one space and then every other CR or LF into a space;
// - a ROM image or manual path found names a file of the card's folder whose name is the
//   ROM name and ".BIN" (".TXT") ignoring letter case;
// - the definition saved from the import reads back whole, with the same fields.

#include "FuzzCheck.h"

#include "core/burn/card/MenuRecord.h"
#include "core/burn/operations/CardImport.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace vexmire;

namespace {

constexpr int FieldWidths[] = { 40, 8, 8, 8 };

// What one record's fields become: CR LF to one space, lone CR and LF to a space, padded.
QByteArray expectedRecord(QByteArrayView record)
{
    QByteArray out;
    int offset = 0;
    for (const int width : FieldWidths) {
        QByteArray field = record.sliced(offset, width).toByteArray();
        offset += width;
        field.replace("\r\n", " ");
        field.replace('\r', ' ');
        field.replace('\n', ' ');
        out += field + QByteArray(width - field.size(), ' ');
    }
    return out;
}

bool plainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0')
        && name.size() <= 200;
}

void writeBytes(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size());
}

// The card made from the input; the menu file's bytes.
QByteArray makeCard(const QString &card, QByteArrayView input)
{
    const auto byte
        = [&](qsizetype i) { return i < input.size() ? std::uint8_t(input[i]) : std::uint8_t(0); };
    const std::uint8_t flags = byte(0);
    const qsizetype wanted = qsizetype(byte(1) % 17) * MenuRecord::Size + byte(1) / 17 % 4 * 13;
    const QByteArrayView rest = input.size() > 2 ? input.sliced(2) : QByteArrayView();
    const QByteArrayView menu = rest.first(std::min(wanted, rest.size()));
    writeBytes(card + QString::fromLatin1(flags & 1 ? "menu.vxm" : "MENU.VXM"), menu);
    const QString folders[] = { card + QString::fromLatin1(flags & 2 ? "games" : "GAMES"),
        card + QString::fromLatin1(flags & 4 ? "manuals" : "MANUALS") };
    for (const QString &folder : folders)
        FUZZ_CHECK(QDir().mkpath(folder));
    int turn = 0;
    for (const QByteArrayView name : rest.sliced(menu.size()).toByteArray().split('\n')) {
        const QByteArray native = name.toByteArray();
        if (!plainName(native))
            continue;
        const QByteArray path = QFile::encodeName(folders[turn++ % 2] + u'/') + native;
        QFile file(QFile::decodeName(path));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
    return menu.toByteArray();
}

void checkPath(const QString &path, const QString &card, const QString &romName, const char *extension)
{
    if (path.isEmpty())
        return;
    FUZZ_CHECK(path.startsWith(card));
    FUZZ_CHECK(QFileInfo(path).isFile());
    FUZZ_CHECK(lastPathComponent(path).compare(romName + QLatin1String(extension), Qt::CaseInsensitive) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir scratch;
    FUZZ_CHECK(scratch.isValid());
    const QString card = withTrailingSeparator(scratch.path()) + QStringLiteral("card/");
    QDir(card).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(card));
    const QByteArray menu = makeCard(card, QByteArrayView(data, qsizetype(size)));

    const auto imported = importCard(card);
    FUZZ_CHECK(imported.ok());
    const GameTable &table = imported->table;
    const qsizetype records = menu.size() / MenuRecord::Size;
    FUZZ_CHECK(table.GameCount() == records);

    QByteArray expected;
    for (qsizetype k = 0; k < records; ++k)
        expected += expectedRecord(QByteArrayView(menu).sliced(k * MenuRecord::Size, MenuRecord::Size));
    FUZZ_CHECK(menuFileBytes(table) == expected);

    for (const GameEntry &entry : table.Games) {
        for (int f = 0; f < GameEntry::FieldCount; ++f) {
            const FixedField &field = entry.field(f);
            FUZZ_CHECK(!field.raw().contains(u'\r') && !field.raw().contains(u'\n'));
            FUZZ_CHECK(characterCount(field.raw()) == field.width());
        }
        const QString romName = entry.ROMName.trimmed();
        checkPath(entry.ROMFileName.trimmed(), card, romName, ".BIN");
        checkPath(entry.ManualFileName.trimmed(), card, romName, ".TXT");
    }

    const DefinitionRead read = parseDefinition(serializeDefinition(table), QStringLiteral("imported.vxn"));
    FUZZ_CHECK(read.table.GameCount() == table.GameCount());
    for (int k = 0; k < table.GameCount(); ++k) {
        for (int f = 0; f < GameEntry::FieldCount; ++f)
            FUZZ_CHECK(read.table.Games.at(k).field(f).trimmed() == table.Games.at(k).field(f).trimmed());
    }
    return 0;
}
