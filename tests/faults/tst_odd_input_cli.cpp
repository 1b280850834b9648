// SPDX-License-Identifier: GPL-3.0-or-later
#include "../core/tst_burn_fixture.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QTest>

#include <cerrno>

using namespace vexmire;

using test::pathOfLength;

// vexmire-cli with odd but valid input: names with spaces, quotes, "#" and non-Latin letters
// everywhere, paths of 4096 characters, and definitions named like untitled windows.
class TestOddInputCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::BurnFixture> m_fx;

    // Ends in a slash, as names are appended to it directly. Valid from init() to cleanup(), while
    // m_fx is set.
    QString root() const { return m_fx->root(); }

    // The root is also the command's working folder, so a relative argument such as "Untitled.vxn"
    // is a file in it.
    test::ProcessResult cli(const QString &programFolder, const QStringList &args)
    {
        return test::runCli(programFolder, args, root());
    }

private Q_SLOTS:
    // A new fixture for each test function and each data row, so that no command sees files of an
    // earlier row.
    void init() { m_fx = std::make_unique<test::BurnFixture>(); }
    void cleanup() { m_fx.reset(); }

    // One definition goes through add-all, add, sort, show and two burns, each working on the file
    // the step before left. The entry numbers and the expected outputs depend on this order.
    void oddNamesFromAddToBurn()
    {
        const QString program = root() + u"prog \"odd\" #1 \u00fc/"_qs;
        const QString roms = root() + u"roms \u65e5\u672c \"x\" #/"_qs;
        const QString definition = u"defs #/my \"best\" \u6e38\u620f.vxn"_qs; // relative
        const QString manual = root() + u"docs \u00fc/Read me #1 \"now\".txt"_qs;
        const QString card = root() + u"card \u00fc #/"_qs;
        // The second field is what an image's file name is matched with. The Greek one is in
        // capitals here and in small letters on disk, and still has to be recognized.
        test::writeFile(program + u"vxmmasterlist.txt"_qs,
            u"Space Game #1 \u2014 \u00c9dition\tSpace Game #1\t\tF8\tST\n"
            u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
            u"\u03c0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1\t"
            u"\u0395\u039b\u039b\u0397\u039d\u0399\u039a\u0386\t\tE0\tST\n"_qs.toUtf8());
        // The Greek game names the module "E0", which is not written here; the last burn reports
        // that.
        test::writeFile(program + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(program + u"startup/ST.str"_qs, "st");
        const QString space = roms + u"Space Game #1.bin"_qs;
        const QString greek = roms + u"\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin"_qs;
        const QString quoted = roms + u"\"Quoted\".bin"_qs;
        test::writeFile(space, "space image");
        test::writeFile(greek, "greek image");
        test::writeFile(quoted, "quoted image");
        test::writeFile(manual, "manual \xc3\xbc");
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QDir().mkpath(root() + u"defs #"_qs));

        // The master list knows two of the three images. The quoted one is passed over without an
        // error and is added by hand next.
        auto run = cli(program, { u"add-all"_qs, definition, roms });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Added 2 games; the definition now holds 2.\n"));
        run = cli(program,
            { u"add"_qs, definition, u"--rom"_qs, quoted, u"--menu-entry"_qs, u"Quoted \"game\" #3"_qs,
                u"--rom-name"_qs, u"Qu #3 \u00fc"_qs, u"--bankswitching"_qs, u"F8"_qs, u"--startup"_qs,
                u"ST"_qs, u"--manual"_qs, manual });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // Puts the entry added last in first place and the Greek title after the Latin ones.
        run = cli(program, { u"sort"_qs, definition });
        QCOMPARE(run.exitCode, 0);

        run = cli(program, { u"show"_qs, definition });
        QCOMPARE(run.err, QByteArray());
        const QString greekMenu = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
                                  u"\u03c0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1"_qs;
        const QString greekName = u"\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"_qs;
        // Between the tabs stand number, title, image, manual, ROM name, bankswitching and
        // startup. The name given with --rom-name has become capitals, while add-all kept the
        // file's own letters and cut them to eight: "Space Game #1" gives "Space Ga". The Greek
        // name has exactly eight letters and stays whole.
        QCOMPARE(QString::fromUtf8(run.out),
            u"1\tQuoted \"game\" #3\t%1\t%2\tQU #3 \u00dc\tF8\tST\n"
            u"2\tSpace Game #1 \u2014 \u00c9dition\t%3\t\tSpace Ga\tF8\tST\n"
            u"3\t%4\t%5\t\t%6\tE0\tST\n"_qs.arg(quoted, manual, space, greekMenu, greek, greekName));

        run = cli(program, { u"scan"_qs, roms });
        // The quoted image counts as not recognized although the definition holds it: the scan is
        // given no definition and goes by the master list.
        QCOMPARE(QString::fromUtf8(run.out),
            u"Scan of directory %1\n\nROM images not recognized in master list:\n%2\n\n"
            u"ROM images recognized: 2\nROM images not recognized: 1\n"_qs.arg(roms, quoted));

        test::writeFile(card + u"photo \"1\" #.jpg"_qs, "the user's own file");
        // The Greek ROM name has no Windows-1252 bytes: the menu file could not name the file
        // the device looks for, so the burn refuses it.
        run = cli(program, { u"burn"_qs, definition, card });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
            u"The ROM name \"%1\" of entry 3 (\"%2\") cannot name a file on the card: it holds "
            u"\"\u03b5\", which the menu file cannot hold.\n"_qs.arg(greekName, greekMenu));
        // The refusal comes before the first write, so not even an empty folder was added beside
        // the user's file.
        QCOMPARE(test::snapshot(card).keys(), QStringList(u"photo \"1\" #.jpg"_qs));

        // Given a name the menu file holds, the same game burns.
        const QString absolute = QDir(root()).absoluteFilePath(definition);
        auto read = readDefinitionFile(absolute);
        QVERIFY(read.ok());
        // After the sort the Greek game is the third entry: index 2 here, "entry 3" in the
        // messages.
        read->table.Games[2].ROMName.store(u"Ell\u00e9n"_qs);
        QVERIFY(writeDefinitionFile(absolute, read->table).ok());
        run = cli(program, { u"burn"_qs, definition, card });
        // A missing module is reported on the error stream but does not stop the burn. The menu
        // keeps the name "E0", and no file is copied for it.
        QCOMPARE(QString::fromUtf8(run.err),
            u"Entry 3 (\"%1\") names the bankswitching module \"E0\", which the program folder does not hold.\n"_qs
                .arg(greekMenu));
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        QMap<QString, QByteArray> expected;
        // In Windows-1252 the capital U with two dots is DC, the long dash 97 and the accented E
        // C9, or E9 when small. In a title, letters without a byte become "?", here 8 and 9 of
        // them; in a ROM name they stop the burn. "dition" has a literal of its own because its
        // "d" would be read as one more hex digit of the escape before it.
        expected.insert(u"MENU.VXM"_qs,
            test::menuRecord("Quoted \"game\" #3", "QU #3 \xdc", "F8", "ST")
                + test::menuRecord("Space Game #1 \x97 \xc9"
                                   "dition",
                    "Space Ga", "F8", "ST")
                + test::menuRecord("???????? ?????????", "Ell\xe9n", "E0", "ST"));
        expected.insert(u"BANKING"_qs, "<folder>");
        expected.insert(u"BANKING/F8.bnk"_qs, "f8");
        expected.insert(u"STARTUP"_qs, "<folder>");
        expected.insert(u"STARTUP/ST.str"_qs, "st");
        expected.insert(u"GAMES"_qs, "<folder>");
        // Images are named by the ROM name with ".BIN" added and keep letters beyond ASCII as
        // Unicode; only the menu file converts them. Modules keep their own file names.
        expected.insert(u"GAMES/QU #3 \u00dc.BIN"_qs, "quoted image");
        expected.insert(u"GAMES/Space Ga.BIN"_qs, "space image");
        expected.insert(u"GAMES/Ell\u00e9n.BIN"_qs, "greek image");
        expected.insert(u"MANUALS"_qs, "<folder>");
        // The manual too takes the ROM name of its game, and its bytes are copied unconverted.
        expected.insert(u"MANUALS/QU #3 \u00dc.TXT"_qs, "manual \xc3\xbc");
        expected.insert(u"photo \"1\" #.jpg"_qs, "the user's own file");
        QCOMPARE(test::snapshot(card), expected);
    }

    // A path of 4096 characters is one more than the system takes: every command says so,
    // naming the path, and changes nothing.
    void pathsOf4096Characters_data()
    {
        QTest::addColumn<QStringList>("args"); // "L" the long path, "@" the root
        QTest::addColumn<QString>("message"); // "L" and "@" likewise; "" for a command that succeeds
        const QString tooLong = u"File name too long"_qs;
        QTest::newRow("show") << QStringList { u"show"_qs, u"L"_qs }
                              << u"Could not read \"L\": %1.\n"_qs.arg(tooLong);
        QTest::newRow("sort") << QStringList { u"sort"_qs, u"L"_qs }
                              << u"Could not read \"L\": %1.\n"_qs.arg(tooLong);
        // Its folders exist; only the whole path is too long.
        QTest::newRow("add") << QStringList { u"add"_qs, u"L"_qs, u"--menu-entry"_qs, u"X"_qs }
                             << u"Could not write \"L\": %1.\n"_qs.arg(tooLong);
        QTest::newRow("add-all, definition") << QStringList { u"add-all"_qs, u"L"_qs, u"@roms"_qs }
                                             << u"Could not write \"L\": %1.\n"_qs.arg(tooLong);
        // The command puts a slash after a folder's name, so the message has one that was not
        // typed.
        QTest::newRow("add-all, folder") << QStringList { u"add-all"_qs, u"@games.vxn"_qs, u"L"_qs }
                                         << u"Could not list the folder \"L/\": %1.\n"_qs.arg(tooLong);
        QTest::newRow("scan") << QStringList { u"scan"_qs, u"L"_qs }
                              << u"Could not list the folder \"L/\": %1.\n"_qs.arg(tooLong);
        QTest::newRow("burn, destination") << QStringList { u"burn"_qs, u"@games.vxn"_qs, u"L"_qs }
                                           << u"Could not burn to \"L/\": %1.\n"_qs.arg(tooLong);
        QTest::newRow("burn, definition") << QStringList { u"burn"_qs, u"L"_qs, u"@card"_qs }
                                          << u"Could not read \"L\": %1.\n"_qs.arg(tooLong);
        // Both paths are too long, and the one of --rom is reported. The limit met here is the
        // definition's 255 characters, long before the system's.
        QTest::newRow("add, manual and ROM")
            << QStringList { u"add"_qs, u"@games.vxn"_qs, u"--rom"_qs, u"L"_qs, u"--manual"_qs, u"L"_qs,
                   u"--rom-name"_qs, u"LONG"_qs, u"--bankswitching"_qs, u"F8"_qs, u"--startup"_qs, u"ST"_qs }
            << u"The path of --rom is longer than the 255 characters a definition stores: \"L\".\n"_qs;
        QTest::newRow("identify") << QStringList { u"identify"_qs, u"L"_qs } << QString();
    }
    void pathsOf4096Characters()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString program = m_fx->program();
        test::writeFile(program + u"vxmmasterlist.txt"_qs, "Pitfall!\tPIT\t\tF8\tST\n");
        test::writeFile(root() + u"roms/pit.bin"_qs, "image");
        QVERIFY(QDir().mkpath(root() + u"card"_qs));
        // Run with short paths, this gives the rows a valid definition to work with and, for the
        // checks at the end, one to leave unchanged.
        auto run = cli(program, { u"add-all"_qs, root() + u"games.vxn"_qs, root() + u"roms"_qs });
        QCOMPARE(run.exitCode, 0);
        const QByteArray definition = test::readFile(root() + u"games.vxn"_qs);

        const QString longPath = pathOfLength(root(), 4096, u".vxn"_qs);
        QCOMPARE(longPath.size(), 4096);
        // The folders above the last name exist, so a command can fail only because the whole path
        // is too long, not because a folder is missing.
        QVERIFY(QDir().mkpath(QFileInfo(longPath).path()));
        for (QString &arg : args) {
            arg.replace(u"@"_qs, root());
            if (arg == u"L"_qs)
                arg = longPath;
        }
        // Every capital "L" in a message is replaced, so the table's messages must hold none
        // besides the placeholder. Among the arguments only a whole "L" counts, which leaves
        // "LONG" alone.
        message.replace(u"L"_qs, longPath);
        // Taken once the long path's folders are made, so that any difference afterwards is the
        // command's doing.
        const auto before = test::snapshot(root());
        run = cli(program, args);
        QCOMPARE(QString::fromUtf8(run.err), message);
        // Each row with a message must also end with exit code 1; an empty message marks the one
        // command that succeeds.
        QCOMPARE(run.exitCode, message.isEmpty() ? 0 : 1);
        if (message.isEmpty()) {
            // The path was taken as typed; nothing was read.
            QVERIFY(run.out.startsWith("unrecognised\t"));
            return;
        }
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(test::snapshot(root()), before);
        QCOMPARE(test::readFile(root() + u"games.vxn"_qs), definition);
    }

    // Long paths that the system still takes work like short ones.
    void longPathsThatFit()
    {
        const QString program = m_fx->program();
        test::writeFile(program + u"vxmmasterlist.txt"_qs, "Pitfall!\tPIT\t\tF8\tST\n");
        test::writeFile(root() + u"roms/pit.bin"_qs, "image");
        const QString definition = pathOfLength(root(), 4000, u".vxn"_qs);
        QVERIFY(QDir().mkpath(QFileInfo(definition).path()));
        // The card folder leaves room below it for the longest name the burn writes.
        const QString card = pathOfLength(root(), 4095 - int(sizeof("/MANUALS/ROMNAME1.TXT")));
        // sizeof counts the closing null: 21 characters and one make 22, so the card's path has
        // 4095 - 22 = 4073 characters. The longest file on it then has 4073 + 21 = 4094, still
        // within the limit.
        QVERIFY(QDir().mkpath(card));

        // One file serves as image and as manual, so both copies on the card must read "image".
        // The definition does not exist yet; the command creates it.
        auto run = cli(program,
            { u"add"_qs, definition, u"--rom"_qs, root() + u"roms/pit.bin"_qs, u"--menu-entry"_qs,
                u"Pitfall"_qs, u"--rom-name"_qs, u"ROMNAME1"_qs, u"--bankswitching"_qs, u"F8"_qs,
                u"--startup"_qs, u"ST"_qs, u"--manual"_qs, root() + u"roms/pit.bin"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        run = cli(program, { u"show"_qs, definition });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("1\tPitfall\t"));
        run = cli(program, { u"burn"_qs, definition, card });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        // The card's path was given without a slash at its end, so the names appended here start
        // with one.
        QCOMPARE(test::readFile(card + u"/GAMES/ROMNAME1.BIN"_qs), QByteArray("image"));
        QCOMPARE(test::readFile(card + u"/MANUALS/ROMNAME1.TXT"_qs), QByteArray("image"));
    }

    // The command line has no untitled windows: a definition named "Untitled.vxn" is a file
    // like any other.
    void definitionNamedLikeAnUntitledWindow()
    {
        const QString program = m_fx->program();
        // No such file exists yet. The command creates it under exactly this name, in the working
        // folder.
        auto run = cli(program, { u"add"_qs, u"Untitled.vxn"_qs, u"--menu-entry"_qs, u"By hand"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(root() + u"Untitled.vxn"_qs).isFile());
        run = cli(program, { u"show"_qs, u"Untitled.vxn"_qs });
        // The five fields that were not given are empty but keep their tabs, so the columns stay
        // in place.
        QCOMPARE(run.out, QByteArray("1\tBy hand\t\t\t\t\t\n"));
        // The name is taken as typed, with no ".vxn" added, and the message gives it as a full
        // path.
        run = cli(program, { u"show"_qs, u"Untitled 2"_qs });
        QCOMPARE(QString::fromUtf8(run.err),
            u"Could not read \"%1\": No such file or directory."_qs.arg(root() + u"Untitled 2"_qs) + u'\n');
        QCOMPARE(run.exitCode, 1);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestOddInputCli)
#include "tst_odd_input_cli.moc"
