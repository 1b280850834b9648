// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UDisksSession.h"

#include "support/CardImage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vexmire::test {

namespace {

const QString UdevFolder = u"/run/udev"_qs;
// What udevd and udisksd keep and make (databases, links to the devices, the record of
// their mounts, the mount points), each a tmpfs of the test's own: a service of another
// test's sees none of it and so cannot take the test's mounts for stale ones and clean them
// up, and nothing is left behind.
const QStringList PrivateFolders
    = { UdevFolder, u"/dev/disk"_qs, u"/run/udisks2"_qs, u"/var/lib/udisks2"_qs, u"/media"_qs };

struct Daemon
{
    QString program;
    QString package;
};

// Where Debian puts the daemons: none of them is on PATH.
const QList<Daemon> &daemons()
{
    static const QList<Daemon> list = {
        { u"/usr/bin/dbus-daemon"_qs, u"dbus-daemon"_qs },
        { u"/lib/systemd/systemd-udevd"_qs, u"udev"_qs },
        { u"/usr/lib/polkit-1/polkitd"_qs, u"polkitd"_qs },
        { u"/usr/libexec/udisks2/udisksd"_qs, u"udisks2"_qs },
    };
    return list;
}

// The system bus's own configuration, at an address of the test's, with nothing started by
// activation (that would reach for the machine's own services), and run as root: a change of
// user would cancel its death signal.
QByteArray busConfiguration(const QString &socket)
{
    QFile system(u"/usr/share/dbus-1/system.conf"_qs);
    if (!system.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(system.readAll());
    text.replace(QRegularExpression(u"<listen>[^<]*</listen>"_qs), u"<listen>unix:path=%1</listen>"_qs.arg(socket));
    text.remove(QRegularExpression(u"<pidfile>[^<]*</pidfile>"_qs));
    text.remove(QRegularExpression(u"<user>[^<]*</user>"_qs));
    text.remove(u"<standard_system_servicedirs/>"_qs);
    text.remove(QRegularExpression(u"<include[^>]*>/etc/dbus-1/system.conf</include>"_qs));
    text.replace(u"<includedir>system.d</includedir>"_qs,
        u"<includedir>/usr/share/dbus-1/system.d</includedir>"_qs);
    return text.toUtf8();
}

bool waitFor(const std::function<bool()> &ready, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString failure(const QString &what, const ProcessResult &result)
{
    return u"%1 failed (exit %2): %3"_qs.arg(what).arg(result.exitCode).arg(
        QString::fromUtf8(result.err + result.out).trimmed());
}

// A descriptor of the loop device, which the kernel detaches once nothing has it open: once
// the test and its mount namespace are gone, however the test ends. -1 (and errno) when not.
int holdUntilDetached(const QString &device)
{
    const int held = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_CLOEXEC);
    if (held < 0)
        return -1;
    loop_info64 status {};
    if (::ioctl(held, LOOP_GET_STATUS64, &status) == 0) {
        status.lo_flags |= LO_FLAGS_AUTOCLEAR;
        if (::ioctl(held, LOOP_SET_STATUS64, &status) == 0)
            return held;
    }
    const int reason = errno;
    ::close(held);
    errno = reason;
    return -1;
}

} // namespace

QString UDisksSession::missing()
{
    if (::geteuid() != 0)
        return u"A UDisks2 service of the test's own needs root."_qs;
    for (const Daemon &daemon : daemons()) {
        if (!QFileInfo(daemon.program).isExecutable())
            return u"%1 is missing (Debian package %2)."_qs.arg(daemon.program, daemon.package);
    }
    const QList<QPair<QString, QString>> tools = { { u"udisksctl"_qs, u"udisks2"_qs },
        { u"udevadm"_qs, u"udev"_qs }, { u"mkfs.ext4"_qs, u"e2fsprogs"_qs }, { u"losetup"_qs, u"mount"_qs },
        { u"findmnt"_qs, u"util-linux"_qs }, { u"lsblk"_qs, u"util-linux"_qs } };
    return missingForCards(tools, true);
}

QString UDisksSession::labelOfThisRun(const QString &base)
{
    return base.left(10) + u"-"_qs + QString::number(::getpid() % 100000);
}

UDisksSession::UDisksSession() = default;

UDisksSession::~UDisksSession()
{
    stop();
}

QString UDisksSession::busAddress() const
{
    return u"unix:path="_qs + m_folder.filePath(u"bus"_qs);
}

QString UDisksSession::startDaemon(const QString &program, const QStringList &arguments)
{
    auto process = std::make_shared<QProcess>();
    const QString log = m_folder.filePath(QFileInfo(program).fileName() + u".log"_qs);
    process->setStandardOutputFile(log);
    process->setStandardErrorFile(log, QIODevice::Append);
    // Ended with the test however it ends: a daemon left running would hold the test's
    // mounts and loop devices.
    const pid_t test = ::getpid();
    process->setChildProcessModifier([test] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
            ::_exit(127);
    });
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return u"Could not start %1: %2"_qs.arg(program, process->errorString());
    m_daemons.append(process);
    return {};
}

QString UDisksSession::start()
{
    requireMountingTest("UDisksSession");
    if (!m_folder.isValid())
        return u"No temporary folder."_qs;
    // udevd passes what its rules made of a device to every listener on the network
    // namespace's netlink group, udisksd takes it from any udevd there: another test's
    // udevd, without this test's rule, would make its cards system devices again.
    if (::unshare(CLONE_NEWNET) != 0)
        return u"No network namespace of the test's own: %1"_qs.arg(QString::fromLocal8Bit(strerror(errno)));
    // The images too, so that a test that is killed leaves none behind.
    for (const QString &folder : PrivateFolders + QStringList { m_folder.path() }) {
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
            return u"Could not mount a tmpfs on %1: %2"_qs.arg(folder, QString::fromLocal8Bit(strerror(errno)));
        m_tmpfsFolders.prepend(folder);
    }
    // The udev rules of the test's own, so that its rule reaches only its loop devices and
    // nothing of the machine's udev changes.
    writeFile(UdevFolder + u"/rules.d/90-vexmire-test.rules"_qs,
        "SUBSYSTEM==\"block\", KERNEL==\"loop*\", ATTR{loop/backing_file}==\"" + QFile::encodeName(m_folder.path())
            + "/*\", ENV{UDISKS_SYSTEM}=\"0\"\n");

    const QString socket = m_folder.filePath(u"bus"_qs);
    writeFile(m_folder.filePath(u"system.conf"_qs), busConfiguration(socket));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress().toUtf8());
    if (QString problem = startDaemon(daemons().at(0).program,
            { u"--config-file"_qs, m_folder.filePath(u"system.conf"_qs), u"--nofork"_qs, u"--nopidfile"_qs });
        !problem.isEmpty())
        return problem;
    if (!waitFor([&] { return QFileInfo::exists(socket); }, 10000))
        return u"The test's system bus did not start."_qs;
    if (QString problem = startDaemon(daemons().at(1).program, {}); !problem.isEmpty())
        return problem;
    if (!waitFor([] { return QFileInfo::exists(UdevFolder + u"/control"_qs); }, 10000))
        return u"systemd-udevd did not start."_qs;
    for (const Daemon &daemon : daemons().mid(2)) {
        if (QString problem = startDaemon(daemon.program, {}); !problem.isEmpty())
            return problem;
    }
    if (!waitFor([&] { return udisksctl({ u"status"_qs }).exitCode == 0; }, 20000))
        return u"udisksd does not answer on the test's bus."_qs;
    return {};
}

ProcessResult UDisksSession::udisksctl(const QStringList &arguments) const
{
    return runTool(u"udisksctl"_qs, arguments);
}

QString UDisksSession::addCard(const QString &label, int megabytes, QString &problem)
{
    const QString image = m_folder.filePath(label + u".img"_qs);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) * 1024 * 1024)) {
        problem = u"Could not make %1."_qs.arg(image);
        return {};
    }
    file.close();
    if (const auto made = runTool(u"mkfs.ext4"_qs, { u"-q"_qs, u"-L"_qs, label, image }); made.exitCode != 0) {
        problem = failure(u"mkfs.ext4"_qs, made);
        return {};
    }
    const auto attached = runTool(u"losetup"_qs, { u"-f"_qs, u"--show"_qs, image });
    const QString device = QString::fromUtf8(attached.out).trimmed();
    if (attached.exitCode != 0 || device.isEmpty()) {
        problem = failure(u"losetup"_qs, attached);
        return {};
    }
    const int held = holdUntilDetached(device);
    if (held < 0) {
        problem = u"Could not have %1 detached after the test: %2"_qs.arg(device, QString::fromLocal8Bit(strerror(errno)));
        runTool(u"losetup"_qs, { u"-d"_qs, device });
        return {};
    }
    m_loopDevices.append({ device, held });
    // Not --settle: it would wait for ever, holding the test's mounts, once udevd is gone with
    // a test that was killed. UDisks2 learns of the file system from udev's event.
    runTool(u"udevadm"_qs, { u"trigger"_qs, u"--action=change"_qs, device });
    const bool known = waitFor(
        [&] {
            const auto info = udisksctl({ u"info"_qs, u"-b"_qs, device });
            const QString text = QString::fromUtf8(info.out);
            return info.exitCode == 0
                && text.contains(QRegularExpression(u"IdLabel: +%1\\n"_qs.arg(QRegularExpression::escape(label))))
                && text.contains(QRegularExpression(u"HintSystem: +false\\n"_qs));
        },
        20000);
    if (!known) {
        problem = u"UDisks2 does not see %1 as a non-system ext4 file system labelled %2: %3"_qs.arg(device, label,
            QString::fromUtf8(udisksctl({ u"info"_qs, u"-b"_qs, device }).out));
        return {};
    }
    problem = mount(device);
    return problem.isEmpty() ? device : QString();
}

QString UDisksSession::mount(const QString &device)
{
    const auto mounted = udisksctl({ u"mount"_qs, u"-b"_qs, device, u"--no-user-interaction"_qs });
    if (mounted.exitCode != 0)
        return failure(u"udisksctl mount"_qs, mounted);
    return {};
}

QString UDisksSession::mountPointOf(const QString &device) const
{
    const auto found = runTool(u"findmnt"_qs, { u"-n"_qs, u"-o"_qs, u"TARGET"_qs, u"--source"_qs, device });
    const QString target = QString::fromUtf8(found.out).section(u'\n', 0, 0).trimmed();
    return found.exitCode == 0 && !target.isEmpty() ? folder(target) : QString();
}

void UDisksSession::stop()
{
    for (const auto &[device, held] : std::as_const(m_loopDevices)) {
        for (QString target = mountPointOf(device); !target.isEmpty(); target = mountPointOf(device)) {
            if (runTool(u"umount"_qs, { target }).exitCode != 0)
                break;
        }
        // Its last close detaches it; a detach by name could reach another test's device that
        // was given the number meanwhile.
        ::close(held);
    }
    m_loopDevices.clear();
    for (auto daemon = m_daemons.rbegin(); daemon != m_daemons.rend(); ++daemon) {
        (*daemon)->terminate();
        if (!(*daemon)->waitForFinished(5000)) {
            (*daemon)->kill();
            (*daemon)->waitForFinished(5000);
        }
    }
    m_daemons.clear();
    for (const QString &folder : std::as_const(m_tmpfsFolders))
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    m_tmpfsFolders.clear();
}

} // namespace vexmire::test
