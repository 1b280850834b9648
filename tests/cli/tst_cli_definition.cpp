// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/definition/DefinitionFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

using test::tableOf;

using test::crlf;

} // namespace

// Runs the command-line program as a separate process and checks what a script would see: exit
// status, standard output, standard error and the files left behind. init() gives each data row a
// new working folder and a program folder with one module of each kind, and cli() runs the program
// with both. The statuses expected are 0 for success, 1 when reading or writing fails and 2 for
// wrong usage. Tests that need a special output, a signal setting or a limit start a QProcess
// themselves, since cli() offers no way to set these.
class TestCliDefinition : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_work; // the working folder of the runs, with a trailing separator
    std::unique_ptr<QTemporaryDir> m_program;

    // Relative names in the arguments are taken from m_work, and files that a command creates
    // under such names land there too, where the tests look for them.
    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_program->path(), args, m_work);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // File names are appended to this string directly, so it must keep its trailing separator.
        m_work = test::folder(m_dir->path());
        // A named program folder that does not exist stops every command; it lies apart, so
        // that the working folder holds only what the commands wrote.
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(m_program->isValid());
        test::writeFile(m_program->filePath(u"banking/F8.bnk"_s), "f8");
        test::writeFile(m_program->filePath(u"startup/std.str"_s), "std");
        // A program that was not built is reported here, rather than as a puzzling exit code in
        // the test itself.
        QVERIFY(QFileInfo(test::cliProgram()).isExecutable());
    }

    void show_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("errHolds"); // empty: nothing on standard error
        // The first line is the number of games, then come six lines for each: menu entry, ROM
        // path, manual path, ROM name, bankswitching and startup. The output puts the position
        // before these, with tabs between; the empty manual of the second game leaves two tabs in
        // a row.
        QTest::newRow("two entries") << crlf({ "2", "Skyrace", "/roms/sky.bin", "/docs/sky.txt", "SKYRACE",
            "F8", "std", "Tunnel Run", "/roms/tun.bin", "", "TUNNEL", "E0", "fast" })
                                     << QByteArray(
                                            "1\tSkyrace\t/roms/sky.bin\t/docs/sky.txt\tSKYRACE\tF8\tstd\n"
                                            "2\tTunnel Run\t/roms/tun.bin\t\tTUNNEL\tE0\tfast\n")
                                     << QByteArray();
        // Trimming comes before cutting: the two spaces and 50 letters give 38 letters, not 36.
        // The ROM name is cut from 11 characters to 8, LONGROMNAME to LONGROMN.
        QTest::newRow("fields trimmed and cut to their widths")
            << crlf({ "1", "  " + QByteArray(50, 'M'), " /roms/a.bin ", "", "LONGROMNAME", " F8", "std  " })
            << "1\t" + QByteArray(38, 'M') + "\t/roms/a.bin\t\tLONGROMN\tF8\tstd\n"
            << QByteArray();
        QTest::newRow("empty definition") << QByteArray("0\r\n") << QByteArray() << QByteArray();
        // A file of no bytes reads as a table without games, the same as a count of 0, and is no
        // error.
        QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
        // The byte E9 is an accented e in Windows-1252; the output is UTF-8, where the same letter
        // is the two bytes C3 A9.
        QTest::newRow("Windows-1252 text")
            << crlf({ "1", "Caf\xe9", "/roms/c.bin", "", "CAFE", "F8", "std" })
            << QByteArray("1\tCaf\xc3\xa9\t/roms/c.bin\t\tCAFE\tF8\tstd\n") << QByteArray();
        // Three games are declared, but after the first only one line follows. The game that was
        // begun is shown with its five other fields empty, and no row is made for the third.
        QTest::newRow("file that ends early")
            << crlf({ "3", "One", "/roms/1.bin", "", "ONE", "F8", "std", "Two" })
            << QByteArray("1\tOne\t/roms/1.bin\t\tONE\tF8\tstd\n"
                          "2\tTwo\t\t\t\t\t\n")
            << QByteArray("declared 3 games but held 1 whole game and the start of one more");
        // Only read: what was left outside the table is said, and the status stays 0.
        QTest::newRow("file not read whole")
            << crlf({ "1", "One", "/roms/1.bin", "", "ONE", "F8", "std", "", "junk" })
            << QByteArray("1\tOne\t/roms/1.bin\t\tONE\tF8\tstd\n")
            << QByteArray("was not read whole: line 9 holds text past the 1 game read.\n");
    }

    void show()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, errHolds);
        test::writeFile(m_work + u"games.vxn"_s, file);
        // A relative name is taken from the working folder.
        const test::ProcessResult result = cli({ u"show"_s, u"games.vxn"_s });
        // The status is 0 for the damaged files as well; only standard error tells them apart.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, out);
        if (errHolds.isEmpty()) {
            QCOMPARE(result.err, QByteArray());
        } else {
            QVERIFY2(result.err.contains(errHolds), result.err.constData());
            // The message gives the full path although the argument was relative.
            QVERIFY2(result.err.contains((m_work + u"games.vxn"_s).toUtf8()), result.err.constData());
        }
        // Showing changes nothing.
        QCOMPARE(test::readFile(m_work + u"games.vxn"_s), file);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("show, missing file")
            << u"show"_s << u"missing.vxn"_s << u"No such file or directory"_s;
        QTest::newRow("show, missing folder")
            << u"show"_s << u"gone/x.vxn"_s << u"No such file or directory"_s;
        QTest::newRow("show, a folder") << u"show"_s << u"folder.vxn"_s << u"It is a folder"_s;
        QTest::newRow("sort, missing file")
            << u"sort"_s << u"missing.vxn"_s << u"No such file or directory"_s;
        QTest::newRow("sort, a folder") << u"sort"_s << u"folder.vxn"_s << u"It is a folder"_s;
    }

    void failures()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Made for every row, also those about missing files, so that the check at the end can
        // expect exactly this one entry.
        QVERIFY(QDir(m_work).mkdir(u"folder.vxn"_s));
        const test::ProcessResult result = cli({ command, name });
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        // m_work ends in a separator, so the first two parts join to the absolute path. The three
        // values are put in by one call, so a percent sign in the path cannot be taken for a place
        // marker.
        QCOMPARE(
            QString::fromUtf8(result.err), u"Could not read \"%1%2\": %3.\n"_s.arg(m_work, name, reason));
        // Nothing was created.
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList(u"folder.vxn"_s));
    }

    // A script must learn when the output it reads was cut short.
    void writingIntoAFullOutputFails_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("show") << QStringList { u"show"_s, u"games.vxn"_s };
        QTest::newRow("--help") << QStringList { u"--help"_s };
        QTest::newRow("--version") << QStringList { u"--version"_s };
        QTest::newRow("help after a command") << QStringList { u"show"_s, u"--help"_s };
        // A check whose list of differences is lost must not say "the card differs" (3).
        QTest::newRow("check, the card differs") << QStringList { u"check"_s, u"games.vxn"_s, u"card"_s };
        // Output that only informs counts too: a scan or a dry run whose text is lost ends with 1,
        // not 0.
        QTest::newRow("scan") << QStringList { u"scan"_s, u"roms"_s };
        QTest::newRow("burn --dry-run")
            << QStringList { u"burn"_s, u"--dry-run"_s, u"games.vxn"_s, u"card"_s };
        QTest::newRow("update --dry-run")
            << QStringList { u"update"_s, u"games.vxn"_s, u"card"_s, u"--dry-run"_s };
    }
    void writingIntoAFullOutputFails()
    {
        QFETCH(QStringList, args);
        // The macro takes a reason why the test cannot run; an empty string means that the device
        // is there.
        VEXMIRE_REQUIRE_FACILITY(QFileInfo::exists(u"/dev/full"_s) ? QString() : u"/dev/full is missing."_s);
        test::writeFile(m_work + u"games.vxn"_s, "1\r\nOne\r\n\r\n\r\nONE\r\nSCHEMEA\r\nSTARTA\r\n");
        test::writeFile(m_work + u"roms/x.bin"_s, "not a known image");
        // The card stays empty, so it differs from a definition with one game and the check has
        // something to list.
        QVERIFY(QDir(m_work).mkpath(u"card"_s));
        QProcess process;
        process.setWorkingDirectory(m_work);
        // Each write to this device fails with "No space left on device". A text as short as the
        // version can wait in a buffer until the program ends, so a status settled before the last
        // flush would be caught here.
        process.setStandardOutputFile(u"/dev/full"_s);
        process.start(test::cliProgram(), args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        // The whole of standard error is compared, so the failure must be reported once, with
        // nothing else beside it.
        QCOMPARE(process.readAllStandardError(),
            QByteArray("Could not write to standard output: No space left on device.\n"));
    }

    // A reader that went away (`| head`) is a cut as well: the status says so, not the signal.
    void writingIntoAClosedPipeFails_data() { writingIntoAFullOutputFails_data(); }
    void writingIntoAClosedPipeFails()
    {
        QFETCH(QStringList, args);
        test::writeFile(m_work + u"games.vxn"_s, "1\r\nOne\r\n\r\n\r\nONE\r\nSCHEMEA\r\nSTARTA\r\n");
        test::writeFile(m_work + u"roms/x.bin"_s, "not a known image");
        QVERIFY(QDir(m_work).mkpath(u"card"_s));
        int ends[2];
        // The read end is closed before the program starts. Were it open during the first write, a
        // short text would fit into the pipe's buffer and the write would succeed.
        QCOMPARE(pipe(ends), 0);
        ::close(ends[0]);
        const int writeEnd = ends[1];
        QProcess process;
        process.setWorkingDirectory(m_work);
        // This runs in the child after QProcess has set up its channels, so dup2() replaces the
        // standard output made there. SIGPIPE is put back to its default, which kills, because an
        // ignored signal stays ignored across exec and would hide whether the program handles it
        // itself.
        process.setChildProcessModifier([writeEnd] {
            std::signal(SIGPIPE, SIG_DFL);
            dup2(writeEnd, STDOUT_FILENO);
        });
        process.start(test::cliProgram(), args);
        // The result is kept so that the write end can be closed first; a failing QVERIFY leaves
        // the function at once and would leave the descriptor open.
        const bool finished = process.waitForFinished(30000);
        ::close(writeEnd);
        QVERIFY(finished);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(), QByteArray("Could not write to standard output: Broken pipe.\n"));
    }

    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("show without a file") << QStringList { u"show"_s };
        QTest::newRow("show with two files") << QStringList { u"show"_s, u"a.vxn"_s, u"b.vxn"_s };
        QTest::newRow("sort without a file") << QStringList { u"sort"_s };
        QTest::newRow("sort with two files") << QStringList { u"sort"_s, u"a.vxn"_s, u"b.vxn"_s };
        // An empty path names nothing; read from the working folder it would act on that.
        QTest::newRow("show of an empty path") << QStringList { u"show"_s, QString() };
        QTest::newRow("sort of an empty path") << QStringList { u"sort"_s, QString() };
        QTest::newRow("add-all from an empty path") << QStringList { u"add-all"_s, u"a.vxn"_s, QString() };
        // %W stands for the working folder. Data functions run before init(), so the folder of the
        // row does not exist yet and its path is filled in by the test.
        QTest::newRow("add-all into an empty path") << QStringList { u"add-all"_s, QString(), u"%W"_s };
        QTest::newRow("add to an empty path") << QStringList { u"add"_s, QString() };
        QTest::newRow("scan of an empty path") << QStringList { u"scan"_s, QString() };
        // x.bin does not exist in this test, yet status 2 is expected: the empty path is refused
        // before the missing file is noticed.
        QTest::newRow("identify of an empty path") << QStringList { u"identify"_s, u"x.bin"_s, QString() };
        QTest::newRow("import-card from an empty path")
            << QStringList { u"import-card"_s, QString(), u"new.vxn"_s };
        QTest::newRow("import-card into an empty path")
            << QStringList { u"import-card"_s, u"%W"_s, QString() };
        QTest::newRow("check of an empty definition path") << QStringList { u"check"_s, QString(), u"%W"_s };
        QTest::newRow("burn of an empty definition path") << QStringList { u"burn"_s, QString(), u"%W"_s };
    }

    void wrongUsage()
    {
        QFETCH(QStringList, args);
        args.replaceInStrings(u"%W"_s, m_work);
        const QByteArray before = crlf({ "0" });
        test::writeFile(m_work + u"a.vxn"_s, before);
        const auto entries = [this] {
            return QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        // Listed after a.vxn is written, so any difference later is the command's doing, such as a
        // new.vxn created before the empty path was seen.
        const QStringList entriesBefore = entries();
        const test::ProcessResult result = cli(args);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        // Exactly two lines: the reason, whose words are left open, and the hint that names the
        // command given.
        QVERIFY2(result.err.endsWith("\nTry 'vexmire-cli " + args.first().toUtf8() + " --help'.\n")
                && result.err.count('\n') == 2,
            result.err.constData());
        QCOMPARE(test::readFile(m_work + u"a.vxn"_s), before);
        QCOMPARE(entries(), entriesBefore);
    }

    // An empty program folder names none; taking another in its place would burn other modules.
    void emptyProgramFolderIsWrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--program-folder \"\"") << QStringList { u"--program-folder"_s, QString() };
        QTest::newRow("--program-folder=") << QStringList { u"--program-folder="_s };
    }
    void emptyProgramFolderIsWrongUsage()
    {
        QFETCH(QStringList, args);
        test::writeFile(m_work + u"x.bin"_s, "image");
        // Not through cli(), which brings a program folder of its own; here the arguments under
        // test must be the only ones to name it.
        const test::ProcessResult result
            = test::runProgram(test::cliProgram(), args + QStringList { u"identify"_s, u"x.bin"_s }, m_work);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        // The hint names no command, since the mistake is in an option that stands before the
        // command.
        QCOMPARE(result.err, QByteArray("--program-folder needs a folder.\nTry 'vexmire-cli --help'.\n"));
    }

    // Help asked for after a command, as users of other tools ask for it.
    void helpAfterACommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("show --help") << QStringList { u"show"_s, u"--help"_s };
        QTest::newRow("add -h") << QStringList { u"add"_s, u"-h"_s };
        // Help wins over the other arguments: a.vxn does not exist and the destination is missing,
        // but the status is 0.
        QTest::newRow("burn --help") << QStringList { u"burn"_s, u"--help"_s, u"a.vxn"_s };
    }

    void helpAfterACommand()
    {
        QFETCH(QStringList, args);
        const test::ProcessResult result = cli(args);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith("Usage: vexmire-cli [--program-folder DIR] " + args.first().toUtf8() + ' '),
            result.out.constData());
        QCOMPARE(result.err, QByteArray());
    }

    void sort_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QList<int>>("order"); // the original positions, in sorted order
        // The second B comes before the first: a stable sort would give 2, 0, 1.
        QTest::newRow("not stable") << QStringList { u"B"_s, u"B"_s, u"A"_s } << QList<int> { 2, 1, 0 };
        // By character code M is 4D, Z is 5A and a is 61 in hexadecimal, so Mango and Zebra come
        // before apple.
        QTest::newRow("upper case first")
            << QStringList { u"apple"_s, u"Zebra"_s, u"Mango"_s } << QList<int> { 2, 1, 0 };
        QTest::newRow("sorted already") << QStringList { u"A"_s, u"B"_s, u"C"_s } << QList<int> { 0, 1, 2 };
        // A character above U+FFFF is two UTF-16 units, which alone would sort it first.
        QTest::newRow("by character code past U+FFFF")
            << QStringList { u"\U0001F600"_s, u"\uff41"_s } << QList<int> { 1, 0 };
        QTest::newRow("empty") << QStringList() << QList<int>();
    }

    void sort()
    {
        QFETCH(QStringList, menus);
        QFETCH(QList<int>, order);
        const GameTable table = tableOf(menus);
        const QString file = m_work + u"games.vxn"_s;
        QVERIFY(writeDefinitionFile(file, table));
        GameTable expected;
        // Each number picks a game by its old position: 2, 1, 0 takes the third game first. The
        // result is compared as bytes of the file, so whole games must move, not just their menu
        // entries.
        for (int k : order)
            expected.Games.append(table.Games.at(k));

        const test::ProcessResult result = cli({ u"sort"_s, u"games.vxn"_s });
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(test::readFile(file), serializeDefinition(expected));
    }

    void sortNormalisesTheFile()
    {
        const QString file = m_work + u"games.vxn"_s;
        // Lines end in a lone CR here, the count has a word after it, and blank lines follow the
        // last game. All of this is accepted; the file written has CRLF ends, a bare 2 and no
        // blank lines at the end.
        test::writeFile(file,
            "2 games\r  zeta  \r/roms/z.bin\r\rZETA\rF8\rstd\rAlpha\r/roms/a.bin\r\rALPHA\rF8\rstd\r"
            " \t\r\n\r\n");
        const test::ProcessResult result = cli({ u"sort"_s, file });
        QCOMPARE(result.exitCode, 0);
        // A leading space sorts before any letter; every field is written trimmed.
        QCOMPARE(test::readFile(file),
            crlf({ "2", "zeta", "/roms/z.bin", "", "ZETA", "F8", "std", "Alpha", "/roms/a.bin", "", "ALPHA",
                "F8", "std" }));
    }

    void failedSortSaveKeepsTheFile()
    {
        const QString file = m_work + u"games.vxn"_s;
        // Out of order on purpose, so that a save which did go through would change the bytes
        // compared below.
        QVERIFY(writeDefinitionFile(file, tableOf({ u"B"_s, u"A"_s })));
        const QByteArray before = test::readFile(file);

        // A file-size limit makes the write fail part-way, as a full card would.
        QProcess process;
        process.setWorkingDirectory(m_work);
        // Set in the child alone, so the test's own files are not limited. With SIGXFSZ ignored, a
        // setting that lasts across exec, a write past 16 bytes returns an error instead of
        // killing the process. The limit holds for files and not for pipes, so the message still
        // gets out.
        process.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 16, 16 };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(test::cliProgram(), { u"sort"_s, file });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Only the start is compared; the reason after it is left open.
        QVERIFY2(err.startsWith(u"Could not write \""_s + file + u"\": "_s), qPrintable(err));
        QCOMPARE(test::readFile(file), before);
        // Hidden files are listed as well, so a temporary file left behind by the failed save
        // would show.
        QCOMPARE(QDir(m_work).entryList(QDir::Files | QDir::Hidden), QStringList(u"games.vxn"_s));
    }
};

VEXMIRE_TEST_MAIN(TestCliDefinition)
#include "tst_cli_definition.moc"
