// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/DestinationGuards.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardEntryKind.h"
#include "core/burn/card/CardMarker.h"
#include "core/burn/card/CardRecord.h"

#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace vexmire {

namespace {

// How many of the files a message names.
constexpr qsizetype NamedFiles = 3;

// Decides whether a burn or update may work on a destination, and words the refusals. Two guards
// compare folders by the system's identity, so that neither the definition nor the program folder
// lies in one of the card's four folders. Separately, showsEarlierBurn() looks for traces of a
// burn, and notACardOf() uses that answer, the plan and the list from cardFilesOf() to count the
// files that would be lost. NotACard then turns the count and the first names into a question, a
// refusal or a note.
bool statOf(const QString &path, struct stat &info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// Five files with three names kept give "a", "b", "c" and 2 more; two files give "a" and "b". The
// number is put in before the names are joined on, so a "%1" inside a file name stays as it is.
QString namesText(const NotACard &card)
{
    QStringList quoted;
    for (const QString &name : card.firstNames)
        quoted.append(u'"' + escapeControls(name) + u'"');
    if (card.count > card.firstNames.size())
        return quoted.join(QStringLiteral(", "))
            + QStringLiteral(" and %1 more").arg(card.count - card.firstNames.size());
    if (quoted.size() < 2)
        return quoted.join(QString());
    return quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + quoted.last();
}

// "it holds no menu file, but its folders hold N files that the burn would delete: <names>"
QString holdsText(const NotACard &card)
{
    // The three texts go in with one arg() call, which replaces all places in a single pass: a
    // file name holding "%2" is not taken for a place to fill.
    return QStringLiteral("holds no menu file, but its folders hold %1 that the %2 would delete: %3")
        .arg(card.count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(card.count),
            card.update ? QStringLiteral("update") : QStringLiteral("burn"), namesText(card));
}

QString forceText(const NotACard &card)
{
    return card.update ? QStringLiteral("--force updates anyway.") : QStringLiteral("--force burns anyway.");
}

} // namespace

namespace {

// The one of the four folders (its name as the card spells it) that is, by the system's
// identity, one of `folders`; empty when none is.
QString cardFolderAmong(const QString &destination, const QList<struct stat> &folders)
{
    // Nothing to compare with, so the destination need not be read.
    if (folders.isEmpty())
        return QString();
    const auto entries = DirectoryEntries::read(destination, LinkRule::Keep);
    if (!entries)
        return QString(); // the burn's own checks say why
    for (const QString &name : { QStringLiteral("BANKING"), QStringLiteral("STARTUP"),
             QStringLiteral("GAMES"), QStringLiteral("MANUALS") }) {
        const DirectoryEntries::Entry *entry = findEntry(*entries, name);
        if (!entry || entry->type != EntryType::Folder)
            continue;
        struct stat folder = {};
        if (!statOf(withTrailingSeparator(destination) + QString::fromUtf8(entry->name), folder))
            continue;
        for (const struct stat &other : folders) {
            // Device and inode together identify a folder, so another spelling of the path, or a
            // symbolic link on the way to it, still matches where comparing text would not.
            if (folder.st_dev == other.st_dev && folder.st_ino == other.st_ino)
                return displayName(entry->name);
        }
    }
    return QString();
}

} // namespace

Status refuseDefinitionInCardFolder(const QString &destination, const QString &definitionFile)
{
    if (definitionFile.isEmpty())
        return Status();
    // Only the folder that directly holds the definition is compared. When its identity cannot be
    // read the guard lets the run go on.
    struct stat definitionFolder = {};
    if (!statOf(QFileInfo(definitionFile).absolutePath(), definitionFolder))
        return Status();
    if (const QString folderName = cardFolderAmong(destination, { definitionFolder }); !folderName.isEmpty())
        return Status::failure(QStringLiteral(
            "The definition \"%1\" lies in the card's \"%2\" folder, which the burn empties; move "
            "it out first.")
                                   .arg(escapeControls(definitionFile), folderName));
    return Status();
}

Status refuseProgramFolderInCardFolder(const QString &destination, const QString &appFolder)
{
    if (appFolder.isEmpty())
        return Status();
    QList<struct stat> above;
    // The folder itself and those above it are compared, since emptying any of them would reach
    // the program: for "/card/GAMES/tools" it is "/card/GAMES" that matches. Folders that cannot
    // be looked up are left out.
    for (const QString &folder : pathAndFoldersAbove(appFolder)) {
        if (struct stat info = {}; statOf(folder, info))
            above.append(info);
    }
    if (const QString folderName = cardFolderAmong(destination, above); !folderName.isEmpty())
        return Status::failure(QStringLiteral(
            "The program folder \"%1\" lies in the card's \"%2\" folder, which the burn empties; "
            "move it out first.")
                                   .arg(escapeControls(appFolder), folderName));
    return Status();
}

// Any one sign is enough: a regular menu file, the marker, the record or files left aside. A
// destination that cannot be listed counts as showing none, which leaves the decision to the count
// in notACardOf().
bool showsEarlierBurn(const QString &destination)
{
    const auto entries = DirectoryEntries::read(destination, LinkRule::Keep);
    if (!entries)
        return false;
    // Only what a burn leaves counts: a folder of the user's own may hold anything at these
    // names, and a planted empty file or pipe must not let its files be deleted.
    if (const DirectoryEntries::Entry *menu = findEntry(*entries, QStringLiteral("MENU.VXM"));
        menu && menu->type == EntryType::File)
        return true;
    return holdsCardMarker(destination) || holdsCardRecord(destination) || holdsFilesLeftAside(destination);
}

QString NotACard::question() const
{
    return escapeControls(destination) + u' ' + holdsText(*this)
        + (update ? QStringLiteral(". Update anyway?") : QStringLiteral(". Burn anyway?"));
}

QString NotACard::refusal() const
{
    return QStringLiteral("Could not %1 \"%2\": it %3. %4")
        .arg(update ? QStringLiteral("update") : QStringLiteral("burn to"), escapeControls(destination),
            holdsText(*this), forceText(*this));
}

QString NotACard::note() const
{
    return u'"' + escapeControls(destination) + QStringLiteral("\" ") + holdsText(*this)
        + QStringLiteral(". ") + forceText(*this);
}

// Takes the stale files of every folder in plan order. Call it on the burn's plan, before an
// update's plan drops the files it keeps.
QStringList cardFilesOf(const BurnPlan &plan)
{
    QStringList files;
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles)
            files.append(stale.path);
    }
    return files;
}

NotACard notACardOf(const BurnPlan &plan, const QStringList &cardFiles, bool update, bool burnedBefore)
{
    NotACard card;
    card.destination = plan.destination;
    card.update = update;
    // A count of zero with no names means there is nothing to object to; a destination burned
    // before, or holding a menu file, gets that answer whatever its folders hold.
    if (burnedBefore || plan.menuFileExists)
        return card;
    // Only copies marked keep are spared. A file that would be written over still counts, because
    // what it holds now would be lost.
    QSet<QString> kept;
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.keep)
                kept.insert(copy.target);
        }
    }
    for (const QString &file : cardFiles) {
        if (kept.contains(file))
            continue;
        // Counting goes on after the names are full: with five card files, one of them kept, the
        // count is 4 with three names, and the message ends "and 1 more". Names are shown relative
        // to the destination, or whole when the path does not begin with it.
        if (card.firstNames.size() < NamedFiles)
            card.firstNames.append(
                file.startsWith(plan.destination) ? file.mid(plan.destination.size()) : file);
        ++card.count;
    }
    return card;
}

} // namespace vexmire
