// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "core/burn/operations/CardImport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

namespace {

// Builds small cards in a temporary folder, reads them back with importCard and compares the
// resulting table, notes or error message with what the bytes on the card call for. Menu files are
// put together from 64-byte records, which must have exact field widths because a text longer than
// its field is not cut and would shift what follows. The tests share only the temporary folder,
// renewed before each run, so a card path is valid just within one run.
QByteArray padded(const QByteArray &text, int width)
{
    return text + QByteArray(width - text.size(), ' ');
}

// The widths add up to one record: 40 + 8 + 8 + 8 = 64 bytes. A change to one of them breaks the
// byte counts expected in the notes below.
QByteArray record(
    const QByteArray &menu, const QByteArray &romName, const QByteArray &bank, const QByteArray &startup)
{
    return padded(menu, 40) + padded(romName, 8) + padded(bank, 8) + padded(startup, 8);
}

// The six fields of each entry, trimmed, TAB-separated, as `show` prints them.
QStringList linesOf(const GameTable &table)
{
    // An empty field still gets its place between the TABs, so an entry with nothing in it comes
    // out as five TABs and no text.
    QStringList lines;
    for (const GameEntry &entry : table.Games) {
        QStringList fields;
        for (int i = 0; i < GameEntry::FieldCount; ++i)
            fields.append(entry.field(i).trimmed());
        lines.append(fields.join(u'\t'));
    }
    return lines;
}

} // namespace

// A definition read back from the menu file and the folders of a burned card.
class TestCardImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before every test function and data row. Replacing the pointer destroys the
        // previous folder with its files, so no card leaks into the next run.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void oneEntryPerRecordWithTheCardsFiles()
    {
        const QString d = card();
        // The NUL record sits between two used ones to show that a blank entry keeps its position
        // and does not end the list. Bytes E9 and 80 have to come back as é and €, as in
        // Windows-1252.
        test::writeFile(d + u"menu.vxm"_qs,
            record("Pitfall!", "PIT", "F8", "ST") + record("Caf\xe9 \x80", "RiverRd", "e0", "")
                + QByteArray(64, '\0') + record("Escapes", "../OUT", "F8", "ST")
                + record("Manual only", "MAN", "", ""));
        // Found ignoring letter case, in the folders of either spelling.
        test::writeFile(d + u"games/pit.bin"_qs, "image");
        test::writeFile(d + u"MANUALS/Pit.Txt"_qs, "manual");
        test::writeFile(d + u"MANUALS/MAN.TXT"_qs, "manual");
        // Not a file of its folder: a ROM name that climbs out of it finds nothing.
        test::writeFile(d + u"OUT.BIN"_qs, "outside");
        // Writing a file inside it makes RiverRd.BIN a folder, so the name matches but the second
        // entry must still have no image path.
        test::writeFile(d + u"games/RiverRd.BIN/inside"_qs, "a folder, not a file");

        const auto imported = importCard(d);
        QVERIFY2(imported.ok(), qPrintable(imported.message()));
        QCOMPARE(imported->notes, QStringList());
        QCOMPARE(linesOf(imported->table),
            QStringList({
                u"Pitfall!\t"_qs + d + u"games/pit.bin\t"_qs + d + u"MANUALS/Pit.Txt\tPIT\tF8\tST"_qs,
                u"Caf\u00e9 \u20ac\t\t\tRiverRd\te0\t"_qs,
                u"\t\t\t\t\t"_qs,
                u"Escapes\t\t\t../OUT\tF8\tST"_qs,
                u"Manual only\t\t"_qs + d + u"MANUALS/MAN.TXT\tMAN\t\t"_qs,
            }));
        // A record's fields are stored as they stand, padding and NUL characters included.
        QCOMPARE(imported->table.Games.at(0).MenuEntry.raw(), u"Pitfall!"_qs + QString(32, u' '));
        // The trimmed line above shows this field as empty; only the raw value tells eight NULs
        // from eight spaces.
        QCOMPARE(imported->table.Games.at(2).ROMName.raw(), QString(8, QChar(0)));
    }

    void recordsLeftOut_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("empty menu file") << 0 << 0 << 0 << QStringList();
        // Two records and 23 bytes make 2 * 64 + 23 = 151 bytes: both whole records are read and
        // the rest is only noted.
        QTest::newRow("a last record cut short")
            << 2 << 23 << 2
            << QStringList { u"\"%1MENU.VXM\" ends with 23 bytes that are not a whole record of 64; "
                             u"they were left out."_qs };
        QTest::newRow("less than one record")
            << 0 << 63 << 0
            << QStringList { u"\"%1MENU.VXM\" ends with 63 bytes that are not a whole record of 64; "
                             u"they were left out."_qs };
        QTest::newRow("exactly 5000") << 5000 << 0 << 5000 << QStringList();
        // Both notes appear here, the one about stray bytes first. One byte also calls for the
        // singular wording, and 5001 - 5000 leaves 1 game out.
        QTest::newRow("5001 records and a part")
            << 5001 << 1 << 5000
            << QStringList { u"\"%1MENU.VXM\" ends with 1 byte that is not a whole record of 64; "
                             u"it was left out."_qs,
                   u"\"%1MENU.VXM\" holds 5001 games; only the first 5000 were read, 1 left out."_qs };
    }

    void recordsLeftOut()
    {
        QFETCH(int, records);
        QFETCH(int, extraBytes);
        QFETCH(int, entries);
        QFETCH(QStringList, notes);
        QByteArray menu;
        // Counting from 1 makes the last name equal the number of entries, so "Game 5000" at the
        // end proves that the first 5000 were kept, not the last.
        for (int k = 1; k <= records; ++k)
            menu += record("Game " + QByteArray::number(k), "G" + QByteArray::number(k), "F8", "ST");
        menu += QByteArray(extraBytes, 'x');
        test::writeFile(card() + u"MENU.VXM"_qs, menu);

        const auto imported = importCard(card());
        QVERIFY2(imported.ok(), qPrintable(imported.message()));
        QCOMPARE(imported->table.GameCount(), entries);
        // The list has no last element when no record was whole.
        if (entries > 0)
            QCOMPARE(
                imported->table.Games.last().MenuEntry.trimmed(), QStringLiteral("Game %1").arg(entries));
        // The rows are built before a card folder exists, so its path is filled in only here.
        for (QString &note : notes)
            note = note.arg(card());
        QCOMPARE(imported->notes, notes);
    }

    void aMenuFileThatCannotBeReadFails_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << false << u"Could not read \"%1MENU.VXM\": No such file or directory."_qs;
        QTest::newRow("a folder") << true << u"Could not read \"%1MENU.VXM\": It is not a regular file."_qs;
    }

    void aMenuFileThatCannotBeReadFails()
    {
        QFETCH(bool, asFolder);
        QFETCH(QString, message);
        // Makes the card folder exist, so that in the "missing" row only the menu file is absent.
        test::writeFile(card() + u"GAMES/PIT.BIN"_qs, "image");
        if (asFolder)
            test::writeFile(card() + u"MENU.VXM/inside"_qs, "");
        const auto imported = importCard(card());
        QVERIFY(!imported.ok());
        QCOMPARE(imported.message(), message.arg(card()));
    }

    void aPathLongerThanTheFieldIsLeftEmpty()
    {
        // The card's path to its file takes more than the 255 characters of the field.
        QString deep = card();
        // Adds 19 characters a turn until the folder path alone has at least 260. Short folder
        // names keep every single name within what file systems allow.
        while (deep.size() < 260)
            deep += u"a-long-folder-name/"_qs;
        test::writeFile(deep + u"MENU.VXM"_qs, record("Deep", "PIT", "F8", "ST"));
        test::writeFile(deep + u"GAMES/PIT.BIN"_qs, "image");
        const auto imported = importCard(deep);
        QVERIFY2(imported.ok(), qPrintable(imported.message()));
        QCOMPARE(linesOf(imported->table), QStringList { u"Deep\t\t\tPIT\tF8\tST"_qs });
        QCOMPARE(imported->notes,
            QStringList { u"1 file path on the card is longer than the 255 characters a definition holds; "
                          u"it was left empty."_qs });
    }

private:
    // Ends in a slash because the tests append file names directly. It only builds the path; the
    // folder appears when a file is written into it.
    QString card() const { return m_dir->path() + u"/card/"_qs; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardImport)
#include "tst_card_import.moc"
