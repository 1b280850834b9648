// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace vexmire {

// A descriptor of a folder or file on the card, closed at the end of its scope. What a card
// names (its aside list, its record) is outside input: each step below the destination is
// taken with openat() and O_NOFOLLOW, so that no link on the card leads a write elsewhere.
class CardFd
{
public:
    CardFd() = default;
    explicit CardFd(int fd)
        : m_fd(fd)
    { }
    ~CardFd() { reset(); }
    CardFd(const CardFd &) = delete;
    CardFd &operator=(const CardFd &) = delete;
    CardFd(CardFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    CardFd &operator=(CardFd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset();
    // Hands the descriptor over (to a close whose result counts).
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// The destination itself, as a folder: the user chose its path, links and all.
CardFd openCardDestination(const QString &destination);

// A folder directly in `parent`, never through a link; errno tells why on failure.
CardFd openCardFolderAt(int parent, const QByteArray &name);

// A regular file directly in `parent` opened for reading, never through a link and never
// blocking on a pipe; fails (errno EINVAL) for anything but a regular file.
CardFd openCardFileAt(int parent, const QByteArray &name);

// The bytes of an open file up to `limit` and one more, so that the caller sees one that is
// larger; nothing when a read fails.
std::optional<QByteArray> readCardFdUpTo(int fd, qsizetype limit);

// Writes every byte, or returns why not (an errno); a write() that takes nothing is a
// failure too, not a reason to try again for ever.
int writeAllToFd(int fd, const char *data, qsizetype size);

// fsync of a descriptor, where the driver has one: some have none, and their close has
// written the bytes. 0 or the errno.
int syncCardFd(int fd);

} // namespace vexmire
