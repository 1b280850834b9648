// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/BurnChecks.h"

#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardEntryKind.h"
#include "core/burn/card/CardVolume.h"
#include "core/burn/card/InParallel.h"

#include "core/archive/SourceReader.h"

#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/FsPath.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

namespace fs = std::filesystem;

// How many sources are looked at at once.
constexpr int SourceLookups = 4;

// The index counts from 0 as in table.Games, while the message counts from 1: index 0 reads as
// entry 1. Control characters in the name are escaped so that they reach the message as visible
// text.
QString describeEntry(int index, const GameEntry &entry)
{
    return QStringLiteral("entry %1 (\"%2\")").arg(index + 1).arg(escapeControls(entry.MenuEntry.trimmed()));
}

// For a description that opens a sentence: "entry 3" becomes "Entry 3". The check for empty text
// comes first because at(0) needs a character to be there.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Covers both control ranges and the delete character between them: below 0x20, and 0x7F up to and
// including 0x9F. A space (0x20) passes, as does 0xA0.
bool holdsControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
}

// The verb follows the plan's access, so that a plan that writes nothing does not report a failed
// burn.
Status refuseDestination(const BurnPlan &plan, const QString &reason)
{
    return Status::failure(
        couldNot(plan.access == CardAccess::ReadOnly ? QStringLiteral("check") : QStringLiteral("burn to"),
            plan.destination, reason));
}

QString quoted(const QString &path)
{
    return u'"' + escapeControls(path) + u'"';
}

// What stands at a name where the burn needs a file (or a folder) is anything else.
Status refuseWrongKind(const BurnPlan &plan, const QString &path, const QString &kind, bool folderNeeded)
{
    // The kind is matched by its wording. refuseBlockedTargets() passes this very text for links
    // to files, so changing it on one side alone would give the general message below instead.
    if (kind == u"a symbolic link")
        return refuseDestination(plan,
            QStringLiteral("%1 is a symbolic link, and the burn writes nothing through links")
                .arg(quoted(path)));
    return refuseDestination(plan,
        QStringLiteral("%1 is %2, and the burn needs a %3 of that name")
            .arg(quoted(path), kind, folderNeeded ? QStringLiteral("folder") : QStringLiteral("file")));
}

// The burn creates and deletes files in the folder.
Status refuseUnwritable(const BurnPlan &plan, const QString &folder)
{
    // Creating and deleting names in a folder takes both write and search permission on it.
    // AT_EACCESS asks for the effective user, the one that file operations are judged by, where
    // the default would ask for the real user.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return Status();
    return refuseDestination(
        plan, QStringLiteral("%1 cannot be written: %2").arg(quoted(folder), systemReason(errno)));
}

// The same file on disk: one canonical path, or one file by the system's own identity.
bool sameFile(const QString &a, const QString &b)
{
    // Equal text is settled first, without touching the disk.
    if (a == b)
        return true;
    // canonicalFilePath() is empty for a file that does not exist. Without the test for empty, two
    // different missing files would count as one.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    // Also finds two hard links to one file, whose canonical paths differ. When the system cannot
    // compare them, the files count as different, and the caller refuses the shared name.
    std::error_code error;
    return fs::equivalent(fsPath(a), fsPath(b), error) && !error;
}

// Remembers the first copy stored under each upper-cased name and compares later copies of that
// name with it. "Tetris.BIN" and "TETRIS.BIN" share the key "TETRIS.BIN" and are refused unless
// both come from one file. Each copy's entry must be a valid table index because the message looks
// it up, so this does not suit module copies, whose entry is -1.
Status refuseSharedNamesIn(const GameTable &table, const CardFolder &folder, const QString &what)
{
    struct StoredName
    {
        int entry;
        QString source;
        QString name;
    };
    QHash<QString, StoredName> byName;
    byName.reserve(folder.copies.size());
    for (const CardFileCopy &copy : folder.copies) {
        const QString name = lastPathComponent(copy.target);
        const QString key = name.toUpper();
        const auto found = byName.constFind(key);
        if (found == byName.constEnd()) {
            byName.insert(key, { copy.entry, copy.source, name });
            continue;
        }
        // Two entries may share one file: both copies write the same bytes under the name, and
        // refuseOverfullVolume() counts their room once.
        if (sameFile(found->source, copy.source))
            continue;
        return Status::failure(
            QStringLiteral("%1 and %2 would store different %3 under one name in \"%4\" (\"%5\" and \"%6\"). "
                           "Give one of them another ROM name.")
                .arg(capitalised(describeEntry(found->entry, table.Games.at(found->entry))),
                    describeEntry(copy.entry, table.Games.at(copy.entry)), what, folder.name, found->name,
                    name));
    }
    return Status();
}

// With blocks of 4096 bytes, a size of 1 gives 4096, 4096 stays 4096, 4097 gives 8192 and 0 stays
// 0. The block must be greater than zero.
qint64 roundUpToBlock(qint64 size, qint64 block)
{
    return (size + block - 1) / block * block;
}

// The C locale keeps the number's form the same whatever the user's settings: 1536 bytes read
// "1.50 KiB".
QString dataSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

} // namespace

// Has to run before planEntryCopies() and planModuleCopies(), which build their targets from the
// folder paths set here.
Status refuseUnusableDestination(BurnPlan &plan)
{
    std::error_code error;
    // Links are followed here, so the destination itself may be a link to a folder. The ban on
    // links concerns the names inside it.
    const auto status = fs::status(fsPath(plan.destination), error);
    if (error || !fs::exists(status))
        return refuseDestination(plan, systemReason(error ? error.value() : ENOENT));
    if (!fs::is_directory(status))
        return refuseDestination(plan, systemReason(ENOTDIR));
    const auto entries = DirectoryEntries::read(plan.destination, LinkRule::Keep);
    if (!entries)
        return entries.status();

    // Found as the file system lists them, links not followed: a link at one of these names
    // would take the burn's deletions and writes elsewhere.
    auto locate = [&](const QString &name, EntryType &type) {
        // A name that is not there is reported as Unreachable, which the checks below let pass.
        // The path then takes the burn's own spelling, while an entry that was found keeps the
        // card's: "games" on the card gives a path ending in "games". Names are appended directly,
        // so the destination must already end with a separator.
        const DirectoryEntries::Entry *entry = findEntry(*entries, name);
        type = entry ? entry->type : EntryType::Unreachable;
        return entry ? plan.destination + QString::fromUtf8(entry->name) : plan.destination + name;
    };
    EntryType menuType;
    plan.menuFile = locate(QStringLiteral("MENU.VXM"), menuType);
    plan.menuFileExists = menuType == EntryType::File;
    if (menuType != EntryType::File && menuType != EntryType::Unreachable)
        return refuseWrongKind(
            plan, plan.menuFile, entryKind(menuType, QFile::encodeName(plan.menuFile)), false);
    // The old menu file's size is counted as freed room in refuseOverfullVolume().
    if (plan.menuFileExists)
        plan.oldMenuFile = identityOf(plan.menuFile);

    // Names are given out by position, so this order must agree with the BurnPlan folder constants
    // by which the rest of the plan picks its folders.
    static const std::array<QString, BurnPlan::FolderCount> names = { QStringLiteral("BANKING"),
        QStringLiteral("STARTUP"), QStringLiteral("GAMES"), QStringLiteral("MANUALS") };
    for (int f = 0; f < BurnPlan::FolderCount; ++f) {
        CardFolder &folder = plan.folders.at(f);
        folder.name = names.at(f);
        EntryType type;
        folder.path = locate(folder.name, type);
        // A missing folder is no error. It keeps its planned path, has no deletions to plan, and
        // is charged one block in refuseOverfullVolume().
        folder.exists = type == EntryType::Folder;
        if (type != EntryType::Folder && type != EntryType::Unreachable)
            return refuseWrongKind(plan, folder.path, entryKind(type, QFile::encodeName(folder.path)), true);
    }

    // A plan that only reads needs no write permission, so it is complete at this point.
    if (plan.access == CardAccess::ReadOnly)
        return Status();
    if (Status writable = refuseUnwritable(plan, plan.destination); !writable)
        return writable;
    for (const CardFolder &folder : plan.folders) {
        // There is nothing to test yet on a missing folder; creating it depends on the
        // destination, which was tested above.
        if (!folder.exists)
            continue;
        if (Status writable = refuseUnwritable(plan, folder.path); !writable)
            return writable;
    }
    return Status();
}

Status refuseUnfitRomNames(const GameTable &table)
{
    for (int k = 0; k < table.GameCount(); ++k) {
        const GameEntry &entry = table.Games.at(k);
        // An entry with neither file stores nothing under its ROM name, so an empty or odd name
        // does no harm there.
        if (entry.ROMFileName.isBlank() && entry.ManualFileName.isBlank())
            continue;
        // Trimmed just as planEntryCopies() trims it, so the name judged is the one that the
        // targets carry.
        const QString romName = entry.ROMName.trimmed();
        if (const QString problem = cardFileNameProblem(romName); !problem.isEmpty())
            return Status::failure(
                QStringLiteral("The ROM name \"%1\" of %2 cannot name a file on the card: %3.")
                    .arg(escapeControls(romName), describeEntry(k, entry), problem));
    }
    return Status();
}

// The folders are checked apart because a game's image and manual share one ROM name by design.
// Only a clash within a folder matters.
Status refuseSharedNames(const GameTable &table, const BurnPlan &plan)
{
    if (Status unique
        = refuseSharedNamesIn(table, plan.folders[BurnPlan::Games], QStringLiteral("ROM images"));
        !unique)
        return unique;
    return refuseSharedNamesIn(table, plan.folders[BurnPlan::Manuals], QStringLiteral("manuals"));
}

// Needs the entry lists that planDeletions() fills. Plain files are left out of the lookup because
// the burn may delete or replace them.
Status refuseBlockedTargets(const BurnPlan &plan)
{
    for (const CardFolder &folder : plan.folders) {
        // Maps an upper-cased name to the entry that blocks it. A null pointer marks a link to a
        // file, which is listed among the stale files and has no CardEntry.
        QHash<QString, const CardEntry *> others;
        for (const CardEntry &entry : folder.otherEntries)
            others.insert(lastPathComponent(entry.path).toUpper(), &entry);
        for (const StaleFile &stale : folder.staleFiles) {
            if (stale.isLink)
                others.insert(lastPathComponent(stale.path).toUpper(), nullptr);
        }
        if (others.isEmpty())
            continue;
        for (const CardFileCopy &copy : folder.copies) {
            const auto found = others.constFind(lastPathComponent(copy.target).toUpper());
            if (found == others.constEnd())
                continue;
            if (*found)
                return refuseWrongKind(plan, (*found)->path, (*found)->kind, false);
            // A link to a file, listed with the files.
            for (const StaleFile &stale : folder.staleFiles) {
                // The map holds no path for a link, so the list is searched again for the name
                // that matched, to show it as the card spells it.
                if (stale.isLink && lastPathComponent(stale.path).toUpper() == found.key())
                    return refuseWrongKind(plan, stale.path, QStringLiteral("a symbolic link"), false);
            }
        }
    }
    return Status();
}

Status refuseUnreadableSources(const GameTable &table, BurnPlan &plan)
{
    // Entries first, in folder order (their images, then their manuals), then the modules.
    struct Source
    {
        // Points into the plan's own lists, which must not grow or shrink while the sources are in
        // use.
        CardFileCopy *copy;
        bool isImage;
    };
    std::vector<Source> sources;
    for (const int f : { BurnPlan::Games, BurnPlan::Manuals, BurnPlan::Banking, BurnPlan::Startup }) {
        for (CardFileCopy &copy : plan.folders.at(f).copies)
            sources.push_back({ &copy, f == BurnPlan::Games });
    }
    // Looked at several at once (thousands of stat calls, each waiting on the sources' file
    // system), then judged in order, so that the refusal is the one of the first source.
    std::vector<Expected<FileIdentity>> found(sources.size(), Expected<FileIdentity>(Status()));
    ArchiveListings listings; // an archive of many images is listed once
    inParallel(qsizetype(sources.size()), SourceLookups,
        [&](qsizetype i) {
            CardFileCopy &copy = *sources[size_t(i)].copy;
            // Also fills sourceChecked, which keepSourcesInPlace() later consults before it leaves
            // a file where it lies.
            found[size_t(i)] = inspectSource(copy.source, &listings, &copy.sourceChecked);
        });
    for (size_t i = 0; i < sources.size(); ++i) {
        CardFileCopy &copy = *sources[i].copy;
        // Modules get the word "manual" here too, but the messages that use it are limited to
        // copies with an entry.
        const QString what = sources[i].isImage ? QStringLiteral("ROM image") : QStringLiteral("manual");
        // Judged ahead of the lookup's result, so that such a path is refused for its control
        // character and not as a file that cannot be found.
        if (copy.entry >= 0 && holdsControl(copy.source))
            return Status::failure(
                QStringLiteral("The %1 path of %2 holds a control character, which no file name can hold.")
                    .arg(what, describeEntry(copy.entry, table.Games.at(copy.entry))));
        const Expected<FileIdentity> &identity = found[i];
        if (!identity && copy.entry >= 0)
            return Status::failure(
                QStringLiteral("%1 It is the %2 of %3.")
                    .arg(identity.message(), what, describeEntry(copy.entry, table.Games.at(copy.entry))));
        // A module belongs to no entry, so the reader's own message is passed on as it is.
        if (!identity)
            return identity.status();
        // The size and device stored here feed the two size checks and the search for card files
        // that are themselves sources.
        copy.identity = *identity;
    }
    return Status();
}

// Relies on the source sizes that refuseUnreadableSources() fills in, and reports the first file
// that is too large.
Status refuseFilesTooLargeForFat(const GameTable &table, const BurnPlan &plan)
{
    if (!isOnFatVolume(plan.destination))
        return Status();
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.identity.size <= FatLargestFile)
                continue;
            QString message
                = QStringLiteral("%1 is %2, and the FAT file system of %3 holds no file of 4 GiB or more.")
                      .arg(quoted(copy.source), dataSize(copy.identity.size), quoted(plan.destination));
            // The folder is recognised by its address, which works because the loop takes it by
            // reference; a copy would not compare equal to the plan's own folder.
            if (copy.entry >= 0)
                message += QStringLiteral(" It is the %1 of %2.")
                               .arg(&folder == &plan.folders[BurnPlan::Games] ? QStringLiteral("ROM image")
                                                                              : QStringLiteral("manual"),
                                   describeEntry(copy.entry, table.Games.at(copy.entry)));
            return Status::failure(message);
        }
    }
    return Status();
}

// Works out written less freed, in blocks. With blocks of 4096 bytes, a new file of 5000 takes
// 8192, a deleted one of 3000 frees 4096, and 4096 are needed. The result may be negative, which
// passes. Files kept in place must already be marked and taken off the stale lists, as
// keepSourcesInPlace() does.
Status refuseOverfullVolume(const BurnPlan &plan)
{
    const QStorageInfo volume(plan.destination);
    if (!volume.isValid() || volume.bytesTotal() <= 0)
        return Status();
    // A block size of zero or less becomes 1, which avoids a division by zero and counts plain
    // bytes.
    const qint64 block = qMax<qint64>(volume.blockSize(), 1);
    qint64 written = roundUpToBlock(plan.menuBytes.size(), block);
    qint64 freed = roundUpToBlock(plan.oldMenuFile.size, block);
    for (const CardFolder &folder : plan.folders) {
        // The folder itself will take room once created, counted as one block.
        if (!folder.exists)
            written += block;
        // A name written twice (two entries, one file) takes its room once.
        // All targets of a folder lie in it: their names tell them apart.
        QSet<QString> counted;
        counted.reserve(folder.copies.size());
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.inPlace)
                continue; // it stays, and takes no more room than it does
            const qsizetype before = counted.size();
            // Cutting off the folder's path leaves the separator and the name, such as
            // "/TETRIS.BIN". Inserting a name a second time leaves the set's size unchanged, and
            // that is how the repeat is noticed.
            counted.insert(QStringView(copy.target).sliced(folder.path.size()).toString().toUpper());
            if (counted.size() != before)
                written += roundUpToBlock(copy.identity.size, block);
        }
        for (const StaleFile &stale : folder.staleFiles)
            freed += roundUpToBlock(stale.identity.size, block);
    }
    qint64 needed = written - freed;
    // Looking at each remaining file can be slow on a card, so it is done only when the first
    // count falls short.
    if (needed > volume.bytesAvailable()) {
        // The files that are deleted and were not looked at yet free room as well.
        for (const CardFolder &folder : plan.folders) {
            for (const StaleFile &stale : folder.staleFiles) {
                // Links are not credited with any room, and files with a known identity were
                // already counted above.
                if (stale.isLink || stale.identity.isKnown())
                    continue;
                struct stat info = {};
                // A file that cannot be looked at is credited with nothing, so the estimate errs
                // towards needing more room.
                if (::lstat(stale.nativePath.constData(), &info) == 0)
                    needed -= roundUpToBlock(qint64(info.st_size), block);
            }
        }
    }
    if (needed > volume.bytesAvailable())
        return Status::failure(
            QStringLiteral(
                "There is not enough room on the drive of \"%1\": the burn needs %2, and %3 are free.")
                .arg(escapeControls(plan.destination), dataSize(needed), dataSize(volume.bytesAvailable())));
    return Status();
}

} // namespace vexmire
