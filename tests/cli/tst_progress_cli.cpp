// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"
#include "support/LyingCard.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include "core/definition/DefinitionFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace vexmire;

namespace {

// About three seconds to write the large image, as long to read it back.
constexpr qint64 BigSize = 6 << 20;
constexpr qint64 SlowRate = 2 << 20;

// vexmire-cli with its standard error on a pseudo-terminal (or in a file), its standard output
// in a file; what the terminal shows is read as it comes.
class CliRun
{
public:
    ~CliRun()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    // `errFile` empty: standard error is the terminal.
    bool start(const QStringList &arguments, const QString &workFolder, const QString &errFile = QString())
    {
        m_outFile = workFolder + u"cli.out"_qs;
        int slave = -1;
        struct winsize size = {};
        size.ws_col = 160;
        size.ws_row = 24;
        if (errFile.isEmpty() && ::openpty(&m_master, &slave, nullptr, nullptr, &size) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray out = QFile::encodeName(m_outFile);
        const QByteArray err = QFile::encodeName(errFile);
        const QByteArray folder = QFile::encodeName(workFolder);
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFile.isEmpty())
            posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(
                &actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        QList<QByteArray> held { QFile::encodeName(test::cliProgram()) };
        for (const QString &argument : arguments)
            held.append(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &one : held)
            argv.push_back(one.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (slave >= 0)
            ::close(slave);
        return spawned == 0;
    }

    // Reads the terminal until `seen` holds for what it showed, or the process ends; false
    // when it ended first or after `timeoutMs`.
    bool readUntil(const std::function<bool(const QByteArray &)> &seen, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (seen(terminal))
                return true;
            if (!readSome(50) && exited())
                return seen(terminal);
        }
        return false;
    }

    // The exit status once it ends (-1 when it does not within the time, or was killed).
    int wait(int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!exited() && !deadline.hasExpired())
            readSome(20);
        while (readSome(0)) { }
        return m_status;
    }

    QByteArray standardOutput() const { return test::readFile(m_outFile); }

    pid_t pid() const { return m_pid; }
    QByteArray terminal;

private:
    bool readSome(int waitMs)
    {
        if (m_master < 0) {
            ::usleep(useconds_t(waitMs) * 1000);
            return false;
        }
        struct pollfd ready = { m_master, POLLIN, 0 };
        if (::poll(&ready, 1, waitMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        terminal.append(buffer, got);
        return true;
    }

    bool exited()
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return true;
    }

    pid_t m_pid = -1;
    int m_master = -1;
    int m_status = -1;
    QString m_outFile;
};

// The byte counts the terminal showed while its line began with `what`, in order, each
// differing from the one before ("1.3 MB of 6.3 MB" gives 1.3).
QList<double> bytesShownWhile(const QByteArray &terminal, const QString &what)
{
    static const QRegularExpression shown(uR"(: ([0-9.]+) (B|kB|MB) of )"_qs);
    QList<double> values;
    for (const QByteArray &line : terminal.split('\r')) {
        const QString text = QString::fromUtf8(line);
        if (!text.startsWith(what))
            continue;
        const QRegularExpressionMatch match = shown.match(text);
        if (!match.hasMatch())
            continue;
        const double scale = match.captured(2) == u"MB" ? 1e6 : match.captured(2) == u"kB" ? 1e3 : 1;
        const double value = match.captured(1).toDouble() * scale;
        if (values.isEmpty() || values.last() != value)
            values.append(value);
    }
    return values;
}

} // namespace

// vexmire-cli's progress line on a terminal, and SIGINT and SIGTERM as Cancel, on a slow card.
class TestProgressCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_root;
    QByteArray m_big;
    QByteArray m_own;

    QString cardFolder() const { return m_root + u"slow/"_qs; }
    QStringList burnOf(const QString &command, const test::LyingCard &card) const
    {
        return { u"--program-folder"_qs, m_root + u"program"_qs, command, u"games.vxn"_qs, card.root() };
    }

private Q_SLOTS:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_root = test::folder(m_work->path());
        test::writeFile(m_root + u"program/banking/F8.bnk"_qs, "f8");
        QVERIFY(QDir().mkpath(m_root + u"program/startup"_qs));
        m_big = QByteArray(BigSize, 'b');
        for (qint64 at = 0; at < BigSize; at += 4096)
            m_big[at] = char(at >> 12);
        test::writeFile(m_root + u"roms/big.bin"_qs, m_big);
        // An image of the user's that lies in the card's GAMES folder, which the burn empties:
        // it is moved aside while the burn runs.
        m_own = QByteArray("the user's own image");
        test::writeFile(cardFolder() + u"backing/GAMES/OWN.BIN"_qs, m_own);
        // Burned before: it looks like a card.
        test::writeFile(cardFolder() + u"backing/MENU.VXM"_qs, QByteArray(64, ' '));
        GameTable table;
        table.Games.append(
            test::entry(u"Big"_qs, m_root + u"roms/big.bin"_qs, QString(), u"BIG"_qs, u"F8"_qs));
        table.Games.append(
            test::entry(u"Own"_qs, cardFolder() + u"mnt/GAMES/OWN.BIN"_qs, QString(), u"MINE"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_qs, table).ok());
    }

    void cleanup() { m_work.reset(); }

    // On a terminal, one line rewritten in place: its bytes rise within the one large file
    // while it is copied and again while it is read back, and it is cleared at the end.
    void progressLineOnATerminal()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::LyingCard card(cardFolder(), test::LyingCard::Throttle { SlowRate, SlowRate });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        CliRun run;
        QVERIFY(run.start(burnOf(u"burn"_qs, card), m_root));
        QCOMPARE(run.wait(), 0);
        QCOMPARE(run.standardOutput(), QByteArray("Burn complete.\n"));
        const QList<double> copying = bytesShownWhile(run.terminal, u"Copying \"big.bin\""_qs);
        QVERIFY2(copying.size() >= 4, run.terminal.right(400).constData());
        QVERIFY(std::is_sorted(copying.begin(), copying.end()));
        const QList<double> checking = bytesShownWhile(run.terminal, u"Checking \"BIG.BIN\""_qs);
        QVERIFY2(checking.size() >= 4, run.terminal.right(400).constData());
        QVERIFY(std::is_sorted(checking.begin(), checking.end()));
        QVERIFY(run.terminal.contains(" MB/s, about "));
        // Each phase counts the files it works on from the first.
        QVERIFY2(run.terminal.contains("Writing \"MENU.VXM\" (1 of 4)"), run.terminal.left(400).constData());
        QVERIFY2(!run.terminal.contains("(0 of "), run.terminal.left(400).constData());
        // Nothing but progress lines, the last one cleared.
        QVERIFY(!run.terminal.contains('\n'));
        QVERIFY(run.terminal.endsWith("\r\x1b[K"));
    }

    // Standard error in a file: the burn's messages only, no progress.
    void nothingButMessagesWhenNotATerminal()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::LyingCard card(cardFolder(), test::LyingCard::Throttle { SlowRate, 0 });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        CliRun run;
        QVERIFY(run.start(burnOf(u"burn"_qs, card), m_root, m_root + u"cli.err"_qs));
        QCOMPARE(run.wait(), 0);
        QCOMPARE(run.standardOutput(), QByteArray("Burn complete.\n"));
        QCOMPARE(test::readFile(m_root + u"cli.err"_qs), QByteArray());
    }

    // SIGINT or SIGTERM within the large file ends the command as Cancel does, long before
    // the file could have been copied or read whole; the user's image is back in its place,
    // and the next burn completes.
    void signalCancels_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("message"); // %1: the card
        const QString incomplete = u"The %2 was cancelled: \"%1\" is incomplete."_qs;
        const QString unchecked
            = u"The %1 is complete, but its check was cancelled: the card was not read back to prove it."_qs;
        QTest::newRow("SIGINT, copying")
            << SIGINT << u"burn"_qs << u"Copying \"big.bin\""_qs << incomplete.arg(u"%1"_qs, u"burn"_qs);
        QTest::newRow("SIGINT, checking")
            << SIGINT << u"burn"_qs << u"Checking \"BIG.BIN\""_qs << unchecked.arg(u"burn"_qs);
        QTest::newRow("SIGTERM, update copying")
            << SIGTERM << u"update"_qs << u"Copying \"big.bin\""_qs << incomplete.arg(u"%1"_qs, u"update"_qs);
        QTest::newRow("SIGINT, check") << SIGINT << u"check"_qs << u"Comparing \"BIG.BIN\""_qs
                                       << u"The check was cancelled: the card was not compared."_qs;
    }
    void signalCancels()
    {
        QFETCH(int, signal);
        QFETCH(QString, command);
        QFETCH(QString, during);
        QFETCH(QString, message);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const bool copying = during.startsWith(u"Copying"_qs);
        if (command == u"check") {
            // A card burned before, whose large image differs in its last byte only: the
            // comparison reads all of it.
            QByteArray old = m_big;
            old[old.size() - 1] = '!';
            test::writeFile(cardFolder() + u"backing/GAMES/BIG.BIN"_qs, old);
        }
        test::LyingCard card(
            cardFolder(), test::LyingCard::Throttle { copying ? SlowRate : 0, copying ? 0 : SlowRate });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        CliRun run;
        QVERIFY(run.start(burnOf(command, card), m_root));
        QVERIFY2(run.readUntil([&](const QByteArray &shown) {
            const QList<double> bytes = bytesShownWhile(shown, during);
            return !bytes.isEmpty() && bytes.last() > 0;
        }),
            run.terminal.right(400).constData());
        QCOMPARE(::kill(run.pid(), signal), 0);
        QCOMPARE(run.wait(), 1);
        // The progress line cleared, then the message.
        const QByteArray said = (message.contains(u"%1"_qs) ? message.arg(card.root()) : message).toUtf8();
        QVERIFY2(run.terminal.contains("\r\x1b[K" + said), run.terminal.right(400).constData());
        QVERIFY(run.terminal.endsWith("\r\n"));
        QCOMPARE(run.standardOutput(), QByteArray());

        const test::LyingCard::FileCounts big = card.countsOf(u"GAMES/BIG.BIN"_qs);
        const qint64 moved = copying ? big.bytesWritten : big.bytesRead;
        QVERIFY2(moved > 0 && moved < BigSize / 2, qPrintable(QString::number(moved)));
        if (copying) {
            QVERIFY(
                run.terminal.contains("The files that lay in the emptied folders are back where they were."));
            QVERIFY(!QFileInfo::exists(card.backing() + u"GAMES/BIG.BIN"_qs));
            QCOMPARE(test::readFile(card.backing() + u"GAMES/OWN.BIN"_qs), m_own);
        }
        const bool unchecked = !copying && command != u"check";
        if (unchecked) {
            // Complete but unchecked: everything is in place, and the user's image stays aside
            // too, as no read-back has proven its copy; the next burn puts it back.
            QCOMPARE(test::readFile(card.backing() + u"GAMES/BIG.BIN"_qs), m_big);
            QCOMPARE(test::readFile(card.backing() + u"GAMES/MINE.BIN"_qs), m_own);
            QCOMPARE(test::readFile(card.backing() + u".vexmire-aside/1"_qs), m_own);
            QVERIFY2(run.terminal.contains(" The files that lay in the emptied folders are kept in \""),
                run.terminal.right(400).constData());
        } else {
            QVERIFY(!QFileInfo::exists(card.backing() + u".vexmire-aside"_qs));
        }

        QVERIFY(card.setThrottle({}));
        const test::ProcessResult next
            = test::runCli(m_root + u"program"_qs, { u"burn"_qs, u"games.vxn"_qs, card.root() }, m_root);
        QCOMPARE(QString::fromUtf8(next.err),
            unchecked
                ? u"A burn that stopped part-way had moved 1 file of the card into \"%1.vexmire-aside\": it "
                  u"is back where it was.\n"_qs.arg(card.root())
                : QString());
        QCOMPARE(next.out, QByteArray("Burn complete.\n"));
        QCOMPARE(test::readFile(card.backing() + u"GAMES/BIG.BIN"_qs), m_big);
        QCOMPARE(test::readFile(card.backing() + u"GAMES/MINE.BIN"_qs), m_own);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestProgressCli)
#include "tst_progress_cli.moc"
