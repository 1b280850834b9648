// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"
#include "support/TestRun.h"

#include "../core/tst_burn_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs vexmire-cli with a limit on the child alone: SIGXFSZ at its default (a kill), as a
// shell's `ulimit` leaves it.
Run cliLimited(const QStringList &args, const QString &workingFolder, int resource, rlim_t limit)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setChildProcessModifier([resource, limit] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit value { limit, limit };
        setrlimit(resource, &value);
    });
    process.start(test::cliProgram(), args);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray oneGame(const QString &rom)
{
    return "1\r\nPitfall\r\n" + rom.toUtf8() + "\r\n\r\nPIT\r\nF8\r\n\r\n";
}

} // namespace

// Input that a definition cannot be: a clear message, exit 1, nothing changed; never a
// crash, a kill or a hang.
class TestCliBadInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::BurnFixture> m_fx;

    QStringList withProgram(const QStringList &args) const
    {
        return QStringList { u"--program-folder"_s, m_fx->program() } + args;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::BurnFixture>();
        test::writeFile(m_fx->card() + u"GAMES/OLD.BIN"_s, "the card's old game");
        test::writeFile(m_fx->program() + u"vxmmasterlist.txt"_s, "Pitfall!\tPIT\t\tF8\tst\n");
    }

    // A sparse file of 3 GiB, a definition or the master list: refused by its size, under a
    // memory limit that reading it would break (AddressSanitizer reserves more than that limit
    // itself, so it runs without).
    void hugeFilesAreRefusedUnread_data()
    {
        QTest::addColumn<QStringList>("args"); // "D" the definition, "R" a ROM image
        QTest::addColumn<bool>("hugeMasterList"); // else the definition is huge
        QTest::newRow("show") << QStringList { u"show"_s, u"D"_s } << false;
        QTest::newRow("sort") << QStringList { u"sort"_s, u"D"_s } << false;
        QTest::newRow("sort --force") << QStringList { u"sort"_s, u"--force"_s, u"D"_s } << false;
        QTest::newRow("add") << QStringList { u"add"_s, u"D"_s, u"--menu-entry"_s, u"X"_s } << false;
        QTest::newRow("add-all") << QStringList { u"add-all"_s, u"D"_s, u"roms"_s } << false;
        QTest::newRow("burn") << QStringList { u"burn"_s, u"D"_s, u"card"_s } << false;
        QTest::newRow("identify, the master list huge") << QStringList { u"identify"_s, u"R"_s } << true;
    }
    void hugeFilesAreRefusedUnread()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, hugeMasterList);
        const QString image = m_fx->source(u"pit.bin"_s, "image");
        const QString definition = m_fx->root() + u"huge.vxn"_s;
        test::writeFile(definition, oneGame(image));
        const QString huge = hugeMasterList ? m_fx->program() + u"vxmmasterlist.txt"_s : definition;
        QVERIFY(QFile::resize(huge, qint64(3) << 30));
        args.replaceInStrings(QRegularExpression(u"^D$"_s), definition);
        args.replaceInStrings(QRegularExpression(u"^R$"_s), image);
        const auto cardBefore = test::snapshot(m_fx->card());

        const Run run = cliLimited(withProgram(args), m_fx->root(), RLIMIT_AS,
            test::underAddressSanitizer ? RLIM_INFINITY : rlim_t(1) << 30);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err),
            u"Could not read \"%1\": It is larger than 64 MiB, more than any %2 holds.\n"_s.arg(
                huge, hugeMasterList ? u"master list"_s : u"definition"_s));
        QCOMPARE(QFileInfo(huge).size(), qint64(3) << 30);
        QCOMPARE(test::snapshot(m_fx->card()), cardBefore);
    }

    // A name with a control character is quoted escaped in every message, never raw to the
    // terminal.
    void controlCharactersInNamesAreEscaped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a definition not read whole") << u"not whole"_s;
        QTest::newRow("a definition not read whole, refused by a save") << u"not whole, saved"_s;
        QTest::newRow("a definition that ends early") << u"ends early"_s;
        QTest::newRow("import-card onto an existing definition") << u"exists"_s;
        QTest::newRow("a card's menu file with a part record") << u"part record"_s;
        QTest::newRow("an unknown command") << u"command"_s;
        QTest::newRow("an unknown option") << u"option"_s;
        QTest::newRow("a program folder without a master list") << u"no master list"_s;
        QTest::newRow("a --manual path too long to store") << u"long path"_s;
    }
    void controlCharactersInNamesAreEscaped()
    {
        QFETCH(QString, kind);
        const QString odd = u"odd\u001b[2J\u0007"_s;
        const QString shown = u"odd\\x1B[2J\\x07"_s;
        const QString root = m_fx->root();
        QStringList args;
        if (kind == u"not whole" || kind == u"ends early") {
            test::writeFile(root + odd + u".vxn"_s, kind == u"not whole" ? "x" : "3\r\nA\r\n");
            args = withProgram({ u"show"_s, root + odd + u".vxn"_s });
        } else if (kind == u"not whole, saved") {
            test::writeFile(root + odd + u".vxn"_s, "x");
            args = withProgram({ u"sort"_s, root + odd + u".vxn"_s });
        } else if (kind == u"exists") {
            test::writeFile(root + odd + u".vxn"_s, "");
            args = withProgram({ u"import-card"_s, m_fx->card(), root + odd + u".vxn"_s });
        } else if (kind == u"part record") {
            test::writeFile(root + odd + u"/MENU.VXM"_s, QByteArray(100, 'A'));
            args = withProgram({ u"import-card"_s, root + odd, root + u"new.vxn"_s });
        } else if (kind == u"command") {
            args = withProgram({ odd });
        } else if (kind == u"option") {
            args = withProgram({ u"show"_s, root + u"a.vxn"_s, u"--"_s + odd });
        } else if (kind == u"long path") {
            args = withProgram(
                { u"add"_s, root + u"a.vxn"_s, u"--manual"_s, root + odd + QString(255, u'm') });
        } else {
            QVERIFY(QDir().mkpath(root + odd));
            args = { u"--program-folder"_s, root + odd, u"identify"_s, m_fx->source(u"pit.bin"_s, "image") };
        }
        const Run run = cliLimited(args, root, RLIMIT_FSIZE, RLIM_INFINITY);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.err.contains(shown.toUtf8()), run.err.constData());
        QVERIFY2(!run.err.contains('\x1b') && !run.err.contains('\x07'), run.err.constData());
    }

    // Qt would decode a name that is not UTF-8 into another name; the file is there, so
    // "No such file" would be untrue.
    void argumentsThatAreNotUtf8AreRefused_data()
    {
        QTest::addColumn<QStringList>("args"); // each as printf reads it: \NNN is a byte
        QTest::addColumn<QString>("shown");
        QTest::newRow("a definition's name")
            << QStringList { u"show"_s, u"bad\\377.vxn"_s } << u"bad\\xFF.vxn"_s;
        QTest::newRow("a ROM image's path")
            << QStringList { u"add"_s, u"new.vxn"_s, u"--rom"_s, u"r\\300.bin"_s } << u"r\\xC0.bin"_s;
        QTest::newRow("a menu entry")
            << QStringList { u"add"_s, u"new.vxn"_s, u"--menu-entry"_s, u"M\\351nu"_s } << u"M\\xE9nu"_s;
    }
    void argumentsThatAreNotUtf8AreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        // The file is made and removed by its bytes: Qt could name it neither way.
        const QString name = u"\"$(printf 'bad\\377.vxn')\""_s;
        QString script = u"printf '0\\r\\n' > %1 && \"$0\""_s.arg(name);
        for (const QString &arg : args)
            script += arg.contains(u'\\') ? u" \"$(printf '%1')\""_s.arg(arg) : u" '%1'"_s.arg(arg);
        script += u"; status=$?; [ -f %1 ] && rm %1 && exit $status"_s.arg(name);
        const auto run
            = test::runProgram(u"/bin/sh"_s, { u"-c"_s, script, test::cliProgram() }, m_fx->root());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err),
            u"The argument \"%1\" is not valid UTF-8, so it names no file and no text that a definition can "
            u"hold.\n"_s.arg(shown));
        QVERIFY(!QFileInfo::exists(m_fx->root() + u"new.vxn"_s));
    }

    // `ulimit -f` below the file's size: the save fails with the system's reason instead of
    // the process being killed, and the old file stays.
    void sortUnderAFileSizeLimit()
    {
        const QString definition = m_fx->root() + u"games.vxn"_s;
        const QByteArray before = "2\r\nZed\r\n\r\n\r\nZED\r\nF8\r\n\r\nAmy\r\n\r\n\r\nAMY\r\nF8\r\n\r\n";
        test::writeFile(definition, before);
        const Run run
            = cliLimited(withProgram({ u"sort"_s, definition }), m_fx->root(), RLIMIT_FSIZE, rlim_t(16));
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err), u"Could not write \"%1\": File too large.\n"_s.arg(definition));
        QCOMPARE(test::readFile(definition), before);
        QCOMPARE(QDir(m_fx->root()).entryList(QDir::Files | QDir::Hidden), QStringList(u"games.vxn"_s));
    }

    // The GUI program ignores the signal too, from its start.
    void theGuiIgnoresTheFileSizeSignal()
    {
        const QString program = test::binFolder() + u"vexmire-commander"_s;
        if (!QFileInfo(program).isExecutable())
            VEXMIRE_REQUIRE_FACILITY(u"The GUI program is not built (VEXMIRE_BUILD_GUI)."_s);
        QProcess gui;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"VEXMIRE_PROGRAM_FOLDER"_s, m_fx->program());
        gui.setProcessEnvironment(environment);
        gui.start(program, {});
        QVERIFY(gui.waitForStarted(30000));
        // SigIgn in /proc is a hexadecimal mask, bit n-1 for signal n.
        const auto ignoresIt = [&gui] {
            QFile status(u"/proc/%1/status"_s.arg(gui.processId()));
            if (!status.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("SigIgn:"))
                    return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1) != 0;
            }
            return false;
        };
        // The program starts by it; wait until it has got there, as long as it runs.
        QElapsedTimer clock;
        clock.start();
        bool ignored = false;
        while (!(ignored = ignoresIt()) && gui.state() == QProcess::Running && clock.elapsed() < 30000)
            QThread::msleep(20);
        gui.kill();
        gui.waitForFinished();
        QVERIFY(ignored);
    }

    // A path that a definition would cut to 255 characters, naming another file, is refused.
    void addRefusesAPathLongerThanTheField_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("refused");
        QTest::newRow("--rom of 292 characters") << u"--rom"_s << 292 << true;
        QTest::newRow("--rom of 256 characters") << u"--rom"_s << 256 << true;
        QTest::newRow("--rom of 255 characters") << u"--rom"_s << 255 << false;
        QTest::newRow("--manual of 292 characters") << u"--manual"_s << 292 << true;
        QTest::newRow("--manual of 255 characters") << u"--manual"_s << 255 << false;
    }
    void addRefusesAPathLongerThanTheField()
    {
        QFETCH(QString, option);
        QFETCH(int, length);
        QFETCH(bool, refused);
        // Relative: the definition holds it made absolute, and that is what must fit. In folders
        // of 100 characters, since a name holds at most 255 bytes.
        QString relative = u"roms/"_s;
        while (m_fx->root().size() + relative.size() + 101 < length)
            relative += QString(100, u'r') + u'/';
        relative += QString(length - int(m_fx->root().size() + relative.size()), u'r');
        const QString absolute = m_fx->root() + relative;
        QCOMPARE(absolute.size(), length);
        test::writeFile(absolute, "image");
        const QString definition = m_fx->root() + u"games.vxn"_s;

        const auto run = test::runCli(m_fx->program(),
            { u"add"_s, definition, option, relative, u"--menu-entry"_s, u"Long"_s, u"--rom-name"_s,
                u"LONG"_s, u"--bankswitching"_s, u"F8"_s, u"--startup"_s, u"st"_s },
            m_fx->root());
        if (refused) {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(QString::fromUtf8(run.err),
                u"The path of %1 is longer than the 255 characters a definition stores: \"%2\".\n"_s.arg(
                    option, absolute));
            QVERIFY(!QFileInfo::exists(definition));
        } else {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            QVERIFY(test::readFile(definition).contains(absolute.toUtf8() + "\r\n"));
        }
    }

    // A save that the volume can take only part of: the system's reason, the old file kept.
    void saveOntoAFullVolume()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        test::ScratchVolume volume(m_fx->root() + u"small"_s, 512 << 10);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        QByteArray before = "1000\r\n";
        for (int k = 0; k < 1000; ++k)
            before += "G" + QByteArray::number(1000 - k) + "\r\n/roms/" + QByteArray(200, 'p')
                + ".bin\r\n\r\nG\r\nF8\r\n\r\n";
        const QString definition = volume.root() + u"games.vxn"_s;
        test::writeFile(definition, before);
        // Room for a part of the new file only, so that a write comes back short.
        test::writeFile(
            volume.root() + u"filler"_s, QByteArray(int(volume.bytesFree() - before.size() / 2), 'f'));
        QVERIFY(volume.bytesFree() < before.size());

        const auto run = test::runCli(m_fx->program(), { u"sort"_s, definition }, m_fx->root());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
            u"Could not write \"%1\": No space left on device.\n"_s.arg(definition));
        QCOMPARE(test::readFile(definition), before);
        QCOMPARE(QDir(volume.root()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { u"filler"_s, u"games.vxn"_s }));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCliBadInput)
#include "tst_cli_bad_input.moc"
