#include "FileSystem.h"

#include "FileMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vexmire {

namespace fs = std::filesystem;

namespace {

fs::path toFsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsName(const fs::path &name)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
#endif
}

QString reasonOf(const std::error_code &error)
{
    return systemReason(error.value());
}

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

bool isHiddenName(const QString &name)
{
    return name.startsWith(u'.');
}

bool wildcardMatches(const QString &pattern, const QString &name)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    if (pattern.startsWith(u"*.") && !pattern.mid(2).contains(u'*') && !pattern.contains(u'?'))
        return name.endsWith(pattern.mid(1), Qt::CaseInsensitive);
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(name).hasMatch();
}

void sortListing(QStringList &names)
{
    // Upper-case each name once: the comparison would otherwise dominate large listings.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (QString &name : names)
        keyed.emplace_back(name.toUpper(), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int byUpper = QString::compare(a.first, b.first, Qt::CaseSensitive);
        if (byUpper != 0)
            return byUpper < 0;
        return QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        names[qsizetype(i)] = std::move(keyed[i].second);
}

Expected<QStringList> listFolder(const QString &folder, const QString &pattern, ListKind kind)
{
    const fs::path root = toFsPath(folder.isEmpty() ? QStringLiteral(".") : folder);
    std::error_code error;
    if (!fs::is_directory(root, error))
        return QStringList();

    fs::directory_iterator it(root, fs::directory_options::none, error);
    if (error)
        return Status::failure(couldNot(QStringLiteral("list the folder"), folder, reasonOf(error)));

    QStringList names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return Status::failure(couldNot(QStringLiteral("list the folder"), folder, reasonOf(error)));
        const QString name = fromFsName(it->path().filename());
        if (isHiddenName(name) || !wildcardMatches(pattern, name))
            continue;
        std::error_code typeError;
        const bool isFile = it->is_regular_file(typeError);
        const bool isFolder = !isFile && it->is_directory(typeError);
        if (isFile || (isFolder && kind == ListKind::FilesAndFolders)) {
#ifdef Q_OS_WIN
            if (QFileInfo(folder + name).isHidden())
                continue;
#endif
            names.append(name);
        }
    }
    if (error)
        return Status::failure(couldNot(QStringLiteral("list the folder"), folder, reasonOf(error)));
    sortListing(names);
    return names;
}

QString resolveIgnoringCase(const QString &folderWithSeparator, const QString &name)
{
    const QString asWritten = folderWithSeparator + name;
    if (QFileInfo::exists(asWritten))
        return asWritten;
    const auto entries = listFolder(folderWithSeparator, QStringLiteral("*"), ListKind::FilesAndFolders);
    if (entries) {
        for (const QString &entry : *entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return folderWithSeparator + entry;
        }
    }
    return asWritten;
}

bool isExistingFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isExistingFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

Expected<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir())
        return Status::failure(couldNot(QStringLiteral("read"), path, QStringLiteral("It is a folder")));
    // A device or a pipe could be read without end.
    if (info.exists() && !info.isFile())
        return Status::failure(couldNot(QStringLiteral("read"), path, QStringLiteral("It is not a regular file")));
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(couldNot(QStringLiteral("read"), path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::failure(couldNot(QStringLiteral("read"), path, file.errorString()));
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
