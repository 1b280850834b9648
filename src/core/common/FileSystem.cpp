// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include "FileMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vexmire {

namespace {

// QSaveFile refuses a folder, or an existing file that may not be replaced, with texts of its
// own that hide the system's reason (a read-only drive, a missing permission); the system
// tells it. Empty when there is nothing to refuse.
QString refusalToReplace(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("It is a folder");
#ifdef Q_OS_UNIX
    if (info.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return systemReason(errno);
#endif
    return QString();
}

} // namespace

bool isExistingFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isExistingFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

Expected<QByteArray> readWholeFile(const QString &path, qint64 limit, const QString &tooLarge)
{
    const auto refuse = [&path](const QString &reason) {
        return Status::failure(couldNot(QStringLiteral("read"), path, reason));
    };
    const QFileInfo info(path);
    if (info.isDir())
        return refuse(QStringLiteral("It is a folder"));
    // A device or a pipe could be read without end, and opening a pipe could block.
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("It is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refuse(file.errorString());
    if (file.size() > limit)
        return refuse(tooLarge);
    // Read to the end rather than to the size seen, which some file systems report as 0.
    // Straight into one buffer, with room to see the end without growing it: a full
    // definition is 3 MB, read as a window opens.
    constexpr qint64 EndRoom = qint64(1) << 16;
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size() + EndRoom));
    while (bytes.size() <= limit) {
        const qsizetype have = bytes.size();
        const qint64 room = std::min<qint64>(limit + 1 - have, std::max<qint64>(bytes.capacity() - have, EndRoom));
        bytes.resize(have + qsizetype(room));
        const qint64 got = file.read(bytes.data() + have, room);
        if (got < 0)
            return refuse(file.errorString());
        bytes.resize(have + qsizetype(got));
        if (got == 0)
            break;
    }
    if (bytes.size() > limit)
        return refuse(tooLarge);
    return bytes;
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Over a symbolic link or a file in a folder we may not create files in, direct
    // writing would be the only way; we rather refuse than risk a half-written file.
    if (!file.open(QIODevice::WriteOnly)) {
        const QString refusal = refusalToReplace(path);
        return Status::failure(
            couldNot(QStringLiteral("write"), path, refusal.isEmpty() ? file.errorString() : refusal));
    }
    // A write or flush that the volume takes only in part (no room left, the file-size limit)
    // fails without a reason; trying the rest again fails with the system's.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += step;
    }
    bool flushed = written == bytes.size() && file.flush();
    if (written == bytes.size() && !flushed) {
        file.unsetError();
        flushed = file.flush();
    }
    // QSaveFile::commit() renames even when the last flush failed, so every step is
    // checked here and a short or failed write cancels instead of committing.
    if (!flushed || file.error() != QFileDevice::NoError) {
        const QString reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("Only %1 of %2 bytes could be written").arg(written).arg(bytes.size());
        file.cancelWriting();
        file.commit();
        return Status::failure(couldNot(QStringLiteral("write"), path, reason));
    }
    if (!file.commit())
        return Status::failure(couldNot(QStringLiteral("write"), path, file.errorString()));
    return Status();
}

} // namespace vexmire
