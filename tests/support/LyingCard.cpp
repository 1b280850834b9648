// SPDX-License-Identifier: GPL-3.0-or-later
#include "LyingCard.h"

#include "TestRun.h"

#include "CardImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vexmire::test {

namespace {

// Runs a script as a child process that serves a folder through a FUSE mount, tells it which lie
// to play or how slowly to work, and reads back the log of operations it keeps. The constructor
// and the two ways of mounting again end in mount(), which starts the daemon and waits until the
// kernel shows the mount; failures leave their words in m_problem. The log file is the only
// channel back from the daemon: operations() and counts() both parse it afresh on each call.
// Changing the lie or the throttle needs a full unmount first, as both are command line arguments
// of the daemon.
constexpr long FuseMagic = 0x65735546;
constexpr int MountWaitMs = 15000;

QString script()
{
    return QStringLiteral(VEXMIRE_LYING_CARD_SCRIPT);
}

// True only while statfs succeeds, so a mount whose daemon has died counts as absent here;
// isStillMounted() is the one to ask after a daemon may have gone.
bool isFuseMount(const QString &path)
{
    struct statfs info
    {
    };
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0
        && static_cast<long>(info.f_type) == FuseMagic;
}

// A dead daemon leaves its mount answering "not connected" to statfs: still mounted.
bool isStillMounted(const QString &path)
{
    struct statfs info
    {
    };
    if (::statfs(QFile::encodeName(path).constData(), &info) == 0)
        return static_cast<long>(info.f_type) == FuseMagic;
    return errno == ENOTCONN;
}

// Debian's own interpreter first: fusepy is a Debian package, and a PATH may put another
// python3 (pyenv, a virtual environment) first.
QString pythonWithFusepy()
{
    // Probed once per process, as each candidate costs the start of an interpreter. An empty
    // result is kept too, so installing fusepy while the test runs changes nothing.
    static const QString found = [] {
        QStringList candidates { u"/usr/bin/python3"_qs };
        const QString onPath = findTool(u"python3"_qs);
        if (!onPath.isEmpty() && !candidates.contains(onPath))
            candidates.append(onPath);
        for (const QString &python : candidates) {
            if (QFileInfo(python).isExecutable()
                && runProgram(python, { u"-c"_qs, u"import fusepy"_qs }).exitCode == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// Undoes the escapes of one log field: backslash and t give a tab, backslash and n a newline, and
// a backslash before anything else gives that character, so two backslashes give one. A lone
// backslash at the end is kept. Works on bytes and decodes last, as file names are bytes.
QString unescaped(const QByteArray &field)
{
    QByteArray raw;
    raw.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 1 < field.size()) {
            const char next = field.at(++i);
            raw.append(next == 't' ? '\t' : next == 'n' ? '\n' : next);
        } else {
            raw.append(field.at(i));
        }
    }
    return QFile::decodeName(raw);
}

} // namespace

QString LyingCard::missing()
{
    if (!QFileInfo::exists(script()))
        return u"The test file system is not there: "_qs + script();
    if (pythonWithFusepy().isEmpty())
        return u"Not installed: python3 with fusepy (Debian package python3-fusepy)."_qs;
    // Opened for real rather than looked up: the device node can exist and still refuse this user.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return QStringLiteral("FUSE is not available here: cannot open /dev/fuse (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fuse);
    // An ordinary user mounts through the setuid helper of libfuse.
    if (::geteuid() != 0 && findTool(u"fusermount"_qs).isEmpty())
        return u"FUSE cannot be mounted by an ordinary user here: no fusermount (Debian package fuse3)."_qs;
    return QString();
}

LyingCard::LyingCard(const QString &workFolder, Lie lie, const QString &liar)
    : LyingCard(workFolder, lie, liar, Throttle())
{
}

LyingCard::LyingCard(const QString &workFolder, const Throttle &throttle)
    : LyingCard(workFolder, Lie::None, QString(), throttle)
{
}

// The paths are joined without a separator, so workFolder must end in one: "/tmp/x/" gives
// "/tmp/x/backing", but "/tmp/x" would give "/tmp/xbacking".
LyingCard::LyingCard(const QString &workFolder, Lie lie, const QString &liar, const Throttle &throttle)
    : m_backing(workFolder + u"backing"_qs)
    , m_mountPoint(workFolder + u"mnt"_qs)
    , m_log(workFolder + u"operations.log"_qs)
    , m_daemonErrors(workFolder + u"daemon.err"_qs)
    , m_throttle(throttle)
{
    requireMountingTest("The lying card");
    if (!QDir().mkpath(m_backing) || !QDir().mkpath(m_mountPoint)) {
        m_problem = u"Cannot create the folders of the card in "_qs + workFolder;
        return;
    }
    // Append creates the log when it is missing and keeps what an existing one holds.
    QFile log(m_log);
    if (!log.open(QIODevice::Append)) {
        m_problem = u"Cannot create "_qs + m_log;
        return;
    }
    mount(lie, liar);
}

LyingCard::~LyingCard()
{
    unmount();
}

bool LyingCard::mount(Lie lie, const QString &liar)
{
    m_problem = missing();
    if (!m_problem.isEmpty())
        return false;
    m_lie = lie;
    m_liar = liar;
    QStringList arguments { script(), m_backing, m_mountPoint, u"--log"_qs, m_log };
    arguments += throttleArguments();
    // Root's own children use the mount too; an ordinary user's mount is the user's alone.
    if (::geteuid() == 0)
        arguments << u"--allow-other"_qs;
    if (lie == Lie::CorruptWrites)
        arguments << u"--corrupt"_qs << liar;
    else if (lie == Lie::DropWrites)
        arguments << u"--drop"_qs << liar;
    else if (lie == Lie::FailClose)
        arguments << u"--fail-close"_qs << liar;
    else if (lie == Lie::FailFsync)
        arguments << u"--fail-fsync"_qs << liar;

    m_daemon = std::make_unique<QProcess>();
    // Neither stream is a pipe: nobody here reads while the daemon runs, and a full pipe would
    // block it. The error file is what fail() quotes.
    m_daemon->setStandardOutputFile(QProcess::nullDevice());
    m_daemon->setStandardErrorFile(m_daemonErrors, QIODevice::Append);
    m_daemon->start(pythonWithFusepy(), arguments);
    if (!m_daemon->waitForStarted())
        return fail(u"The test file system did not start: "_qs + m_daemon->errorString());
    // waitForFinished() is both the pause between two looks and the check for an early exit: at
    // most 15000 / 50 = 300 rounds, left as soon as the mount shows.
    for (int waited = 0; waited < MountWaitMs && !isFuseMount(m_mountPoint); waited += 50) {
        if (m_daemon->waitForFinished(50))
            return fail(u"The test file system ended before it mounted"_qs);
    }
    m_mounted = isFuseMount(m_mountPoint);
    if (!m_mounted)
        return fail(u"The test file system did not mount in time"_qs);
    return true;
}

bool LyingCard::fail(const QString &what)
{
    QFile errors(m_daemonErrors);
    QString said;
    if (errors.open(QIODevice::ReadOnly))
        said = QString::fromLocal8Bit(errors.readAll()).trimmed();
    // Read before the daemon is killed, and joined as what, mount point, then the daemon's own
    // words if it had any. Returns false so that callers can return the call itself.
    m_problem = what + u" on "_qs + m_mountPoint + (said.isEmpty() ? QString() : u": "_qs + said);
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->kill();
        m_daemon->waitForFinished();
    }
    return false;
}

bool LyingCard::unmount()
{
    // A daemon held by stopAnswering() could neither serve the unmount nor end by itself, so it is
    // woken first.
    answerAgain();
    const QByteArray path = QFile::encodeName(m_mountPoint);
    if (m_mounted) {
        // A daemon that still runs unmounts cleanly; a pulled card's mount is detached.
        const bool alive = m_daemon && m_daemon->state() != QProcess::NotRunning;
        // From gentle to forced: a plain umount for root, then fusermount, then a lazy detach,
        // which succeeds even while files on the mount are open.
        bool gone = false;
        if (alive && ::geteuid() == 0)
            gone = ::umount2(path.constData(), 0) == 0;
        if (!gone && alive)
            gone = runTool(u"fusermount"_qs, { u"-u"_qs, m_mountPoint }).exitCode == 0;
        if (!gone && ::geteuid() == 0)
            ::umount2(path.constData(), MNT_DETACH);
        else if (!gone)
            runTool(u"fusermount"_qs, { u"-u"_qs, u"-z"_qs, m_mountPoint });
        // The kernel is asked rather than the exit codes above, so a mount that stayed makes this
        // return false and a later call tries again.
        m_mounted = isStillMounted(m_mountPoint);
    }
    if (m_daemon && m_daemon->state() != QProcess::NotRunning && !m_daemon->waitForFinished(5000)) {
        m_daemon->kill();
        m_daemon->waitForFinished();
    }
    return !m_mounted;
}

// SIGSTOP freezes the process without ending it: the mount stays, and operations that need the
// daemon wait until answerAgain().
void LyingCard::stopAnswering()
{
    if (m_daemon && m_daemon->state() != QProcess::NotRunning && !m_stopped) {
        ::kill(pid_t(m_daemon->processId()), SIGSTOP);
        m_stopped = true;
    }
}

void LyingCard::answerAgain()
{
    if (m_daemon && m_stopped)
        ::kill(pid_t(m_daemon->processId()), SIGCONT);
    m_stopped = false;
}

// m_mounted stays as it was, since the dead mount is still in place; unmount() then finds no
// living daemon and goes straight to detaching.
void LyingCard::pull()
{
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->kill();
        m_daemon->waitForFinished();
    }
}

// The new daemon gets the same backing folder and log, so files and counts carry over.
bool LyingCard::remount(Lie lie, const QString &liar)
{
    if (!unmount()) {
        m_problem = u"Cannot unmount "_qs + m_mountPoint;
        return false;
    }
    return mount(lie, liar);
}

QStringList LyingCard::throttleArguments() const
{
    QStringList arguments;
    // A rate of zero or less passes no option.
    if (m_throttle.writeBytesPerSecond > 0)
        arguments << u"--write-rate"_qs << QString::number(m_throttle.writeBytesPerSecond);
    if (m_throttle.readBytesPerSecond > 0)
        arguments << u"--read-rate"_qs << QString::number(m_throttle.readBytesPerSecond);
    return arguments;
}

bool LyingCard::setThrottle(const Throttle &throttle)
{
    if (!unmount()) {
        m_problem = u"Cannot unmount "_qs + m_mountPoint;
        return false;
    }
    // Stored only after the unmount worked, so a failure leaves the old throttle in force.
    m_throttle = throttle;
    return mount(m_lie, m_liar);
}

QStringList LyingCard::operations() const
{
    QFile log(m_log);
    QStringList lines;
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        // Reads are counted, not listed: the listing is of what changes the card.
        if (line.isEmpty() || line.startsWith("read\t"))
            continue;
        // Split before unescaping, so an escaped tab inside a name does not break the field.
        QStringList fields;
        for (const QByteArray &field : line.split('\t'))
            fields.append(unescaped(field));
        lines.append(fields.join(u'\t'));
    }
    return lines;
}

QHash<QString, LyingCard::FileCounts> LyingCard::counts() const
{
    QHash<QString, FileCounts> counted;
    QFile log(m_log);
    if (!log.open(QIODevice::ReadOnly))
        return counted;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Also drops the empty piece after the last newline.
        if (fields.size() < 2)
            continue;
        const QByteArray &operation = fields.at(0);
        if (operation == "rename")
            continue;
        // Creates a zeroed entry at the first mention of a name. Two lines of "write", "a.bin" and
        // 4096 give writes 2 and bytesWritten 8192; a missing size adds 0.
        FileCounts &file = counted[unescaped(fields.at(1))];
        if (operation == "create")
            ++file.creates;
        else if (operation == "write") {
            ++file.writes;
            file.bytesWritten += fields.value(2).toLongLong();
        } else if (operation == "flush")
            ++file.flushes;
        else if (operation == "fsync")
            ++file.fsyncs;
        else if (operation == "truncate")
            ++file.truncates;
        else if (operation == "unlink")
            ++file.unlinks;
        else if (operation == "read") {
            ++file.reads;
            file.bytesRead += fields.value(2).toLongLong();
        }
    }
    return counted;
}

// Empties operations() as well, since both read this log.
void LyingCard::resetCounts()
{
    QFile log(m_log);
    // The daemon appends, so its next line lands at the new end.
    if (log.open(QIODevice::ReadWrite))
        log.resize(0);
}

} // namespace vexmire::test
