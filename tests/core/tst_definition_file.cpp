// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/common/FixedField.h"
#include "core/definition/DefinitionFile.h"
#include "core/definition/UnreadFileGuard.h"

#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

using test::menuTexts;

QByteArray lines(const QList<QByteArray> &content)
{
    QByteArray bytes;
    for (const QByteArray &line : content)
        bytes += line + "\r\n";
    return bytes;
}

// Makes whole entries of six lines each. The menu text also forms the ROM path and the third line,
// the manual, is empty, so readers of these bytes must count an empty line as a field. With a
// count above 1 the entries are identical.
QByteArray entryLines(const QByteArray &menu, int count = 1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += lines({menu, "/roms/" + menu + ".bin", "", "ROMNAME", "SCHEMEA", "STARTA"});
    return bytes;
}

} // namespace

// Two results are kept apart throughout. The notes tell the user about anything odd, and notWhole
// is set only when text of the file is missing from the table. A file that merely ends early
// therefore has a note and still counts as whole.
class TestDefinitionFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyDefinitionIsThreeBytes()
    {
        // Even a table without games has its count line, so the smallest definition is "0" and one
        // line end, not an empty file.
        QCOMPARE(serializeDefinition(GameTable()), QByteArray("0\r\n"));
        QCOMPARE(parseDefinition("0\r\n", QString()).table.GameCount(), 0);
    }

    void countLine_data()
    {
        QTest::addColumn<QByteArray>("countLine");
        QTest::addColumn<int>("entriesInFile");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("expectNote");
        // A note says when the file ended early, or when games stayed unread after the counted ones.
        QTest::newRow("count followed by a word") << QByteArray("2 games") << 2 << 2 << false;
        QTest::newRow("count after blanks") << QByteArray("  2") << 2 << 2 << false;
        // A count line without a number counts as 0. The two entries behind it stay unread, which
        // is what brings the note.
        QTest::newRow("empty count line") << QByteArray("") << 2 << 0 << true;
        QTest::newRow("not a number") << QByteArray("games") << 2 << 0 << true;
        // A half goes to the even neighbour: 2.5 gives 2 and leaves two of the four entries
        // unread, while 3.5 gives 4 and takes them all, so only the first has a note.
        QTest::newRow("half rounds down to even") << QByteArray("2.5") << 4 << 2 << true;
        QTest::newRow("half rounds up to even") << QByteArray("3.5") << 4 << 4 << false;
        QTest::newRow("negative") << QByteArray("-3") << 2 << 0 << true;
        QTest::newRow("fewer counted than present") << QByteArray("1") << 2 << 1 << true;
        // This count fits no integer type, and the next one not even a double. Both have to be
        // limited before they are used as a number of games; what the file holds then decides.
        QTest::newRow("absurd count, short file") << QByteArray("1e300") << 2 << 2 << true;
        QTest::newRow("count beyond a double") << QByteArray("1e999") << 2 << 2 << true;
        // This one underflows to 0, so it acts like a count of zero with two games left unread.
        QTest::newRow("count below the smallest double") << QByteArray("1e-999") << 2 << 0 << true;
        // 99999 is above the capacity, yet only three games are there. The note is owed because
        // the file ended early, not because games were left out.
        QTest::newRow("count above capacity, short file") << QByteArray("99999") << 3 << 3 << true;
    }
    void countLine()
    {
        QFETCH(QByteArray, countLine);
        QFETCH(int, entriesInFile);
        QFETCH(int, expectedCount);
        QFETCH(bool, expectNote);
        const DefinitionRead read = parseDefinition(lines({countLine}) + entryLines("Game", entriesInFile),
                                                    QStringLiteral("/defs/a.vxn"));
        QCOMPARE(read.table.GameCount(), expectedCount);
        QCOMPARE(!read.notes.isEmpty(), expectNote);
        if (expectNote)
            QVERIFY(read.notes.first().contains(QStringLiteral("\"/defs/a.vxn\"")));
    }

    // Whether text of the file stays outside the table: a save would lose it.
    void readWholeOrNot_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QString>("notWhole"); // empty: read whole
        QTest::addColumn<QStringList>("notes");

        // The start of a 4 KiB cartridge image: code, then filler, then the reset vectors.
        QByteArray rom = QByteArray::fromHex("78d8a2ff9aa90095"
                                             "00e8d0fb4c00f0");
        // 15 bytes of start, 4077 of filler and 4 at the end make 4096. None of them is a CR or
        // LF, so the whole image is a single first line.
        rom += QByteArray(4096 - rom.size() - 4, '\xff') + QByteArray::fromHex("00f000f0");
        QByteArray utf16 = QByteArray::fromHex("fffe");
        // Walking the literal also visits its closing NUL, which the test on c drops. Each
        // character becomes its low byte and a zero byte, which is enough here because the text is
        // ASCII.
        for (const char16_t c : u"1\r\nA\r\n\r\n\r\nA\r\nF8\r\nstd\r\n")
            if (c)
                utf16 += QByteArray(1, char(c)) + QByteArray(1, '\0');
        const QByteArray twoGames = entryLines("One") + entryLines("Two");
        QByteArray full = lines({ "5001" });
        QStringList fullMenus;
        // Each game has a number in its name, so the menus show which 5000 were kept. The expected
        // list ends at G5000 while the file goes on to G5001.
        for (int i = 1; i <= 5001; ++i) {
            full += entryLines("G" + QByteArray::number(i));
            if (i <= 5000)
                fullMenus.append(u"G%1"_s.arg(i));
        }
        const QString one = u"One"_s;
        const QString two = u"Two"_s;
        // In most rows the note is the notWhole reason set into this sentence, which is why the
        // same words stand in both columns.
        const QString note = u"The definition \"/defs/d.vxn\" was not read whole: %1."_s;

        QTest::newRow("a ROM image")
            << rom << QStringList()
            << u"its first line holds no count of games, so none of its text was read"_s
            << QStringList(
                   note.arg(u"its first line holds no count of games, so none of its text was read"_s));
        QTest::newRow("UTF-16 with a byte-order mark")
            << utf16 << QStringList() << u"line 2 holds text past the 0 games read"_s
            << QStringList(note.arg(u"line 2 holds text past the 0 games read"_s));
        QTest::newRow("a count below the games held")
            << lines({ "2" }) + twoGames + entryLines("Three") << QStringList { one, two }
            << u"line 14 holds text past the 2 games read"_s
            << QStringList(note.arg(u"line 14 holds text past the 2 games read"_s));
        QTest::newRow("junk after the last game")
            << lines({ "1" }) + entryLines("One") + lines({ "", "  junk" }) << QStringList { one }
            << u"line 9 holds text past the 1 game read"_s
            << QStringList(note.arg(u"line 9 holds text past the 1 game read"_s));
        QTest::newRow("a count line of words only")
            << lines({ "no count here" }) << QStringList()
            << u"its first line holds no count of games, so none of its text was read"_s
            << QStringList(
                   note.arg(u"its first line holds no count of games, so none of its text was read"_s));
        // Past the capacity the note has wording of its own, with the number left out, while
        // notWhole gives the reason in the form used for the later question.
        QTest::newRow("5001 games")
            << full << fullMenus << u"it holds 5001 games, and a definition holds at most 5000"_s
            << QStringList(
                   u"The definition \"/defs/d.vxn\" holds 5001 games; only the first 5000 were read, 1 was left out."_s);

        // With no CR anywhere in the file, LF is taken as the line end. The last field counts as
        // whole with or without a line end behind it, as the next row shows.
        QTest::newRow("LF only, with its last LF")
            << QByteArray("2\nOne\n/roms/One.bin\n\nROMNAME\nSCHEMEA\nSTARTA\nTwo\n/roms/"
                          "Two.bin\n\nROMNAME\nSCHEMEA\nSTARTA\n")
            << QStringList { one, two } << QString() << QStringList();
        QTest::newRow("LF only, without its last LF")
            << QByteArray("2\nOne\n/roms/One.bin\n\nROMNAME\nSCHEMEA\nSTARTA\nTwo\n/roms/"
                          "Two.bin\n\nROMNAME\nSCHEMEA\nSTARTA")
            << QStringList { one, two } << QString() << QStringList();
        const QString runsOn = u"its first line goes on after a line feed (LF), and that text was not read"_s;
        // A single CR is enough to make CR the line end of the whole file. The six fields then all
        // belong to the first line: the count of 1 is read from its start, no game follows, and
        // the text after the LF is reported as lost.
        QTest::newRow("LF line ends, one CR LF at the end")
            << QByteArray("1\nOne\n/roms/One.bin\n\nROMNAME\nSCHEMEA\nSTARTA\r\n") << QStringList() << runsOn
            << QStringList {
                   u"The definition \"/defs/d.vxn\" ended early: it declared 1 game but held 0 whole games."_s,
                   note.arg(runsOn)
               };
        // Here too the first line goes on after an LF, but only with blanks. Blanks are nothing a
        // save could lose, so the file counts as whole.
        QTest::newRow("a count line ending in LF blanks")
            << QByteArray("0\n \t\r\n") << QStringList() << QString() << QStringList();
        QTest::newRow("blank lines at the end") << lines({ "2" }) + twoGames + lines({ "", "   ", "\t" })
                                                << QStringList { one, two } << QString() << QStringList();
        // Fields cut to their width bring neither a note nor a notWhole reason; only text outside
        // the fields does.
        QTest::newRow("over-long fields cut to their widths")
            << lines({ "1", QByteArray(50, 'M'), "/roms/m.bin", "", "MUCHTOOLONG", "SCHEMEA", "STARTA" })
            << QStringList(QString(40, u'M')) << QString() << QStringList();
        // The game that was begun is kept and shown as a third one. All text of the file is in the
        // table, so notWhole stays empty, but the note separates whole games from the started one.
        QTest::newRow("a file that ends early")
            << lines({ "3" }) + twoGames + lines({ "Three" }) << QStringList { one, two, u"Three"_s }
            << QString()
            << QStringList(
                   u"The definition \"/defs/d.vxn\" ended early: it declared 3 games but held 2 whole games and the start of one more, kept with its missing fields empty."_s);
        // The count may be written in hexadecimal: &HA is 10, so one game held is nine short of
        // it.
        QTest::newRow("a count without digits")
            << lines({ "&HA" }) + entryLines("One") << QStringList { one } << QString()
            << QStringList(
                   u"The definition \"/defs/d.vxn\" ended early: it declared 10 games but held 1 whole game."_s);
        // A file with nothing in it, or with blanks alone, is an empty definition. Unlike the row
        // of words above, it has no text that could be lost and so gives no note.
        QTest::newRow("an empty file") << QByteArray() << QStringList() << QString() << QStringList();
        QTest::newRow("only blanks") << QByteArray(" \r\n\t\r\n") << QStringList() << QString()
                                     << QStringList();
        QTest::newRow("an empty definition")
            << QByteArray("0\r\n") << QStringList() << QString() << QStringList();
    }
    void readWholeOrNot()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, menus);
        QFETCH(QString, notWhole);
        QFETCH(QStringList, notes);
        const DefinitionRead read = parseDefinition(bytes, u"/defs/d.vxn"_s);
        QCOMPARE(menuTexts(read.table), menus);
        QCOMPARE(read.notWhole, notWhole);
        QCOMPARE(read.isWhole(), notWhole.isEmpty());
        QCOMPARE(read.notes, notes);

        // ASCII is read from the bytes themselves; the same text decoded (a byte-order mark
        // makes it UTF-8) reads alike.
        if (QtPrivate::isAscii(QLatin1StringView(bytes))) {
            // The mark sends the same text through decoding instead of the direct way for ASCII
            // bytes. Both ways must give the same table, reason and notes, so a change made to one
            // has to be made to the other. The two binary rows hold bytes above 0x7F and skip
            // this.
            const DefinitionRead decoded = parseDefinition("\xEF\xBB\xBF" + bytes, u"/defs/d.vxn"_s);
            QCOMPARE(decoded.table, read.table);
            QCOMPARE(decoded.notWhole, read.notWhole);
            QCOMPARE(decoded.notes, read.notes);
        }
    }

    // An LF-only file is read line by line at LF, the fields as they stand.
    void lfOnlyFileReadsItsFields()
    {
        const DefinitionRead read
            = parseDefinition("1\n Game \n/roms/a b.bin\n/docs/a.txt\nGAME\nF8\nstd\n", QString());
        QCOMPARE(read.table.GameCount(), 1);
        const GameEntry &e = read.table.Games.first();
        // The spaces around "Game" are kept when the file is read and go only when the field is
        // trimmed. The save below writes the trimmed text.
        QCOMPARE(e.MenuEntry.trimmed(), u"Game"_s);
        QCOMPARE(e.ROMFileName.trimmed(), u"/roms/a b.bin"_s);
        QCOMPARE(e.ManualFileName.trimmed(), u"/docs/a.txt"_s);
        QCOMPARE(e.Startup.trimmed(), u"std"_s);
        // Saved again, it is the program's own CR LF form.
        QCOMPARE(serializeDefinition(read.table),
            QByteArray("1\r\nGame\r\n/roms/a b.bin\r\n/docs/a.txt\r\nGAME\r\nF8\r\nstd\r\n"));
    }

    void truncatedFileKeepsWhatItHolds()
    {
        // Declares 3 entries; holds one whole entry and the first two lines of the second.
        const QByteArray bytes = lines({"3"}) + entryLines("First") + lines({"Second", "/roms/second.bin"});
        const DefinitionRead read = parseDefinition(bytes, QStringLiteral("/defs/t.vxn"));
        // The started game counts towards GameCount, so the table has two entries although only
        // one was whole.
        QCOMPARE(read.table.GameCount(), 2);
        const GameEntry &partial = read.table.Games.at(1);
        QCOMPARE(partial.MenuEntry.trimmed(), QStringLiteral("Second"));
        QCOMPARE(partial.ROMFileName.trimmed(), QStringLiteral("/roms/second.bin"));
        // Spaces and not NULs: the missing fields were stored as empty text, which sets them apart
        // from the fields of an entry that was never filled.
        QCOMPARE(partial.Startup.raw(), QString(8, u' ')); // missing fields are stored empty
        QCOMPARE(read.notes,
                 QStringList{QStringLiteral("The definition \"/defs/t.vxn\" ended early: it declared 3 games but held "
                                            "1 whole game and the start of one more, kept with its missing fields "
                                            "empty.")});
    }

    void onlyEntryIncompleteIsKeptAndSaid()
    {
        const DefinitionRead read = parseDefinition(lines({"1", "A", "B"}), QStringLiteral("/defs/p.vxn"));
        // Two of six lines are enough for an entry to be kept, and the note then speaks of 0 whole
        // games and one begun.
        QCOMPARE(read.table.GameCount(), 1);
        QCOMPARE(read.table.Games.first().ROMFileName.trimmed(), QStringLiteral("B"));
        QCOMPARE(read.notes,
                 QStringList{QStringLiteral("The definition \"/defs/p.vxn\" ended early: it declared 1 game but held "
                                            "0 whole games and the start of one more, kept with its missing fields "
                                            "empty.")});
    }

    void declaredMoreThanTheFull5000ItHolds()
    {
        QByteArray bytes = lines({"6000"});
        // The file holds exactly as many games as the table can take. Nothing is left over, so the
        // note speaks of an early end and not of games left out, although the declared 6000 is
        // above the capacity.
        for (int i = 0; i < GameTable::Capacity; ++i)
            bytes += entryLines("G");
        const DefinitionRead read = parseDefinition(bytes, QStringLiteral("/defs/f.vxn"));
        QCOMPARE(read.table.GameCount(), GameTable::Capacity);
        QCOMPARE(read.notes, QStringList{QStringLiteral("The definition \"/defs/f.vxn\" ended early: it declared "
                                                        "6000 games but held 5000 whole games.")});
    }

    void overCapacityReadsTheFirst5000()
    {
        QByteArray bytes = lines({"5003"});
        for (int i = 0; i < 5003; ++i)
            bytes += entryLines("G" + QByteArray::number(i));
        const DefinitionRead read = parseDefinition(bytes, QStringLiteral("/defs/big.vxn"));
        QCOMPARE(read.table.GameCount(), 5000);
        // The names run from G0 to G5002, so the last one kept is G4999 and three are left out.
        QCOMPARE(read.table.Games.last().MenuEntry.trimmed(), QStringLiteral("G4999"));
        QCOMPARE(read.notes,
                 QStringList{QStringLiteral(
                     "The definition \"/defs/big.vxn\" holds 5003 games; only the first 5000 were read, 3 were left out.")});
    }

    void fieldsAreStoredAsTheyStand()
    {
        const QByteArray menu50(50, 'M');
        // The lines end in a bare CR, so the LF inside the last field is text. "sta\n rta" has
        // eight characters with the LF and the space, which is just the width of that field.
        const QByteArray bytes = "1\r" + menu50 + "\r  /roms/a.bin\rmanual.txt\rlowername\rschemea\rsta\n rta\r";
        const DefinitionRead read = parseDefinition(bytes, QString());
        QCOMPARE(read.table.GameCount(), 1);
        const GameEntry &e = read.table.Games.first();
        QCOMPARE(e.MenuEntry.raw(), QString(40, u'M'));
        // Leading spaces are stored too: 2 of them, 11 characters of path and the first space of
        // the padding make the 14 compared here.
        QCOMPARE(e.ROMFileName.raw().left(14), QStringLiteral("  /roms/a.bin "));
        // Nine letters are cut to eight, and the case is left as it was.
        QCOMPARE(e.ROMName.raw(), QStringLiteral("lowernam"));
        QCOMPARE(e.Startup.raw(), QStringLiteral("sta\n rta"));

        GameTable table = read.table;
        // Saving trims the path's leading spaces and writes CR LF for each line end, while the LF
        // inside the last field is kept as it stands.
        QCOMPARE(serializeDefinition(table),
                 "1\r\n" + QByteArray(40, 'M') + "\r\n/roms/a.bin\r\nmanual.txt\r\nlowernam\r\nschemea\r\nsta\n rta\r\n");
    }

    void twelveFieldLinesForOneEntrySaveAsSeven()
    {
        const DefinitionRead read = parseDefinition(lines({"1"}) + entryLines("A", 2), QString());
        QCOMPARE(read.table.GameCount(), 1);
        // One count line and six field lines. The second entry was past the count and never
        // reached the table, so a save drops it, which is the loss notWhole warns of.
        QCOMPARE(serializeDefinition(read.table).count("\r\n"), 7);
    }

    void programWrittenFileRoundTripsByteForByte()
    {
        GameTable table;
        table.Games.append(test::entry(QStringLiteral("Caf\u00E9 \u20AC"), QStringLiteral("/roms/\u0081x.bin"),
                                       QString(), QStringLiteral("CAFE"), QStringLiteral("SCHEMEA"),
                                       QStringLiteral("STARTA")));
        table.Games.append(GameEntry()); // never stored: written as empty lines
        const QByteArray bytes = serializeDefinition(table);
        // The euro sign is written as byte 0x80. The lone 0xE9 followed by a space is not valid
        // UTF-8, so the file is read back as Windows-1252 and the bytes can match.
        QVERIFY(bytes.contains("Caf\xE9 \x80"));
        QVERIFY(bytes.contains("/roms/\x81x.bin"));
        const DefinitionRead read = parseDefinition(bytes, QString());
        QCOMPARE(serializeDefinition(read.table), bytes);
        QCOMPARE(menuTexts(read.table), (QStringList{QStringLiteral("Caf\u00E9 \u20AC"), QString()}));
    }

    void characterOutsideWindows1252SurvivesSaveAndReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("intl.vxn"));
        GameTable table;
        // A limit counted in bytes would cut this text to a third. The width counts characters, in
        // memory as well as after the trip through the file.
        const QString wide = QString(40, QChar(0x4E2D)); // 40 characters, 120 UTF-8 bytes
        table.Games.append(test::entry(wide, QStringLiteral("/roms/\u00E9\u4E2D.bin")));
        QVERIFY(writeDefinitionFile(path, table).ok());
        const auto read = readDefinitionFile(path);
        QVERIFY(read.ok());
        QCOMPARE(read->table.Games.first().MenuEntry.raw(), wide);
        QCOMPARE(read->table.Games.first().ROMFileName.trimmed(), QStringLiteral("/roms/\u00E9\u4E2D.bin"));
    }

    void carriageReturnInAFieldIsRefusedNotWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cr.vxn"));
        const QByteArray old = lines({"0"});
        test::writeFile(path, old);
        GameTable table;
        // The first entry holds an LF and is acceptable; the second holds a CR, which would end
        // the line in the middle of the path and shift all fields after it. The message counts
        // entries from 1, so it names entry 2.
        table.Games.append(test::entry(QStringLiteral("Fine"), QStringLiteral("/roms/a\nb.bin")));
        table.Games.append(test::entry(QStringLiteral("Odd"), QStringLiteral("/roms/a\rb.bin")));
        const Status status = writeDefinitionFile(path, table);
        QCOMPARE(status.message(), QStringLiteral("Could not write \"%1\": The ROM path of entry 2 holds a carriage "
                                                  "return, which a definition cannot store.")
                                       .arg(path));
        // The check comes before anything is written, so one bad field leaves the file on disk
        // untouched.
        QCOMPARE(test::readFile(path), old);

        table.Games.removeLast(); // a lone LF reads back as written
        // The saved file has CR LF line ends, and with a CR present an LF inside a field is not
        // taken as a line end.
        QVERIFY(writeDefinitionFile(path, table).ok());
        QCOMPARE(readDefinitionFile(path)->table, table);
    }

    void missingFileNamesFileAndReason()
    {
        const auto read = readDefinitionFile(QStringLiteral("/nonexistent/defs/x.vxn"));
        QVERIFY(!read.ok());
        QCOMPARE(read.message(),
                 QStringLiteral("Could not read \"/nonexistent/defs/x.vxn\": No such file or directory."));
    }

    void deviceIsRefusedNotReadForever()
    {
        // /dev/zero opens and delivers bytes without end, so it has to be refused for what it is
        // before any reading starts.
        const auto read = readDefinitionFile(QStringLiteral("/dev/zero"));
        QVERIFY(!read.ok());
        QCOMPARE(read.message(), QStringLiteral("Could not read \"/dev/zero\": It is not a regular file."));
    }

    // Nothing reads an unbounded file into memory: a large one is refused by its size, unread.
    void oversizedFileIsRefusedUnread_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The limit itself is allowed: 64 shifted left by 20 is 67108864 bytes, and one byte more
        // is refused.
        QTest::newRow("64 MiB") << (qint64(64) << 20) << false;
        QTest::newRow("64 MiB and 1 byte") << (qint64(64) << 20) + 1 << true;
        QTest::newRow("3 GiB") << (qint64(3) << 30) << true;
    }
    void oversizedFileIsRefusedUnread()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"huge.vxn"_s);
        test::writeFile(path, "0\r\n");
        QVERIFY(QFile::resize(path, size)); // sparse: takes no room
        const auto read = readDefinitionFile(path);
        if (refused) {
            QCOMPARE(read.message(),
                u"Could not read \"%1\": It is larger than 64 MiB, more than any definition holds."_s.arg(
                    path));
        } else {
            QVERIFY2(read.ok(), qPrintable(read.message()));
            QCOMPARE(read->table.GameCount(), 0);
            QCOMPARE(read->notWhole, u"line 2 holds text past the 0 games read"_s);
        }
    }

    // The first save over a file not read whole asks; the same file by another spelling too.
    void unreadFileGuardAsksOnceForThatFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"games.vxn"_s);
        test::writeFile(path, lines({ "1" }) + entryLines("One", 3));
        QVERIFY(QFile::link(path, dir.filePath(u"link.vxn"_s)));
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
        const auto read = readDefinitionFile(path);
        QVERIFY(read.ok());

        UnreadFileGuard guard;
        guard.noteRead(path, *read);
        const QString question
            = u"The definition \"%1\" was not read whole: line 8 holds text past the 1 game read.\n\n"
              u"Replace it with the %2 shown?"_s;
        QCOMPARE(guard.questionBefore(path, 1), question.arg(path, u"1 game"_s));
        // The guard knows the file and not just its spelling. Asked about the link it still names
        // the path that was read, while the number of games is the one passed in, with the
        // singular used for 1 alone.
        QCOMPARE(guard.questionBefore(dir.filePath(u"link.vxn"_s), 4), question.arg(path, u"4 games"_s));
        // The "sub" folder has to exist, because the system resolves ".." by walking through it.
        QCOMPARE(
            guard.questionBefore(dir.filePath(u"sub/../games.vxn"_s), 0), question.arg(path, u"0 games"_s));
        QCOMPARE(guard.questionBefore(dir.filePath(u"other.vxn"_s), 1), QString());
        // Saving some other file must not silence the question. A save through the link does,
        // since it replaces the very file that was read in part.
        guard.saved(dir.filePath(u"other.vxn"_s));
        QVERIFY(!guard.questionBefore(path, 1).isEmpty());
        guard.saved(dir.filePath(u"link.vxn"_s));
        QCOMPARE(guard.questionBefore(path, 1), QString());

        // A whole read leaves nothing to ask, also after a read that was not.
        guard.noteRead(path, *read);
        // The latest read of a file decides: a whole read takes back the question that the partial
        // read just before it had raised.
        guard.noteRead(path, parseDefinition(lines({ "1" }) + entryLines("One"), path));
        QCOMPARE(guard.questionBefore(path, 1), QString());
    }

    void binaryInputNeverCrashes()
    {
        // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
        QRandomGenerator random(1234);
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes(int(random.bounded(4096)), Qt::Uninitialized);
            for (char &b : bytes)
                b = static_cast<char>(random.bounded(256));
            // Random bytes seldom begin with a number, so most would end at a count of 0. Every
            // second round gets a count from 0 to 19 in front, which leads the parser into the
            // entries.
            if (round % 2)
                bytes.prepend(QByteArray::number(random.bounded(20)) + "\r\n");
            const DefinitionRead read = parseDefinition(bytes, QString());
            QVERIFY(read.table.GameCount() <= GameTable::Capacity);
            // One save normalises; from then on a save and a reread change nothing.
            const GameTable normalised = parseDefinition(serializeDefinition(read.table), QString()).table;
            // The first save may trim fields, so the tables before and after it need not be equal,
            // but the number of games has to be. From the normalised table on, equality is exact.
            QCOMPARE(normalised.GameCount(), read.table.GameCount());
            QCOMPARE(parseDefinition(serializeDefinition(normalised), QString()).table, normalised);
        }
    }

    void failedSaveLeavesOldFileIntact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.vxn"));
        const QByteArray old = lines({"1"}) + entryLines("Old");
        test::writeFile(path, old);

        // With 295 characters in menu text and path alone, 2000 entries come to at least 590000
        // bytes, far above the limit of 65536 set below.
        GameTable big;
        for (int i = 0; i < 2000; ++i)
            big.Games.append(test::entry(QString(40, u'x'), QString(255, u'p')));

        // A file-size limit below the new file's size makes the write fail part-way,
        // as a full card does.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the code under test can report, so this has to come
        // before the limit is lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again without special rights.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Status status = writeDefinitionFile(path, big);
        // Limit and handler are restored before the results are checked, because a failing check
        // returns from the slot at once and would leave both in place for whatever runs next.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!status.ok());
        QVERIFY2(status.message().startsWith(QStringLiteral("Could not write \"%1\": ").arg(path)),
                 qPrintable(status.message()));
        QCOMPARE(test::readFile(path), old);
        // The folder must hold nothing but the old file, so a half-written temporary file left
        // behind also fails the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.vxn")});
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestDefinitionFile)
#include "tst_definition_file.moc"
