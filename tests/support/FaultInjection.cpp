// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultInjection.h"

#include "TestRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vexmire::test {

namespace {

// Makes file operations fail for real, through mounts and through changed user ids. The mounting
// classes share one pattern: the constructor asks mountProblem(), which moves the process into a
// private mount namespace the first time, then mounts, and the destructor detaches only what was
// mounted. The unprivileged helpers need no mount and switch the user for the current thread or
// for a child process. Failures are kept as text instead of thrown; since that text comes from
// errno, it must be built before another system call changes it.
QString reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

struct NamespaceState
{
    bool tried = false;
    QString problem;
};

NamespaceState &namespaceState()
{
    // One state for the whole process, shared by every mounting helper.
    static NamespaceState state;
    return state;
}

} // namespace

QString enterPrivateMountNamespace()
{
    NamespaceState &state = namespaceState();
    // The first outcome, success or failure, is final. Another unshare() would put later mounts
    // into yet another namespace.
    if (state.tried)
        return state.problem;
    state.tried = true;
    // The order matters. Making "/" private before unshare() would change the mounts of the whole
    // system; leaving it out afterwards would let mounts spread back wherever the system shares
    // them between namespaces.
    if (::geteuid() != 0) {
        state.problem = QStringLiteral("Mounting volumes for the test needs root.");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        state.problem
            = QStringLiteral("No mount namespace of its own for the test: unshare: %1.").arg(reason());
    } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        state.problem = QStringLiteral("Cannot make the test's mounts private: %1.").arg(reason());
    }
    return state.problem;
}

QString mountProblem()
{
    requireMountingTest("A test volume");
    return enterPrivateMountNamespace();
}

ScratchVolume::ScratchVolume(const QString &mountPoint, qint64 sizeInBytes)
    : m_mountPoint(mountPoint.endsWith(u'/') ? mountPoint.chopped(1) : mountPoint)
{
    m_problem = mountProblem();
    if (!m_problem.isEmpty())
        return;
    if (!QDir().mkpath(m_mountPoint)) {
        m_problem = QStringLiteral("Cannot create the mount point %1.").arg(m_mountPoint);
        return;
    }
    // For 1 << 20 bytes this gives "size=1048576,mode=0755": other users can enter the volume but
    // not write to its root.
    const QByteArray options = "size=" + QByteArray::number(sizeInBytes) + ",mode=0755";
    if (::mount("vexmire-test", nativePath(m_mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_problem = QStringLiteral("Cannot mount a tmpfs on %1: %2.").arg(m_mountPoint, reason());
        return;
    }
    m_mounted = true;
}

ScratchVolume::~ScratchVolume()
{
    // Detaching works even while a file on the volume is open, where a plain unmount would report
    // it busy.
    if (m_mounted)
        ::umount2(nativePath(m_mountPoint).constData(), MNT_DETACH);
}

bool ScratchVolume::setReadOnly(bool readOnly)
{
    // A remount replaces the flags, so those of the first mount are repeated or they would be
    // lost.
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV;
    if (readOnly)
        flags |= MS_RDONLY;
    // False also when nothing is mounted. The kernel refuses to go read-only while a file on the
    // volume is open for writing.
    return m_mounted && ::mount(nullptr, nativePath(m_mountPoint).constData(), nullptr, flags, nullptr) == 0;
}

qint64 ScratchVolume::fill(const QString &fillerName)
{
    QFile filler(root() + fillerName);
    // Appending lets a later call go on where an earlier filler stopped.
    if (filler.open(QIODevice::Append)) {
        const QByteArray block(4096, 'f');
        // QFile buffers, so a write can succeed on a full volume; the flush after each block
        // brings the error out and ends the loop.
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
    }
    return bytesFree();
}

qint64 ScratchVolume::bytesFree() const
{
    struct statvfs info
    {
    };
    if (::statvfs(nativePath(m_mountPoint).constData(), &info) != 0)
        return -1;
    // Blocks open to ordinary users times the block unit: 256 blocks of 4096 bytes are 1048576. A
    // failed query gives -1 instead.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

ReadOnlyBind::ReadOnlyBind(const QString &path)
    : m_path(path.endsWith(u'/') ? path.chopped(1) : path)
{
    m_problem = mountProblem();
    if (!m_problem.isEmpty())
        return;
    const QByteArray native = nativePath(m_path);
    // Two steps are needed, because Linux ignores the read-only flag on the call that creates a
    // bind mount.
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_problem = QStringLiteral("Cannot bind %1 onto itself: %2.").arg(m_path, reason());
        return;
    }
    // Set before the remount, so the destructor removes the bind even if that fails. isMounted()
    // is then true with a problem set, so callers must look at problem() too.
    m_mounted = true;
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        m_problem = QStringLiteral("Cannot make the bind mount of %1 read-only: %2.").arg(m_path, reason());
}

ReadOnlyBind::~ReadOnlyBind()
{
    if (m_mounted)
        ::umount2(nativePath(m_path).constData(), MNT_DETACH);
}

FolderBind::FolderBind(const QString &folder, const QString &mountPoint)
    : m_mountPoint(mountPoint.endsWith(u'/') ? mountPoint.chopped(1) : mountPoint)
{
    m_problem = mountProblem();
    if (!m_problem.isEmpty())
        return;
    if (!QDir().mkpath(m_mountPoint)) {
        m_problem = QStringLiteral("Cannot create %1.").arg(m_mountPoint);
        return;
    }
    // Without MS_REC, volumes mounted below the folder do not appear at the new place.
    if (::mount(
            nativePath(folder).constData(), nativePath(m_mountPoint).constData(), nullptr, MS_BIND, nullptr)
        != 0) {
        m_problem = QStringLiteral("Cannot bind %1 at %2: %3.").arg(folder, m_mountPoint, reason());
        return;
    }
    m_mounted = true;
}

FolderBind::~FolderBind()
{
    if (m_mounted)
        ::umount2(nativePath(m_mountPoint).constData(), MNT_DETACH);
}

UnprivilegedFiles::UnprivilegedFiles()
{
    if (::geteuid() != 0)
        return;
    ::setfsgid(UnprivilegedId);
    ::setfsuid(UnprivilegedId);
    // Both calls return the previous value; asking again tells whether the change took.
    if (int(::setfsuid(UnprivilegedId)) != int(UnprivilegedId)
        || int(::setfsgid(UnprivilegedId)) != int(UnprivilegedId)) {
        // One of the two ids may have changed, so both are put back.
        m_problem = QStringLiteral("Cannot check file access as the user nobody (setfsuid refused).");
        ::setfsuid(0);
        ::setfsgid(0);
        return;
    }
    m_switched = true;
}

// The ids belong to the thread, so the object must be destroyed in the thread that made it. The
// effective user is still root, which permits the way back.
UnprivilegedFiles::~UnprivilegedFiles()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

QString unprivilegedProblem()
{
    if (::geteuid() != 0)
        return QString();
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("Not installed: setpriv (Debian package util-linux).");
    return QString();
}

ProcessResult runUnprivileged(
    const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (::geteuid() != 0)
        return runProgram(program, arguments, workingFolder);
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return ProcessResult();
    const QString id = QString::number(UnprivilegedId);
    // Root's supplementary groups are dropped too, as they could still grant access. The program
    // follows setpriv's own options, and its arguments come last.
    return runProgram(setpriv,
        QStringList { u"--reuid="_qs + id, u"--regid="_qs + id, u"--clear-groups"_qs, program } + arguments,
        workingFolder);
}

void openToEveryone(const QString &path)
{
    const auto open = [](const QString &entry) {
        const QFileInfo info(entry);
        // Changing permissions follows links and would alter a target that may lie outside the
        // folder.
        if (info.isSymLink())
            return;
        // The owner's write bit is kept as it is: a folder the test made read-only must stay
        // so for a test that runs as its owner.
        QFileDevice::Permissions permissions = (info.permissions() & QFileDevice::WriteOwner)
            | QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // On a folder the execute bit permits entering it. A folder with mode 0500 becomes 0555, a
        // file with 0600 becomes 0644.
        if (info.isDir())
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(entry, permissions);
    };
    // The iterator yields only what lies below the path, so the path itself is opened first, which
    // also lets its owner list it.
    open(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        open(it.next());
}

} // namespace vexmire::test
