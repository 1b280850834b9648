// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardAside.h"

#include "core/archive/ArchivePath.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Must match the name BurnLock::take() gives its lock file; remove() and putBackLeftAside()
// tolerate a folder that still holds it.
QString lockName()
{
    return QStringLiteral("lock");
}

// Some drivers have no fsync of their own; their close has written the bytes.
int syncPath(const QString &path, int flags)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The first error is kept: a failed close counts only when fsync reported nothing.
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

Status failure(const QString &action, const QString &path, int error)
{
    return Status::failure(couldNot(action, path, systemReason(error)));
}

// The list: one line per moved file, "<number><TAB><path relative to the destination>".
Status writeList(const QString &folder, const QStringList &relativePaths)
{
    // Numbers start at 1 and are the names the files get in the aside folder, since moveAside()
    // counts through the same order. If the second path is A/x.bin, its line is "2<TAB>A/x.bin"
    // and the file becomes "2".
    QByteArray bytes;
    for (qsizetype i = 0; i < relativePaths.size(); ++i)
        bytes += QByteArray::number(i + 1) + '\t' + relativePaths.at(i).toUtf8() + '\n';
    // Written under a temporary name and renamed when complete, so that the list's own name never
    // stands for a half-written list.
    const QString temporary = folder + u'/' + CardAside::listName() + QStringLiteral(".new");
    const QString list = folder + u'/' + CardAside::listName();
    const int fd
        = ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(QStringLiteral("write"), temporary, errno);
    qsizetype sent = 0;
    int error = 0;
    while (sent < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes is treated as an I/O error, or the loop would never end.
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            sent += n;
    }
    // The contents are flushed before the rename; otherwise a power cut could leave the final name
    // on an empty file.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(native(temporary).constData(), native(list).constData()) != 0)
        error = errno;
    if (error == 0)
        error = syncPath(folder, O_RDONLY | O_DIRECTORY);
    if (error != 0) {
        ::unlink(native(temporary).constData());
        return failure(QStringLiteral("write"), list, error);
    }
    return Status();
}

struct ListedFile
{
    QString asideName;
    QString relativePath;
};

// The list's lines; a line that names a place outside the destination is left out.
QList<ListedFile> readList(const QString &folder, bool &found)
{
    QFile file(folder + u'/' + CardAside::listName());
    found = file.open(QIODevice::ReadOnly);
    QList<ListedFile> files;
    if (!found)
        return files;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const QString number = QString::fromUtf8(line.left(tab));
        // Only the first tab divides the line, so a path with tabs in it stays whole.
        const QString relative = QString::fromUtf8(line.mid(tab + 1));
        bool isNumber = false;
        // A text that parses as a number holds no slash, so the aside name cannot lead out of the
        // folder.
        number.toUInt(&isNumber);
        if (!isNumber || relative.isEmpty() || relative.startsWith(u'/')
            || relative.split(u'/').contains(QStringLiteral("..")))
            continue;
        files.append({ number, relative });
    }
    return files;
}

bool exists(const QString &path)
{
    struct stat info = {};
    // lstat() looks at a link itself, so a dangling link exists too. A failure of any kind reads
    // as absent.
    return ::lstat(native(path).constData(), &info) == 0;
}

QString asideFolderOf(const QString &destination)
{
    return withTrailingSeparator(destination) + CardAside::folderName();
}

} // namespace

CardAside::CardAside(const QString &destination)
    : m_destination(withTrailingSeparator(destination))
    , m_folder(asideFolderOf(destination))
{ }

// The order lets an interrupted move be undone: the list is written and synced before the first
// rename, and putBackLeftAside() skips listed files that had not moved yet. Afterwards m_moved
// leads from each source to the place where it can be read.
Status CardAside::moveAside(const QList<EndangeredSource> &sources)
{
    // No folder is created then, and remove() and putBack() find nothing to do.
    if (sources.isEmpty())
        return Status();
    // One move per card file, however many sources lead to it.
    QStringList cardFiles;
    for (const EndangeredSource &source : sources) {
        if (!cardFiles.contains(source.cardFile))
            cardFiles.append(source.cardFile);
    }
    QStringList relative;
    // Card files must begin with m_destination, which ends in a separator: with "/media/card/" (12
    // characters), "/media/card/A/x.bin" becomes "A/x.bin".
    for (const QString &cardFile : cardFiles)
        relative.append(cardFile.mid(m_destination.size()));

    if (::mkdir(native(m_folder).constData(), 0777) != 0 && errno != EEXIST)
        return failure(QStringLiteral("create the folder"), m_folder, errno);
    // Only the lock file of a file system without folder locks may be there already: a list
    // would be another burn's, and its files must not be replaced.
    if (exists(m_folder + u'/' + listName()))
        return Status::failure(couldNot(QStringLiteral("move files aside into"), m_folder,
            QStringLiteral("It holds the files of another burn")));
    if (Status listed = writeList(m_folder, relative); !listed) {
        ::rmdir(native(m_folder).constData());
        return listed;
    }
    // The new folder's entry reaches the drive with the list in it.
    syncPath(m_destination, O_RDONLY | O_DIRECTORY);

    // A member of an archive that is moved is read inside the archive where it lies now.
    QHash<QString, QString> memberOf;
    for (const EndangeredSource &source : sources) {
        // A source that differs from its card file may be a member of an archive: member x.bin of
        // the file moved to 1 is then read as 1/x.bin. Without a member entry the source maps to
        // the moved file itself.
        if (source.source != source.cardFile) {
            if (const auto inside = splitArchivePath(source.source))
                memberOf.insert(source.source, u'/' + inside->member);
        }
    }
    QHash<QString, QString> asideOf;
    for (qsizetype i = 0; i < cardFiles.size(); ++i) {
        const QString aside = m_folder + u'/' + QString::number(i + 1);
        if (::rename(native(cardFiles.at(i)).constData(), native(aside).constData()) != 0) {
            // The message is built before putBack(), whose own calls may overwrite errno.
            const Status moveFailed = failure(QStringLiteral("move aside"), cardFiles.at(i), errno);
            putBack();
            return moveFailed;
        }
        asideOf.insert(cardFiles.at(i), aside);
        // Recorded straight after its rename, so putBack() deals with exactly the files moved so
        // far.
        m_cardFileOf.insert(aside, cardFiles.at(i));
    }
    for (const EndangeredSource &source : sources)
        m_moved.insert(source.source, asideOf.value(source.cardFile) + memberOf.value(source.source));
    return Status();
}

// Gives up the moved files for good. After a failed delete the records stay, so a second call can
// go on, counting files already gone as deleted.
Status CardAside::remove()
{
    if (m_cardFileOf.isEmpty())
        return Status();
    for (auto it = m_cardFileOf.cbegin(); it != m_cardFileOf.cend(); ++it) {
        if (::unlink(native(it.key()).constData()) != 0 && errno != ENOENT)
            return failure(QStringLiteral("delete"), it.key(), errno);
    }
    // The list goes after the files, so that each file still in the folder has its line.
    const QString list = m_folder + u'/' + listName();
    if (::unlink(native(list).constData()) != 0 && errno != ENOENT)
        return failure(QStringLiteral("delete"), list, errno);
    // From here on putBack() has nothing to return, even when the folder cannot be removed.
    m_cardFileOf.clear();
    m_moved.clear();
    // The lock file of a file system without folder locks stays until the lock goes.
    if (::rmdir(native(m_folder).constData()) != 0 && errno != ENOENT
        && !(errno == ENOTEMPTY && exists(m_folder + u'/' + lockName())))
        return failure(QStringLiteral("delete the folder"), m_folder, errno);
    return Status();
}

// Returns text that begins with a space, ready to follow another message, or nothing when no file
// is aside.
QString CardAside::putBack()
{
    if (m_cardFileOf.isEmpty())
        return QString();
    bool allBack = true;
    for (auto it = m_cardFileOf.cbegin(); it != m_cardFileOf.cend(); ++it) {
        // A failure does not stop the loop, so as many files as possible go home. The rename
        // replaces a file that now has that name.
        if (::rename(native(it.key()).constData(), native(it.value()).constData()) != 0)
            allBack = false;
    }
    // The list and the folder stay, because putBackLeftAside() needs them to find the rest.
    if (!allBack)
        return QStringLiteral(
            " The files that lay in the emptied folders are kept in \"%1\"; the next burn puts "
            "them back.")
            .arg(escapeControls(m_folder));
    m_cardFileOf.clear();
    m_moved.clear();
    ::unlink(native(m_folder + u'/' + listName()).constData());
    ::rmdir(native(m_folder).constData());
    return QStringLiteral(" The files that lay in the emptied folders are back where they were.");
}

// Undoes a move that an interrupted burn left behind. Gives an empty text when nothing was put
// back, a sentence when something was, and a failure when a file or the folder stands in the way.
Expected<QString> putBackLeftAside(const QString &destination)
{
    const QString folder = asideFolderOf(destination);
    struct stat info = {};
    // Looked at without following links, so a link under this name is refused below like a plain
    // file.
    if (::lstat(native(folder).constData(), &info) != 0)
        return QString();
    if (!S_ISDIR(info.st_mode))
        return Status::failure(couldNot(QStringLiteral("burn to"), destination,
            QStringLiteral("\"%1\" is not a folder, and the burn keeps its own folder of that name")
                .arg(escapeControls(folder))));
    bool listed = false;
    const QList<ListedFile> files = readList(folder, listed);
    int putBack = 0;
    for (const ListedFile &file : files) {
        const QString aside = folder + u'/' + file.asideName;
        // Not moved before the stop, for instance, or already put back by an earlier attempt.
        if (!exists(aside))
            continue;
        const QString home = withTrailingSeparator(destination) + file.relativePath;
        // The list is still there after a failure, so a later call picks up with the remaining
        // files.
        if (::rename(native(aside).constData(), native(home).constData()) != 0)
            return Status::failure(couldNot(QStringLiteral("put back"), home, systemReason(errno))
                + QStringLiteral(" A burn that stopped part-way had moved it to \"%1\"; it is still there.")
                      .arg(escapeControls(aside)));
        ++putBack;
    }
    // A burn that stopped while it wrote the list had moved nothing yet.
    for (const QString &leftover :
        { CardAside::listName() + QStringLiteral(".new"), CardAside::listName() }) {
        const QString path = folder + u'/' + leftover;
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
            return failure(QStringLiteral("delete"), path, errno);
    }
    if (::rmdir(native(folder).constData()) != 0 && errno != ENOENT
        && !(errno == ENOTEMPTY && exists(folder + u'/' + lockName())))
        return Status::failure(couldNot(QStringLiteral("burn to"), destination,
            QStringLiteral("\"%1\" holds files that no burn put there; move them elsewhere first")
                .arg(escapeControls(folder))));
    if (putBack == 0)
        return QString();
    // One arg() call with several texts fills the places in a single pass, so a "%3" in a folder
    // name is left as it is. For one file the end reads "it is back where it was."
    return QStringLiteral(
        "A burn that stopped part-way had moved %1 of the card into \"%2\": %3 back where %4 "
        "%5.")
        .arg(putBack == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(putBack),
            escapeControls(folder), putBack == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
            putBack == 1 ? QStringLiteral("it") : QStringLiteral("they"),
            putBack == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

// Only looks and changes nothing, unlike putBackLeftAside(); a listed file counts as waiting while
// it still lies in the aside folder.
QString leftAsideReport(const QString &destination)
{
    const QString folder = asideFolderOf(destination);
    bool listed = false;
    const QList<ListedFile> files = readList(folder, listed);
    QStringList waiting;
    for (const ListedFile &file : files) {
        if (exists(folder + u'/' + file.asideName))
            waiting.append(u'"' + escapeControls(file.relativePath) + u'"');
    }
    if (waiting.isEmpty())
        return QString();
    return QStringLiteral(
        "A burn that stopped part-way left %1 of the card in \"%2\" (from %3); the next burn or "
        "update puts %4 back.")
        .arg(waiting.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(waiting.size()),
            escapeControls(folder), waiting.join(QStringLiteral(", ")),
            waiting.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

} // namespace vexmire
