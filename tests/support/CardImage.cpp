// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardImage.h"

#include "TestRun.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vexmire::test {

namespace {

// Formats card file systems inside image files and mounts them through user-space FUSE drivers.
// Construction creates the image, formats it, attaches it to a loop device if it is exFAT, and
// then mounts it; the first step that fails leaves its text in m_problem and the card unmounted.
// An exit status alone is not trusted for mounting: the mount point is also asked for its file
// system type. Destruction undoes the steps in reverse, the mount before the loop device.
constexpr long FuseMagic = 0x65735546;

// On a plain folder statfs() describes the file system the folder lies on, so the work folder must
// not itself be on FUSE. A failed call counts as not mounted.
bool isFuseMount(const QString &path)
{
    struct statfs info
    {
    };
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0
        && static_cast<long>(info.f_type) == FuseMagic;
}

QString describe(const ProcessResult &result)
{
    // Both texts go in through one arg() call, so a "%3" inside the error output is not taken for
    // a placeholder. Exit 1 with "no such device" on stderr gives "exit 1: no such device".
    return QStringLiteral("exit %1: %2%3")
        .arg(result.exitCode)
        .arg(QString::fromLocal8Bit(result.err).trimmed(), QString::fromLocal8Bit(result.out).trimmed());
}

} // namespace

QString findTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    // PATH wins; the fixed folders are searched only when it has no match.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, { u"/usr/sbin"_qs, u"/sbin"_qs, u"/usr/bin"_qs, u"/bin"_qs });
    return found;
}

QString missingForCards(const QList<QPair<QString, QString>> &tools, bool needsLoopDevice)
{
    QStringList missing;
    // All missing tools are collected first, so one message names everything there is to install.
    for (const auto &[tool, package] : tools) {
        if (findTool(tool).isEmpty())
            missing.append(QStringLiteral("%1 (Debian package %2)").arg(tool, package));
    }
    if (!missing.isEmpty())
        return u"Not installed: "_qs + missing.join(u", "_qs) + u'.';
    // The device is opened rather than looked up, because the node can exist while opening it is
    // refused.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return QStringLiteral("FUSE is not available here: cannot open /dev/fuse (%1).")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    ::close(fuse);
    if (needsLoopDevice) {
        if (::geteuid() != 0)
            return u"A loop device needs root."_qs;
        // Without a file name, losetup --find only prints the first unused device and attaches
        // nothing.
        const ProcessResult probe = runTool(u"losetup"_qs, { u"--find"_qs });
        if (probe.exitCode != 0)
            return u"No free loop device: "_qs + describe(probe);
    }
    return QString();
}

QString MountedCard::missingFor(Kind kind, const QList<QPair<QString, QString>> &alsoNeeded)
{
    QList<QPair<QString, QString>> tools;
    if (kind == Kind::Fat32Fusefat)
        tools = { { u"mkfs.fat"_qs, u"dosfstools"_qs }, { u"fusefat"_qs, u"fusefat"_qs } };
    else
        tools = { { u"mkfs.exfat"_qs, u"exfatprogs"_qs }, { u"mount.exfat-fuse"_qs, u"exfat-fuse"_qs },
                  { u"losetup"_qs, u"mount"_qs } };
    tools += alsoNeeded;
    // Needed to take the card down again: unmount() tries it first.
    tools.append({ u"fusermount3"_qs, u"fuse3"_qs });
    return missingForCards(tools, kind == Kind::ExfatFuseOnLoop);
}

ProcessResult runTool(const QString &name, const QStringList &arguments)
{
    const QString program = findTool(name);
    if (program.isEmpty())
        return ProcessResult();
    return runProgram(program, arguments);
}

MountedCard::MountedCard(Kind kind, const QString &workFolder, qint64 sizeInBytes)
    : m_kind(kind)
    , m_image(workFolder + u"card.img"_qs)
    , m_mountPoint(workFolder + u"mnt"_qs)
{
    // Comes before any file is made, so a test that may not mount leaves nothing behind.
    requireMountingTest("A FUSE card");
    QDir().mkpath(m_mountPoint);
    QFile image(m_image);
    // Resizing sets the length of the image without writing data; mkfs then finds a volume of that
    // size.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(sizeInBytes)) {
        m_problem = u"Cannot create the image "_qs + m_image;
        return;
    }
    image.close();

    if (kind == Kind::Fat32Fusefat) {
        if (ProcessResult made
            = runTool(u"mkfs.fat"_qs, { u"-F"_qs, u"32"_qs, u"-n"_qs, u"VEXCARD"_qs, m_image });
            made.exitCode != 0)
            fail(u"mkfs.fat"_qs, made);
        else
            mountDriver(Access::ReadWrite);
    } else {
        ProcessResult attached;
        if (ProcessResult made = runTool(u"mkfs.exfat"_qs, { m_image }); made.exitCode != 0)
            fail(u"mkfs.exfat"_qs, made);
        else if (attached = runTool(u"losetup"_qs, { u"--find"_qs, u"--show"_qs, m_image });
                 attached.exitCode != 0)
            fail(u"losetup"_qs, attached);
        else {
            // losetup --show prints the device name and a line break. Once the name is stored, the
            // destructor detaches the device, even if mounting fails next.
            m_loopDevice = QString::fromLocal8Bit(attached.out).trimmed();
            mountDriver(Access::ReadWrite);
        }
    }
}

bool MountedCard::mountDriver(Access access)
{
    const bool readOnly = access == Access::ReadOnly;
    if (m_kind == Kind::Fat32Fusefat) {
        if (ProcessResult mounted
            = runTool(u"fusefat"_qs, { u"-o"_qs, readOnly ? u"ro"_qs : u"rw+"_qs, m_image, m_mountPoint });
            mounted.exitCode != 0)
            return fail(u"fusefat"_qs, mounted);
    } else if (ProcessResult mounted = runTool(u"mount.exfat-fuse"_qs,
                   { u"-o"_qs, readOnly ? u"ro,noatime"_qs : u"noatime"_qs, m_loopDevice, m_mountPoint });
               mounted.exitCode != 0) {
        // m_mounted is already false here: both callers come with nothing mounted.
        return fail(u"mount.exfat-fuse"_qs, mounted);
    }
    // The drivers return once mounted, but give the kernel a moment all the same.
    for (int i = 0; i < 50 && !isFuseMount(m_mountPoint); ++i)
        QThread::msleep(100);
    // The wait ends after about 5 seconds at most (50 times 100 ms), so the result has to be asked
    // for once more.
    m_mounted = isFuseMount(m_mountPoint);
    if (!m_mounted)
        m_problem = u"The driver returned, but nothing is mounted on "_qs + m_mountPoint;
    return m_mounted;
}

bool MountedCard::remount(Access access)
{
    // A driver still at work on the image must be gone before a second one opens it.
    if (!unmount()) {
        m_problem = u"Cannot unmount "_qs + m_mountPoint;
        return false;
    }
    m_problem.clear();
    return mountDriver(access);
}

MountedCard::~MountedCard()
{
    unmount();
    if (!m_loopDevice.isEmpty())
        runTool(u"losetup"_qs, { u"--detach"_qs, m_loopDevice });
}

bool MountedCard::unmount()
{
    if (!m_mounted)
        return true;
    // A tool counts as successful only if it exits with 0 and the mount is really gone; otherwise
    // the next one is tried.
    for (const QString &tool : { u"fusermount3"_qs, u"fusermount"_qs }) {
        if (runTool(tool, { u"-u"_qs, m_mountPoint }).exitCode == 0 && !isFuseMount(m_mountPoint)) {
            m_mounted = false;
            return true;
        }
    }
    if (runTool(u"umount"_qs, { m_mountPoint }).exitCode == 0 && !isFuseMount(m_mountPoint)) {
        m_mounted = false;
        return true;
    }
    // Never leave a mount behind a removed folder.
    runTool(u"umount"_qs, { u"-l"_qs, m_mountPoint });
    // A lazy unmount takes the mount out of the folder tree at once, even while files on it are
    // open.
    m_mounted = isFuseMount(m_mountPoint);
    return !m_mounted;
}

// Returns false so that a caller can record the problem and return in one statement.
bool MountedCard::fail(const QString &what, const ProcessResult &result)
{
    m_problem = what + u" failed, "_qs + describe(result);
    return false;
}

} // namespace vexmire::test
