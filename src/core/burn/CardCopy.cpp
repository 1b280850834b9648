#include "CardCopy.h"

#include "core/common/FileMessages.h"

#include <QFile>

#include <cerrno>

#ifndef Q_OS_UNIX
#error "Writing onto cards is implemented for POSIX systems only."
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace vexmire {

namespace {

constexpr qsizetype BufferSize = 1 << 20;

Status readFailure(const QString &path, const QString &reason)
{
    return Status::failure(couldNot(QStringLiteral("read"), path, reason));
}

Status writeFailure(const QString &path, const QString &reason)
{
    return Status::failure(couldNot(QStringLiteral("write"), path, reason));
}

// Closes a descriptor at the end of a scope unless it was closed (and checked) before.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // The close's own result: some drivers report a failed write only here.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool isFuse(const QString &folder)
{
#ifdef Q_OS_LINUX
    constexpr long FuseMagic = 0x65735546;
    struct statfs info = {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return static_cast<long>(info.f_type) == FuseMagic;
#else
    Q_UNUSED(folder);
    // Without a way to tell, the FUSE way: it adds a file sync and a system-wide sync.
    return true;
#endif
}

// fsync where the file system supports it; some drivers answer that they have nothing to do.
int syncDescriptor(int fd)
{
    if (::fsync(fd) == 0)
        return 0;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EROFS)
        return 0;
    return error;
}

bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP
        || error == EBADF || error == ETXTBSY || error == EPERM;
}

} // namespace

Expected<FileIdentity> inspectSource(const QString &path)
{
    // Looked at, not opened: opening costs three calls into a FUSE driver per file, and the
    // copy opens every file anyway. Not opened also means a FIFO cannot hang the check.
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        return readFailure(path, systemReason(errno));
    if (S_ISDIR(info.st_mode))
        return readFailure(path, QStringLiteral("It is a folder"));
    if (!S_ISREG(info.st_mode))
        return readFailure(path, QStringLiteral("It is not a regular file"));
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return readFailure(path, systemReason(errno));
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino) };
}

FileIdentity identityOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileIdentity();
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino) };
}

CardCopy::CardCopy(const QString &destinationFolder)
    : m_folder(destinationFolder)
    , m_throughFuse(isFuse(destinationFolder))
{ }

Status CardCopy::copy(const QString &source, const QString &target)
{
    const QByteArray targetName = QFile::encodeName(target);
    // The source was checked, but may have changed since: never wait on a FIFO.
    Descriptor in(
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.valid())
        return readFailure(source, systemReason(errno));
    struct stat inInfo = {};
    if (::fstat(in.get(), &inInfo) != 0)
        return readFailure(source, systemReason(errno));
    if (S_ISDIR(inInfo.st_mode))
        return readFailure(source, systemReason(EISDIR));
    if (!S_ISREG(inInfo.st_mode))
        return readFailure(source, QStringLiteral("It is not a regular file"));

    // Most targets are new (their folder was just emptied), and a new file cannot be the
    // source. An existing one might be, under another name: it is compared, not truncated.
    Descriptor out(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    bool existed = false;
    if (!out.valid() && errno == EEXIST) {
        existed = true;
        out = Descriptor(::open(targetName.constData(), O_WRONLY | O_CLOEXEC));
    }
    if (!out.valid())
        return writeFailure(target, systemReason(errno));
    auto fail = [&](Status failure) {
        out.close();
        ::unlink(targetName.constData());
        return failure;
    };
    if (existed) {
        struct stat outInfo = {};
        if (::fstat(out.get(), &outInfo) != 0)
            return writeFailure(target, systemReason(errno));
        if (outInfo.st_dev == inInfo.st_dev && outInfo.st_ino == inInfo.st_ino)
            return Status();
        if (outInfo.st_size > 0 && ::ftruncate(out.get(), 0) != 0)
            return fail(writeFailure(target, systemReason(errno)));
    }

    qint64 copied = 0;
#ifdef Q_OS_LINUX
    while (m_tryCopyRange) {
        const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
        if (n > 0) {
            copied += n;
            // Done once the size seen at the start is reached: saves a call per file.
            if (copied >= inInfo.st_size)
                break;
            continue;
        }
        if (n == 0 && copied >= inInfo.st_size)
            break;
        const int error = n < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        if (n < 0 && !copyRangeUnsupported(error))
            return fail(writeFailure(target, systemReason(error)));
        // Not offered between these two file systems (or ended early): plain reads and
        // writes go on from where the offsets stand.
        if (copied == 0)
            m_tryCopyRange = false;
        break;
    }
#endif
    if (copied < inInfo.st_size || !m_tryCopyRange) {
        if (m_buffer.empty())
            m_buffer.resize(BufferSize);
        for (;;) {
            const ssize_t got = ::read(in.get(), m_buffer.data(), m_buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(readFailure(source, systemReason(errno)));
            if (got == 0)
                break;
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t n = ::write(out.get(), m_buffer.data() + sent, size_t(got - sent));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return fail(writeFailure(target, systemReason(errno)));
                sent += n;
            }
        }
    }

    if (out.close() != 0) {
        const int error = errno;
        ::unlink(targetName.constData());
        return writeFailure(target, systemReason(error));
    }
    m_lastWritten = target;
    return Status();
}

Status CardCopy::write(const QString &target, QByteArrayView bytes)
{
    const QByteArray targetName = QFile::encodeName(target);
    Descriptor out(::open(targetName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.valid())
        return writeFailure(target, systemReason(errno));
    auto fail = [&](int error) {
        out.close();
        ::unlink(targetName.constData());
        return writeFailure(target, systemReason(error));
    };
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(out.get(), bytes.data() + sent, size_t(bytes.size() - sent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        sent += n;
    }
    if (out.close() != 0) {
        const int error = errno;
        ::unlink(targetName.constData());
        return writeFailure(target, systemReason(error));
    }
    m_lastWritten = target;
    return Status();
}

Status CardCopy::flush()
{
    const auto failed = [this](int error) {
        return Status::failure(couldNot(QStringLiteral("flush the files to"), m_folder, systemReason(error)));
    };
    Descriptor folder(::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return failed(errno);
    if (m_throughFuse) {
        if (!m_lastWritten.isEmpty()) {
            Descriptor file(::open(QFile::encodeName(m_lastWritten).constData(), O_RDONLY | O_CLOEXEC));
            if (file.valid()) {
                if (const int error = syncDescriptor(file.get()))
                    return failed(error);
            }
        }
        if (const int error = syncDescriptor(folder.get()))
            return failed(error);
        ::sync();
    }
#ifdef Q_OS_LINUX
    if (::syncfs(folder.get()) != 0)
        return failed(errno);
#else
    ::sync();
#endif
    return Status();
}

} // namespace vexmire
