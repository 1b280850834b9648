// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardCopy.h"

#include "core/burn/card/CardWalk.h"

#include "core/archive/ArchiveReader.h"
#include "core/archive/SourceReader.h"

#include "core/common/FileMessages.h"

#include <QFile>

#include <cerrno>
#include <system_error>
#include <utility>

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
// What is moved between two reports of the bytes: short enough that a slow card answers in
// a fraction of a second, long enough that a fast disk pays nothing for the reports.
constexpr qsizetype ChunkWhileWatched = 256 << 10;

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
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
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
int syncDescriptor(const CardCopy::DriveSync &sync, int fd)
{
    if (sync.syncFile(fd) == 0)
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

Expected<FileIdentity> inspectSource(const QString &path, ArchiveListings *listings, SourceIdentity *seen)
{
    // Looked at, not opened: opening costs three calls into a FUSE driver per file, and the
    // copy opens every file anyway. Not opened also means a FIFO cannot hang the check.
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        // Only a plain file in the middle of the path makes the system answer "not a folder":
        // the path may lead into an archive.
        if (error == ENOTDIR) {
            if (auto member = inspectArchiveMember(path, listings))
                return std::move(*member);
        }
        return readFailure(path, systemReason(error));
    }
    if (S_ISDIR(info.st_mode))
        return readFailure(path, QStringLiteral("It is a folder"));
    if (!S_ISREG(info.st_mode))
        return readFailure(path, QStringLiteral("It is not a regular file"));
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return readFailure(path, systemReason(errno));
    if (seen)
        *seen = sourceIdentityFrom(path, info);
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

FileIdentity identityOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileIdentity();
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

CardCopy::DriveSync CardCopy::DriveSync::system()
{
    DriveSync sync;
    sync.syncFile = [](int fd) { return ::fsync(fd); };
    sync.syncAll = [] { ::sync(); };
#ifdef Q_OS_LINUX
    sync.syncFileSystem = [](int fd) { return ::syncfs(fd); };
#else
    sync.syncFileSystem = [](int) {
        ::sync();
        return 0;
    };
#endif
    return sync;
}

CardCopy::CardCopy(const QString &destinationFolder, DriveSync sync)
    : m_folder(destinationFolder)
    , m_throughFuse(isFuse(destinationFolder))
    , m_sync(std::move(sync))
{
    // A FUSE driver holds a file's bytes once its close() succeeded; a sync of its file
    // system in the background would only add round trips.
    if (!m_throughFuse)
        m_folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CardCopy::~CardCopy()
{
    waitForBackgroundSync();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void CardCopy::noteWritten(qint64 bytes)
{
    m_writtenSinceSync += bytes;
    if (m_folderFd < 0 || m_writtenSinceSync < BackgroundSyncBytes || m_backgroundSyncRunning)
        return;
    if (m_backgroundSync.joinable())
        m_backgroundSync.join(); // it has ended: only its error is left to keep
    m_writtenSinceSync = 0;
    m_backgroundSyncRunning = true;
    try {
        m_backgroundSync = std::thread([this] {
            if (m_sync.syncFileSystem(m_folderFd) != 0 && m_backgroundSyncError == 0)
                m_backgroundSyncError = errno;
            m_backgroundSyncRunning = false;
        });
    } catch (const std::system_error &) {
        // No thread to spare: the flush writes it all.
        m_backgroundSyncRunning = false;
    }
}

void CardCopy::waitForBackgroundSync()
{
    if (m_backgroundSync.joinable())
        m_backgroundSync.join();
}

namespace {

// A new file at the target: whatever stood there (a file, a link) is removed first, so
// that nothing is ever written through a link, and the open can neither follow a link
// that appears meanwhile nor wait on a FIFO.
Descriptor createAnew(const QByteArray &target, int &error)
{
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor out(::open(target.constData(), Flags, 0666));
    if (!out.valid() && errno == EEXIST) {
        if (::unlink(target.constData()) != 0 && errno != ENOENT) {
            error = errno;
            return out;
        }
        out = Descriptor(::open(target.constData(), Flags, 0666));
    }
    error = out.valid() ? 0 : errno;
    return out;
}

// The one ending of every written file: closed with its result checked (some drivers report
// a failed write only there), and removed when anything failed.
Status finish(Descriptor &out, const QString &target, Status written)
{
    const QByteArray targetName = QFile::encodeName(target);
    if (written && out.close() != 0)
        written = writeFailure(target, systemReason(errno));
    if (written)
        return written;
    if (out.valid())
        out.close();
    // A half-written file must not pass for a whole one.
    if (::unlink(targetName.constData()) != 0 && errno != ENOENT)
        return Status::failure(written.message()
            + QStringLiteral(" The half-written file could not be deleted: %1.").arg(systemReason(errno)));
    return written;
}

} // namespace

// copy_file_range where the two file systems offer it, else reads and writes through the
// buffer; watched, in chunks that each tell `moved`.
Expected<bool> CardCopy::copyBytes(
    int in, int out, qint64 size, const QString &source, const QString &target, const BytesMoved &moved)
{
    const qsizetype chunk = moved ? ChunkWhileWatched : BufferSize;
    qint64 copied = 0;
#ifdef Q_OS_LINUX
    while (m_tryCopyRange) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, moved ? size_t(chunk) : 1 << 30, 0);
        if (n > 0) {
            copied += n;
            if (moved && !moved(n))
                return false;
            // Done once the size seen at the start is reached: saves a call per file.
            if (copied >= size)
                break;
            continue;
        }
        if (n == 0 && copied >= size)
            break;
        const int rangeError = n < 0 ? errno : 0;
        if (rangeError == EINTR)
            continue;
        if (n < 0 && !copyRangeUnsupported(rangeError))
            return writeFailure(target, systemReason(rangeError));
        // Not offered between these two file systems (or ended early): plain reads and
        // writes go on from where the offsets stand.
        if (copied == 0)
            m_tryCopyRange = false;
        break;
    }
#endif
    if (copied >= size && m_tryCopyRange)
        return true;
    if (m_buffer.empty())
        m_buffer.resize(BufferSize);
    for (;;) {
        const ssize_t got = ::read(in, m_buffer.data(), size_t(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return readFailure(source, systemReason(errno));
        if (got == 0)
            return true;
        if (const int writeError = writeAllToFd(out, m_buffer.data(), got))
            return writeFailure(target, systemReason(writeError));
        if (moved && !moved(got))
            return false;
    }
}

namespace {

// Stopped when asked: the half-written file goes as after a failure.
Expected<bool> removeHalfWritten(Descriptor &out, const QString &target)
{
    out.close();
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        return Status::failure(
            couldNot(QStringLiteral("delete the half-written file"), target, systemReason(errno)));
    return false;
}

} // namespace

Expected<bool> CardCopy::copyUnpacked(SourceReader &in, const QString &target, const BytesMoved &moved)
{
    // No member can be the target under another name: the target is simply made anew.
    int error = 0;
    Descriptor out = createAnew(QFile::encodeName(target), error);
    if (!out.valid())
        return writeFailure(target, systemReason(error));
    if (m_buffer.empty())
        m_buffer.resize(BufferSize);
    const qint64 chunk = moved ? ChunkWhileWatched : BufferSize;
    qint64 copied = 0;
    for (;;) {
        const auto got = in.read(m_buffer.data(), chunk);
        if (!got)
            return finish(out, target, got.status());
        if (*got == 0)
            break;
        if (const int writeError = writeAllToFd(out.get(), m_buffer.data(), qsizetype(*got)))
            return finish(out, target, writeFailure(target, systemReason(writeError)));
        copied += *got;
        if (moved && !moved(*got))
            return removeHalfWritten(out, target);
    }
    if (Status done = finish(out, target, Status()); !done)
        return done;
    m_lastWritten = target;
    noteWritten(copied);
    return true;
}

Expected<bool> CardCopy::copyMember(ArchiveMemberStream &member, const QStringList &targets, const BytesMoved &moved)
{
    std::vector<Descriptor> outs;
    outs.reserve(size_t(targets.size()));
    // The first failure is the one told; a target that could not be removed adds its words.
    const auto failAll = [&](const Status &failure) {
        Status told = failure;
        for (size_t i = 0; i < outs.size(); ++i) {
            if (Status ended = finish(outs[i], targets.at(qsizetype(i)), failure);
                ended.message() != failure.message() && told.message() == failure.message())
                told = ended;
        }
        return told;
    };
    for (const QString &target : targets) {
        int error = 0;
        outs.push_back(createAnew(QFile::encodeName(target), error));
        if (!outs.back().valid()) {
            outs.pop_back();
            return failAll(writeFailure(target, systemReason(error)));
        }
    }
    if (m_buffer.empty())
        m_buffer.resize(BufferSize);
    const qint64 chunk = moved ? ChunkWhileWatched : BufferSize;
    qint64 copied = 0;
    for (;;) {
        const auto got = member.read(m_buffer.data(), chunk);
        if (!got)
            return failAll(got.status());
        if (*got == 0)
            break;
        for (size_t i = 0; i < outs.size(); ++i) {
            if (const int writeError = writeAllToFd(outs[i].get(), m_buffer.data(), qsizetype(*got)))
                return failAll(writeFailure(targets.at(qsizetype(i)), systemReason(writeError)));
        }
        copied += *got;
        if (moved && !moved(*got * qint64(outs.size()))) {
            Expected<bool> stopped = false;
            for (size_t i = 0; i < outs.size(); ++i) {
                if (auto removed = removeHalfWritten(outs[i], targets.at(qsizetype(i))); !removed && stopped)
                    stopped = removed;
            }
            return stopped;
        }
    }
    for (size_t i = 0; i < outs.size(); ++i) {
        if (Status done = finish(outs[i], targets.at(qsizetype(i)), Status()); !done)
            return done;
    }
    if (!targets.isEmpty())
        m_lastWritten = targets.last();
    noteWritten(copied * qint64(outs.size()));
    return true;
}

Expected<bool> CardCopy::copy(const QString &source, const QString &target, const BytesMoved &moved)
{
    const QByteArray targetName = QFile::encodeName(target);
    // The source was checked, but may have changed since: SourceReader never waits on a FIFO.
    auto reader = SourceReader::open(source);
    if (!reader)
        return reader.status();
    if (reader->isArchiveMember())
        return copyUnpacked(*reader, target, moved);
    const int inFd = reader->fileDescriptor();
    const FileIdentity inInfo = reader->identity();

    // Most targets are new (their folder was just emptied), and a new file cannot be the
    // source: only a name that is taken is looked at. A target that is the source itself
    // under another spelling is left as it is, rather than removed with the only copy of
    // its bytes.
    constexpr int NewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor out(::open(targetName.constData(), NewFile, 0666));
    if (!out.valid()) {
        if (errno != EEXIST)
            return writeFailure(target, systemReason(errno));
        struct stat outInfo = {};
        if (::lstat(targetName.constData(), &outInfo) == 0 && S_ISREG(outInfo.st_mode)
            && quint64(outInfo.st_dev) == inInfo.device && quint64(outInfo.st_ino) == inInfo.inode)
            return true;
        int error = 0;
        out = createAnew(targetName, error);
        if (!out.valid())
            return writeFailure(target, systemReason(error));
    }

    const Expected<bool> copied = copyBytes(inFd, out.get(), inInfo.size, source, target, moved);
    if (!copied)
        return finish(out, target, copied.status());
    if (!*copied)
        return removeHalfWritten(out, target);
    if (Status done = finish(out, target, Status()); !done)
        return done;
    m_lastWritten = target;
    noteWritten(inInfo.size);
    return true;
}

Status CardCopy::write(const QString &target, QByteArrayView bytes)
{
    int error = 0;
    Descriptor out = createAnew(QFile::encodeName(target), error);
    if (!out.valid())
        return writeFailure(target, systemReason(error));
    if (const int writeError = writeAllToFd(out.get(), bytes.data(), bytes.size()))
        return finish(out, target, writeFailure(target, systemReason(writeError)));
    Status done = finish(out, target, Status());
    if (done) {
        m_lastWritten = target;
        noteWritten(bytes.size());
    }
    return done;
}

Status CardCopy::rename(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return Status::failure(couldNot(QStringLiteral("rename"), from, systemReason(errno)));
    if (m_lastWritten == from)
        m_lastWritten = to;
    return Status();
}

Status CardCopy::flushOne(const QString &path)
{
    return flushTogether({ path });
}

Status CardCopy::flushTogether(const QStringList &paths)
{
    for (const QString &path : paths) {
        Descriptor file(
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (const int error = file.valid() ? syncDescriptor(m_sync, file.get()) : errno; error != 0)
            return Status::failure(couldNot(QStringLiteral("flush the files to"), path, systemReason(error)));
    }
    if (m_throughFuse)
        m_sync.syncAll();
    return Status();
}

Status CardCopy::flush()
{
    const auto failed = [](const QString &path, int error) {
        return Status::failure(couldNot(QStringLiteral("flush the files to"), path, systemReason(error)));
    };
    waitForBackgroundSync();
    // A failure of the sync in the background is this flush's: what it wrote may be lost.
    const int backgroundError = std::exchange(m_backgroundSyncError, 0);
    m_writtenSinceSync = 0;
    // The folder held since before the first write where there is one (its syncs report every
    // writeback failure since); else opened now.
    int folder = m_folderFd;
    Descriptor opened(-1);
    if (folder < 0) {
        opened
            = Descriptor(::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid())
            return failed(m_folder, errno);
        folder = opened.get();
    }
    if (m_throughFuse) {
        if (!m_lastWritten.isEmpty()) {
            Descriptor file(::open(QFile::encodeName(m_lastWritten).constData(),
                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file.valid())
                return failed(m_lastWritten, errno);
            if (const int error = syncDescriptor(m_sync, file.get()))
                return failed(m_lastWritten, error);
        }
        if (const int error = syncDescriptor(m_sync, folder))
            return failed(m_folder, error);
        m_sync.syncAll();
    }
    if (m_sync.syncFileSystem(folder) != 0)
        return failed(m_folder, errno);
    if (backgroundError != 0)
        return failed(m_folder, backgroundError);
    return Status();
}

} // namespace vexmire
