// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardWalk.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

// Opens a card's folders and files by descriptor, then reads, writes and flushes through it. The
// destination's descriptor serves as parent for the openat() steps below it. Failed opens give an
// invalid CardFd with the reason in errno.
void CardFd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps the destructor from closing a number the system may have reused.
    m_fd = -1;
}

CardFd openCardDestination(const QString &destination)
{
    return CardFd(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

CardFd openCardFolderAt(int parent, const QByteArray &name)
{
    // O_NOFOLLOW guards only the last path component, so the name must hold no slash.
    return CardFd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<QByteArray> readCardFdUpTo(int fd, qsizetype limit)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        // With a limit of 10, a 50-byte file yields 11 bytes, which tells it from one of exactly
        // 10.
        const size_t wanted = size_t(std::min<qsizetype>(qsizetype(sizeof buffer), limit + 1 - bytes.size()));
        const ssize_t n = ::read(fd, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

CardFd openCardFileAt(int parent, const QByteArray &name)
{
    CardFd file(
        ::openat(parent, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info = {};
    if (file.valid() && (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        file.reset();
        // Set after reset(), whose close() could overwrite errno.
        errno = EINVAL;
    }
    return file;
}

int writeAllToFd(int fd, const char *data, qsizetype size)
{
    for (qsizetype sent = 0; sent < size;) {
        const ssize_t n = ::write(fd, data + sent, size_t(size - sent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        // A write may take only part, so the next starts after it.
        sent += n;
    }
    return 0;
}

int syncCardFd(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    return 0;
}

} // namespace vexmire
