// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardMarker.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardWalk.h"

#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

// Puts a small marker file into a folder of the burn's own on a card, looks for it there, and
// takes it away again. Writing, removing and checking each open the card first, then that folder
// relative to the card's descriptor, then the marker relative to the folder's, so the paths built
// here serve mostly for messages. A marker counts by its content, not merely by its name. Removing
// it ends by deleting the folder too, provided nothing else is left inside.
QByteArray nameOf(const QString &name)
{
    return QFile::encodeName(name);
}

QString asidePath(const QString &destination)
{
    return withTrailingSeparator(destination) + CardAside::folderName();
}

QString markerPath(const QString &destination)
{
    return asidePath(destination) + u'/' + CardMarker::fileName();
}

Status failure(const QString &action, const QString &path, int error)
{
    return Status::failure(couldNot(action, path, systemReason(error)));
}

// Accepts the fixed start, one or more digits and a final newline, nothing else. For "vexmire-burn
// 12\n" the start is 13 bytes of 16, so the loop checks positions 13 and 14; with no digits the
// size is 14 and the text is refused.
bool isMarker(const QByteArray &bytes)
{
    // A later version may number its marker otherwise; it still marks a card.
    static const QByteArray start = QByteArrayLiteral("vexmire-burn ");
    if (!bytes.startsWith(start) || !bytes.endsWith('\n') || bytes.size() == start.size() + 1)
        return false;
    for (qsizetype i = start.size(); i < bytes.size() - 1; ++i) {
        if (bytes.at(i) < '0' || bytes.at(i) > '9')
            return false;
    }
    return true;
}

bool holdsMarkerAt(int aside)
{
    const CardFd file = openCardFileAt(aside, nameOf(CardMarker::fileName()));
    if (!file.valid())
        return false;
    // A marker is a short line: anything of 64 bytes or more is none.
    const std::optional<QByteArray> bytes = readCardFdUpTo(file.get(), 63);
    return bytes && bytes->size() < 64 && isMarker(*bytes);
}


} // namespace

// Succeeds without writing when a valid marker is already there, whatever its number. Otherwise
// the first error ends the chain: each later step runs only while `error` is 0.
Status writeCardMarker(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    if (!card.valid())
        return failure(QStringLiteral("burn to"), destination, errno);
    const QByteArray asideName = nameOf(CardAside::folderName());
    // A folder that already exists is fine; `created` remembers whether the card's own directory
    // gained a name that must be synced at the end.
    const bool created = ::mkdirat(card.get(), asideName.constData(), 0777) == 0;
    if (!created && errno != EEXIST)
        return failure(QStringLiteral("create the folder"), asidePath(destination), errno);
    const CardFd aside = openCardFolderAt(card.get(), asideName);
    if (!aside.valid())
        return Status::failure(couldNot(QStringLiteral("burn to"), destination,
            QStringLiteral("\"%1\" is not a folder, and the burn keeps its own folder of that name")
                .arg(escapeControls(asidePath(destination)))));
    if (holdsMarkerAt(aside.get()))
        return Status();

    // Written whole under another name first: a marker cut short by a crash is no marker,
    // and must not take the place of a stopped burn's whole one.
    const QByteArray temporary = nameOf(CardMarker::fileName() + QStringLiteral(".new"));
    const QString path = markerPath(destination);
    // O_TRUNC reuses a temporary file left by an interrupted run, O_NOFOLLOW refuses a link, and
    // O_NONBLOCK keeps a FIFO of that name from holding up the open.
    CardFd out(::openat(aside.get(), temporary.constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!out.valid())
        return failure(QStringLiteral("write"), path, errno);
    struct stat info = {};
    // The open can still succeed on something other than a regular file, which is turned into
    // EINVAL before a byte is written.
    int error = ::fstat(out.get(), &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    if (error == 0)
        error = writeAllToFd(out.get(), CardMarker::bytes().constData(), CardMarker::bytes().size());
    if (error == 0)
        error = syncCardFd(out.get());
    if (error == 0 && ::close(out.release()) != 0)
        error = errno;
    // Renamed only after the bytes were synced and the close succeeded, so the final name never
    // stands for unwritten content. The folder is synced next, to make the new name durable.
    if (error == 0
        && ::renameat(
               aside.get(), temporary.constData(), aside.get(), nameOf(CardMarker::fileName()).constData())
            != 0)
        error = errno;
    if (error == 0)
        error = syncCardFd(aside.get());
    if (error == 0 && created)
        error = syncCardFd(card.get());
    if (error != 0) {
        ::unlinkat(aside.get(), temporary.constData(), 0);
        return failure(QStringLiteral("write"), path, error);
    }
    return Status();
}

Status removeCardMarker(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    if (!card.valid())
        return Status();
    const QByteArray asideName = nameOf(CardAside::folderName());
    {
        // The inner block ends this descriptor's life before the folder itself is deleted.
        const CardFd aside = openCardFolderAt(card.get(), asideName);
        if (!aside.valid())
            return Status();
        if (::unlinkat(aside.get(), nameOf(CardMarker::fileName()).constData(), 0) != 0 && errno != ENOENT)
            return failure(QStringLiteral("delete"), markerPath(destination), errno);
        ::unlinkat(aside.get(), nameOf(CardMarker::fileName() + QStringLiteral(".new")).constData(), 0);
    }
    return removeEmptyAsideFolder(destination);
}

Status removeEmptyAsideFolder(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    if (!card.valid())
        return Status();
    // The folder stays while it holds anything else: a lock file, or files a list put nowhere.
    const auto entries
        = DirectoryEntries::read(asidePath(destination), LinkRule::Keep, MissingFolder::IsEmpty);
    if (!entries || entries->begin() != entries->end())
        return Status();
    // Removing a directory fails if it is not empty, so a file that appeared after the listing is
    // kept, and that counts as success, as does a folder already gone.
    if (::unlinkat(card.get(), nameOf(CardAside::folderName()).constData(), AT_REMOVEDIR) != 0) {
        if (errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST)
            return Status();
        return failure(QStringLiteral("delete the folder"), asidePath(destination), errno);
    }
    if (const int error = syncCardFd(card.get()); error != 0)
        return failure(QStringLiteral("flush"), destination, error);
    return Status();
}

// False also when the card or the folder cannot be opened, so a caller cannot tell that from a
// missing marker.
bool holdsCardMarker(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    if (!card.valid())
        return false;
    const CardFd aside = openCardFolderAt(card.get(), nameOf(CardAside::folderName()));
    return aside.valid() && holdsMarkerAt(aside.get());
}

} // namespace vexmire
