// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/BurnLock.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardWalk.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

// Keeps two burns off one destination with a non-blocking flock, first on the folder itself, then
// on a lock file in the aside folder if the error means that folders cannot be locked. The lock
// lives as long as the open descriptor, which moves hand from object to object and release()
// closes. Where the lock file cannot be locked either, take() still succeeds, with no lock held.
bool locksUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOLCK || error == EINVAL || error == ENOSYS
        || error == EBADF;
}

Status anotherBurn(const QString &destination)
{
    return Status::failure(QStringLiteral("Another burn is writing to %1.").arg(escapeControls(destination)));
}

} // namespace

Expected<BurnLock> BurnLock::take(const QString &destination)
{
    const QString folder = withTrailingSeparator(destination);
    BurnLock lock;
    lock.m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.m_fd < 0)
        return Status::failure(couldNot(QStringLiteral("burn to"), folder, systemReason(errno)));
    // The lock belongs to this open of the folder, so a second take() in the same process is
    // refused too.
    if (::flock(lock.m_fd, LOCK_EX | LOCK_NB) == 0)
        return lock;
    // Kept before release(), whose system calls may overwrite errno.
    const int error = errno;
    lock.release();
    if (error == EWOULDBLOCK)
        return anotherBurn(folder);
    // Only errors that mean "no locks here" lead on to the lock file; others, such as EIO, end the
    // attempt.
    if (!locksUnsupported(error))
        return Status::failure(couldNot(QStringLiteral("lock"), folder, systemReason(error)));

    const QString aside = folder + CardAside::folderName();
    if (::mkdir(QFile::encodeName(aside).constData(), 0777) != 0 && errno != EEXIST)
        return Status::failure(couldNot(QStringLiteral("create the folder"), aside, systemReason(errno)));
    // A link at the folder's name (a card is outside input) must not take the lock file
    // elsewhere.
    const CardFd card = openCardDestination(folder);
    const CardFd asideFolder
        = card.valid() ? openCardFolderAt(card.get(), QFile::encodeName(CardAside::folderName())) : CardFd();
    if (!asideFolder.valid())
        return Status::failure(couldNot(QStringLiteral("burn to"), folder,
            QStringLiteral("\"%1\" is not a folder, and the burn keeps its own folder of that name")
                .arg(escapeControls(aside))));
    lock.m_lockFile = aside + QStringLiteral("/lock");
    // Without O_EXCL, a lock file left by a stopped burn is opened again; its old lock ended with
    // that process.
    lock.m_fd
        = ::openat(asideFolder.get(), "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (lock.m_fd < 0) {
        const int openError = errno;
        // With the path cleared, the destructor does not delete a file this burn never opened.
        lock.m_lockFile.clear();
        return Status::failure(
            couldNot(QStringLiteral("create"), aside + QStringLiteral("/lock"), systemReason(openError)));
    }
    if (::flock(lock.m_fd, LOCK_EX | LOCK_NB) == 0)
        return lock;
    const int fileError = errno;
    if (fileError == EWOULDBLOCK) {
        lock.m_lockFile.clear(); // the other burn's
        return anotherBurn(folder);
    }
    // A file system with no locks at all: nothing more can be done than burn unlocked.
    if (locksUnsupported(fileError))
        return lock;
    return Status::failure(couldNot(QStringLiteral("lock"), lock.m_lockFile, systemReason(fileError)));
}

BurnLock::BurnLock(BurnLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_lockFile(std::exchange(other.m_lockFile, QString()))
{ }

BurnLock &BurnLock::operator=(BurnLock &&other) noexcept
{
    if (this != &other) {
        // Gives up the lock held so far, whose descriptor would otherwise stay open and locked.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_lockFile = std::exchange(other.m_lockFile, QString());
    }
    return *this;
}

BurnLock::~BurnLock()
{
    release();
}

void BurnLock::release()
{
    // The path is empty when the folder itself is locked. The rmdir fails on a folder that still
    // holds files, so a list or moved files stay.
    if (!m_lockFile.isEmpty()) {
        // Removed while still held, so that no other burn locks a file about to vanish.
        ::unlink(QFile::encodeName(m_lockFile).constData());
        ::rmdir(QFile::encodeName(FolderOf(m_lockFile)).constData());
        m_lockFile.clear();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a repeated release() do nothing.
    m_fd = -1;
}

} // namespace vexmire
