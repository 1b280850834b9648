// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardAside.h"

#include "core/burn/card/CardMarker.h"
#include "core/burn/card/CardWalk.h"

#include "core/archive/ArchivePath.h"
#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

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
Status writeList(const QString &folder, const QStringList &relativePaths, qsizetype first)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < relativePaths.size(); ++i)
        bytes += QByteArray::number(first + i) + '\t' + relativePaths.at(i).toUtf8() + '\n';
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
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            sent += n;
    }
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

constexpr qint64 ListSizeLimit = qint64(64) << 20;

bool isNumber(QByteArrayView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The list's lines, read without following a link and never from a pipe: each names a
// file of the folder by its number; a line that does not is no entry.
QList<ListedFile> readList(int aside)
{
    QList<ListedFile> files;
    const CardFd list = openCardFileAt(aside, native(CardAside::listName()));
    if (!list.valid())
        return files;
    const std::optional<QByteArray> bytes = readCardFdUpTo(list.get(), ListSizeLimit);
    if (!bytes)
        return files;
    for (const QByteArray &line : bytes->split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0 || !isNumber(QByteArrayView(line).first(tab)) || tab + 1 == line.size())
            continue;
        files.append({ QString::fromLatin1(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)) });
    }
    return files;
}

QList<ListedFile> readList(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    const CardFd aside
        = card.valid() ? openCardFolderAt(card.get(), native(CardAside::folderName())) : CardFd();
    return aside.valid() ? readList(aside.get()) : QList<ListedFile>();
}

// Where a listed file may go back: directly into one of the four folders, or as the menu
// file (a source the burn moved aside from there). The card folder's name (empty for the
// destination itself) and the file's.
std::optional<std::pair<QString, QString>> placeOf(const QString &relative)
{
    const QStringList parts = relative.split(u'/');
    const auto plainName = [](const QString &name) {
        return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(0));
    };
    if (parts.size() == 1 && parts.at(0).compare(u"MENU.VXM", Qt::CaseInsensitive) == 0)
        return std::pair { QString(), parts.at(0) };
    static const QStringList folders { QStringLiteral("BANKING"), QStringLiteral("STARTUP"),
        QStringLiteral("GAMES"), QStringLiteral("MANUALS") };
    if (parts.size() != 2 || !folders.contains(parts.at(0), Qt::CaseInsensitive) || !plainName(parts.at(1)))
        return std::nullopt;
    return std::pair { parts.at(0), parts.at(1) };
}

bool isOwnFile(const QString &name)
{
    return name == lockName() || name == CardMarker::fileName()
        || name == CardMarker::fileName() + QStringLiteral(".new");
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

Status CardAside::moveAside(const QList<EndangeredSource> &sources)
{
    if (sources.isEmpty())
        return Status();
    // One move per card file, however many sources lead to it.
    QStringList cardFiles;
    for (const EndangeredSource &source : sources) {
        if (!cardFiles.contains(source.cardFile))
            cardFiles.append(source.cardFile);
    }
    QStringList relative;
    for (const QString &cardFile : cardFiles)
        relative.append(cardFile.mid(m_destination.size()));

    if (::mkdir(native(m_folder).constData(), 0777) != 0 && errno != EEXIST)
        return failure(QStringLiteral("create the folder"), m_folder, errno);
    // Only the lock file of a file system without folder locks may be there already: a list
    // would be another burn's, and its files must not be replaced.
    if (exists(m_folder + u'/' + listName()))
        return Status::failure(couldNot(QStringLiteral("move files aside into"), m_folder,
            QStringLiteral("It holds the files of another burn")));
    // Numbered after any file a list of another card put nowhere, which stays as it is.
    qsizetype first = 1;
    if (const auto entries = DirectoryEntries::read(m_folder, LinkRule::Keep)) {
        for (const DirectoryEntries::Entry &entry : *entries) {
            if (isNumber(entry.name))
                first = std::max(first, qsizetype(entry.name.toByteArray().toLongLong()) + 1);
        }
    }
    if (Status listed = writeList(m_folder, relative, first); !listed) {
        ::rmdir(native(m_folder).constData());
        return listed;
    }
    // The new folder's entry reaches the drive with the list in it.
    syncPath(m_destination, O_RDONLY | O_DIRECTORY);

    // A member of an archive that is moved is read inside the archive where it lies now.
    QHash<QString, QString> memberOf;
    for (const EndangeredSource &source : sources) {
        if (source.source != source.cardFile) {
            if (const auto inside = splitArchivePath(source.source))
                memberOf.insert(source.source, u'/' + inside->member);
        }
    }
    QHash<QString, QString> asideOf;
    for (qsizetype i = 0; i < cardFiles.size(); ++i) {
        const QString aside = m_folder + u'/' + QString::number(first + i);
        if (::rename(native(cardFiles.at(i)).constData(), native(aside).constData()) != 0) {
            const Status moveFailed = failure(QStringLiteral("move aside"), cardFiles.at(i), errno);
            putBack();
            return moveFailed;
        }
        asideOf.insert(cardFiles.at(i), aside);
        m_cardFileOf.insert(aside, cardFiles.at(i));
    }
    for (const EndangeredSource &source : sources)
        m_moved.insert(source.source, asideOf.value(source.cardFile) + memberOf.value(source.source));
    return Status();
}

Status CardAside::remove()
{
    if (m_cardFileOf.isEmpty())
        return Status();
    for (auto it = m_cardFileOf.cbegin(); it != m_cardFileOf.cend(); ++it) {
        if (::unlink(native(it.key()).constData()) != 0 && errno != ENOENT)
            return failure(QStringLiteral("delete"), it.key(), errno);
    }
    const QString list = m_folder + u'/' + listName();
    if (::unlink(native(list).constData()) != 0 && errno != ENOENT)
        return failure(QStringLiteral("delete"), list, errno);
    m_cardFileOf.clear();
    m_moved.clear();
    // The lock file of a file system without folder locks stays until the lock goes.
    // The folder itself goes with the burn's marker, last.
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

namespace {

QString filesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

// The files of the folder that were not put back, and why none of them goes anywhere.
QString leftWhereTheyAreNote(const QString &folder, const QStringList &named)
{
    if (named.isEmpty())
        return QString();
    return QStringLiteral("\"%1\" keeps %2 that the burn does not put back: %3. A file goes back only "
                          "directly into one of the card's four folders, or as its \"MENU.VXM\", and never "
                          "through a link; %4 left where %5.")
        .arg(escapeControls(folder), filesText(named.size()), named.join(QStringLiteral(", ")),
            named.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
            named.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

} // namespace

Expected<QString> putBackLeftAside(const QString &destination)
{
    const QString folder = asideFolderOf(destination);
    const CardFd card = openCardDestination(destination);
    if (!card.valid())
        return QString(); // the burn's checks say why
    const QByteArray asideName = native(CardAside::folderName());
    struct stat info = {};
    if (::fstatat(card.get(), asideName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();
    const CardFd aside = S_ISDIR(info.st_mode) ? openCardFolderAt(card.get(), asideName) : CardFd();
    if (!aside.valid())
        return Status::failure(couldNot(QStringLiteral("burn to"), destination,
            QStringLiteral("\"%1\" is not a folder, and the burn keeps its own folder of that name")
                .arg(escapeControls(folder))));
    const QList<ListedFile> files = readList(aside.get());
    const auto isThere = [&](const ListedFile &file) {
        return ::fstatat(aside.get(), native(file.asideName).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    // Putting back changes the card: it is marked first, as by any burn.
    if (std::any_of(files.cbegin(), files.cend(), isThere)) {
        if (Status marked = writeCardMarker(destination); !marked)
            return marked;
    }
    int putBack = 0;
    QStringList left;
    QSet<QString> listed;
    for (const ListedFile &file : files) {
        listed.insert(file.asideName);
        if (!isThere(file))
            continue;
        const QString asidePath = folder + u'/' + file.asideName;
        const QString home = withTrailingSeparator(destination) + file.relativePath;
        const auto place = placeOf(file.relativePath);
        bool goesBack = place && S_ISREG(info.st_mode);
        CardFd into;
        if (goesBack)
            into = place->first.isEmpty() ? CardFd(::dup(card.get()))
                                          : openCardFolderAt(card.get(), native(place->first));
        goesBack = goesBack && into.valid();
        // What stands there can only be a copy the stopped burn was making: a file.
        if (goesBack
            && ::fstatat(into.get(), native(place->second).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            goesBack = S_ISREG(info.st_mode);
        if (!goesBack) {
            left.append(QStringLiteral("\"%1\" (listed for \"%2\")")
                            .arg(escapeControls(file.asideName), escapeControls(file.relativePath)));
            continue;
        }
        if (::renameat(aside.get(), native(file.asideName).constData(), into.get(),
                native(place->second).constData())
            != 0)
            return Status::failure(couldNot(QStringLiteral("put back"), home, systemReason(errno))
                + QStringLiteral(" A burn that stopped part-way had moved it to \"%1\"; it is still there.")
                      .arg(escapeControls(asidePath)));
        ++putBack;
    }
    // A burn that stopped while it wrote the list had moved nothing yet.
    for (const QString &leftover :
        { CardAside::listName() + QStringLiteral(".new"), CardAside::listName() }) {
        if (::unlinkat(aside.get(), native(leftover).constData(), 0) != 0 && errno != ENOENT)
            return failure(QStringLiteral("delete"), folder + u'/' + leftover, errno);
    }
    if (const auto entries = DirectoryEntries::read(folder, LinkRule::Keep)) {
        for (const DirectoryEntries::Entry &entry : *entries) {
            const QString name = QString::fromUtf8(entry.name);
            if (!listed.contains(name) && !isOwnFile(name))
                left.append(QStringLiteral("\"%1\" (not listed)").arg(escapeControls(name)));
        }
    }
    // The folder stays: it holds the marker written above, and goes with it once the work
    // ends, so that a work refused later leaves the card as it was.
    QStringList notes;
    if (putBack > 0)
        notes.append(QStringLiteral(
            "A burn that stopped part-way had moved %1 of the card into \"%2\": %3 back where %4 "
            "%5.")
                         .arg(filesText(putBack), escapeControls(folder),
                             putBack == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
                             putBack == 1 ? QStringLiteral("it") : QStringLiteral("they"),
                             putBack == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    if (!left.isEmpty())
        notes.append(leftWhereTheyAreNote(folder, left));
    return notes.join(u'\n');
}

namespace {

// What the next burn would do with each file of a stopped burn's list, walked as the
// put-back walks it, changing nothing: the places it puts back, and the files it leaves.
struct LeftAside
{
    QStringList waiting;
    QStringList left;
};

LeftAside leftAsideOf(const QString &destination)
{
    const QString folder = asideFolderOf(destination);
    const QList<ListedFile> files = readList(destination);
    const CardFd card = openCardDestination(destination);
    LeftAside found;
    for (const ListedFile &file : files) {
        struct stat info = {};
        if (::lstat(native(folder + u'/' + file.asideName).constData(), &info) != 0)
            continue;
        const auto place = placeOf(file.relativePath);
        const bool goesBack = place && S_ISREG(info.st_mode) && card.valid()
            && (place->first.isEmpty() || openCardFolderAt(card.get(), native(place->first)).valid());
        if (goesBack)
            found.waiting.append(u'"' + escapeControls(file.relativePath) + u'"');
        else
            found.left.append(QStringLiteral("\"%1\" (listed for \"%2\")")
                                  .arg(escapeControls(file.asideName), escapeControls(file.relativePath)));
    }
    return found;
}

} // namespace

bool holdsFilesLeftAside(const QString &destination)
{
    return !leftAsideOf(destination).waiting.isEmpty();
}

QString leftAsideReport(const QString &destination)
{
    const QString folder = asideFolderOf(destination);
    const LeftAside found = leftAsideOf(destination);
    QStringList report;
    if (!found.waiting.isEmpty())
        report.append(QStringLiteral(
            "A burn that stopped part-way left %1 of the card in \"%2\" (from %3); the next burn or "
            "update puts %4 back.")
                          .arg(filesText(found.waiting.size()), escapeControls(folder),
                              found.waiting.join(QStringLiteral(", ")),
                              found.waiting.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    if (!found.left.isEmpty())
        report.append(leftWhereTheyAreNote(folder, found.left));
    return report.join(u' ');
}

} // namespace vexmire
