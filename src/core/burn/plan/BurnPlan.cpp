// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/BurnPlan.h"

#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardEntryKind.h"
#include "core/burn/card/InParallel.h"
#include "core/burn/card/MenuRecord.h"
#include "core/burn/plan/BurnChecks.h"
#include "core/burn/plan/CardNames.h"

#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/FolderListing.h"
#include "core/common/Paths.h"
#include "core/editor/ModuleCheck.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#include <sys/stat.h>

namespace vexmire {

namespace {

constexpr int StaleFileLookups = 4;

// The entries' copies into "GAMES" and "MANUALS", in table order.
void planEntryCopies(const GameTable &table, BurnPlan &plan)
{
    const QString games = plan.folders[BurnPlan::Games].path + u'/';
    const QString manuals = plan.folders[BurnPlan::Manuals].path + u'/';
    plan.folders[BurnPlan::Games].copies.reserve(table.GameCount());
    for (int k = 0; k < table.GameCount(); ++k) {
        const GameEntry &entry = table.Games.at(k);
        const QString romName = entry.ROMName.trimmed();
        const QString rom = entry.ROMFileName.trimmed();
        const QString manual = entry.ManualFileName.trimmed();
        auto target = [&](const QString &folder, QStringView extension) {
            QString path;
            path.reserve(folder.size() + romName.size() + extension.size());
            return path.append(folder).append(romName).append(extension);
        };
        if (!rom.isEmpty())
            plan.folders[BurnPlan::Games].copies.append({ rom, target(games, u".BIN"), {}, k });
        if (!manual.isEmpty())
            plan.folders[BurnPlan::Manuals].copies.append(
                { manual, target(manuals, u".TXT"), {}, k });
    }
}

bool isValidUtf8(QByteArrayView name)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(name);
    return !decoder.hasError();
}

FileIdentity identityOfNative(const QByteArray &path, bool followLink)
{
    struct stat info = {};
    if ((followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0)
        return FileIdentity();
    return FileIdentity { qint64(info.st_size), quint64(info.st_dev), quint64(info.st_ino),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

// In listing order: the files of one folder share its path, so their paths order as their
// names do (`names`: each file's name as stored). Names of printable ASCII, which show as
// they are, are sorted as bytes.
void sortByName(QList<StaleFile> &files, const std::vector<QByteArrayView> &names)
{
    QList<StaleFile> sorted;
    sorted.reserve(files.size());
    if (std::all_of(names.begin(), names.end(), isPrintableAscii)) {
        for (const std::size_t i : asciiListingOrder(names))
            sorted.append(std::move(files[qsizetype(i)]));
    } else {
        QStringList paths;
        paths.reserve(files.size());
        for (const StaleFile &file : std::as_const(files))
            paths.append(file.path);
        for (const qsizetype i : listingOrder(paths))
            sorted.append(std::move(files[i]));
    }
    files = std::move(sorted);
}

// A module that cannot be copied: a named pipe, device or socket (or a link to one) would
// hang or feed the card endless bytes, and a link that leads nowhere is a module missing.
Status refuseModuleEntry(const QString &modules, const DirectoryEntries::Entry &entry)
{
    const QString path = modules + displayName(entry.name);
    const QByteArray native = QFile::encodeName(modules) + entry.name.toByteArray();
    QString reason;
    if (entry.type == EntryType::Unreachable) {
        reason = QStringLiteral("It is a symbolic link that leads to nothing that can be read (%1)")
                     .arg(systemReason(entry.error));
    } else {
        struct stat info = {};
        const bool known = ::stat(native.constData(), &info) == 0;
        const QString kind = !known                          ? QStringLiteral("a special file")
            : S_ISFIFO(info.st_mode)                         ? QStringLiteral("a named pipe")
            : S_ISSOCK(info.st_mode)                         ? QStringLiteral("a socket")
            : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? QStringLiteral("a device")
                                                             : QStringLiteral("a special file");
        reason = entry.viaLink
            ? QStringLiteral("It is a symbolic link to %1, and the burn copies only files").arg(kind)
            : QStringLiteral("It is %1, and the burn copies only files").arg(kind);
    }
    return Status::failure(couldNot(QStringLiteral("copy"), path, reason));
}

// Every file of the program folder's "BANKING" and "STARTUP", under the same names, in
// listing order, links followed to the files they lead to; hidden files and folders stay
// behind; anything else is refused.
Status planModuleCopies(const QString &appFolder, BurnPlan &plan)
{
    for (const int f : { BurnPlan::Banking, BurnPlan::Startup }) {
        CardFolder &folder = plan.folders.at(f);
        const QString modules = resolveIgnoringCase(appFolder, folder.name) + u'/';
        const auto entries = DirectoryEntries::read(modules, LinkRule::Follow, MissingFolder::IsEmpty);
        if (!entries)
            return entries.status();
        QStringList names;
        for (const DirectoryEntries::Entry &entry : *entries) {
            if (entry.name.startsWith('.') || entry.type == EntryType::Folder)
                continue;
            if (entry.type != EntryType::File)
                return refuseModuleEntry(modules, entry);
            if (!isValidUtf8(entry.name))
                return Status::failure(couldNot(QStringLiteral("copy"), modules + displayName(entry.name),
                    QStringLiteral("Its name is not valid UTF-8, so the burn cannot name it on the card")));
            names.append(QString::fromUtf8(entry.name));
        }
        sortListing(names);
        for (const QString &name : names)
            folder.copies.append({ modules + name, folder.path + u'/' + name, {}, -1 });
    }
    return Status();
}

// What each folder's preparation deletes: its plain files and the links among them that
// lead to files (the links themselves), by their bytes, also names that are not valid
// UTF-8; and the burn's own hidden leftovers of an empty ROM name (".BIN", ".TXT"). The
// other entries stay, and are noted for the target check.
Status planDeletions(BurnPlan &plan)
{
    for (int f = 0; f < BurnPlan::FolderCount; ++f) {
        CardFolder &folder = plan.folders.at(f);
        if (!folder.exists)
            continue;
        const QString prefix = folder.path + u'/';
        const QByteArray nativePrefix = QFile::encodeName(prefix);
        const auto entries = DirectoryEntries::read(prefix, LinkRule::Keep, MissingFolder::IsEmpty);
        if (!entries)
            return entries.status();
        const QByteArray ownLeftover = f == BurnPlan::Games ? QByteArray(".BIN")
            : f == BurnPlan::Manuals                        ? QByteArray(".TXT")
                                                            : QByteArray();
        std::vector<QByteArrayView> names;
        for (const DirectoryEntries::Entry &entry : *entries) {
            const QByteArray native = nativePrefix + entry.name.toByteArray();
            const QString path = prefix + displayName(entry.name);
            EntryType type = entry.type;
            bool isLink = false;
            if (type == EntryType::Link) {
                struct stat info = {};
                if (::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode))
                    isLink = true;
            }
            if (type != EntryType::File && !isLink) {
                folder.otherEntries.append({ path, entryKind(type, native) });
                continue;
            }
            const bool hidden = entry.name.startsWith('.');
            if (hidden
                && (ownLeftover.isEmpty() || entry.name.compare(ownLeftover, Qt::CaseInsensitive) != 0))
                continue;
            folder.staleFiles.append({ path, FileIdentity(), native, isLink });
            names.push_back(entry.name);
        }
        sortByName(folder.staleFiles, names);
    }
    return Status();
}

// The identities of the files the deletions take, where a source may be one of them: in a
// folder on a device that holds a source. Elsewhere no source can be the same file, and
// looking at each of thousands of card files would cost a round trip to a FUSE driver each.
void identifyStaleFilesNearSources(BurnPlan &plan)
{
    QSet<quint64> sourceDevices;
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies)
            sourceDevices.insert(copy.identity.device);
    }
    std::vector<StaleFile *> near;
    for (CardFolder &folder : plan.folders) {
        if (!folder.exists || folder.staleFiles.isEmpty())
            continue;
        struct stat info = {};
        const bool known = ::stat(QFile::encodeName(folder.path).constData(), &info) == 0;
        if (known && !sourceDevices.contains(quint64(info.st_dev)))
            continue;
        for (StaleFile &stale : folder.staleFiles) {
            // A link frees no room, and deleting it destroys nothing it leads to.
            if (!stale.isLink)
                near.push_back(&stale);
        }
    }
    // Several looks at once: thousands of files where the sources lie on the card's disk.
    inParallel(qsizetype(near.size()), StaleFileLookups, [&](qsizetype i) {
        near[size_t(i)]->identity = identityOfNative(near[size_t(i)]->nativePath, false);
    });
}

// Notes for each source the card file it is, as the card resolves names (SourcesOnCard).
void findSourcesOnCard(BurnPlan &plan)
{
    SourcesOnCard onCard(plan);
    for (CardFolder &folder : plan.folders) {
        for (CardFileCopy &copy : folder.copies)
            copy.sourceOnCard = onCard.cardFileOf(copy);
    }
}

// A plain-file source that is the card file its own target names holds the target's bytes
// already: it stays where it lies and keeps its spelling (a definition may name it), neither
// deleted, nor moved aside, nor copied onto itself.
void keepSourcesInPlace(BurnPlan &plan)
{
    for (CardFolder &folder : plan.folders) {
        if (folder.staleFiles.isEmpty())
            continue;
        CardSpellings spellings(folder.staleFiles);
        QList<bool> stays(folder.staleFiles.size(), false);
        bool any = false;
        for (CardFileCopy &copy : folder.copies) {
            if (copy.sourceOnCard.isEmpty() || !copy.sourceChecked.isKnown())
                continue;
            const qsizetype found = spellings.find(lastPathComponent(copy.target));
            if (found < 0 || folder.staleFiles.at(found).path != copy.sourceOnCard)
                continue;
            copy.target = copy.sourceOnCard;
            copy.keep = true;
            copy.inPlace = true;
            stays[found] = true;
            any = true;
        }
        if (!any)
            continue;
        QList<StaleFile> deleted;
        for (qsizetype i = 0; i < folder.staleFiles.size(); ++i) {
            if (!stays.at(i))
                deleted.append(folder.staleFiles.at(i));
        }
        folder.staleFiles = std::move(deleted);
    }
}

// Sources that the deletions would destroy, each with the card's file that holds it: a
// file that is deleted, or the old menu file.
QList<EndangeredSource> endangeredSources(const BurnPlan &plan)
{
    QSet<QString> deleted;
    if (plan.menuFileExists)
        deleted.insert(plan.menuFile);
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles) {
            if (!stale.isLink)
                deleted.insert(stale.path);
        }
    }
    QList<EndangeredSource> endangered;
    QSet<QString> seen; // a source copied twice (a manual two games share) is moved aside once
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (!copy.sourceOnCard.isEmpty() && deleted.contains(copy.sourceOnCard)
                && !seen.contains(copy.source)) {
                seen.insert(copy.source);
                endangered.append({ copy.source, copy.sourceOnCard });
            }
        }
    }
    return endangered;
}

} // namespace

Expected<BurnPlan> planCardLayout(
    const GameTable &table, const QString &destination, const QString &appFolder, CardAccess access)
{
    BurnPlan plan;
    plan.destination = destination;
    plan.access = access;
    plan.menuBytes = menuFileBytes(table);
    if (Status usable = refuseUnusableDestination(plan); !usable)
        return usable;
    planEntryCopies(table, plan);
    if (Status fit = refuseUnfitRomNames(table); !fit)
        return fit;
    if (Status unique = refuseSharedNames(table, plan); !unique)
        return unique;
    if (Status listed = planModuleCopies(appFolder, plan); !listed)
        return listed;
    if (Status listed = planDeletions(plan); !listed)
        return listed;
    if (Status free = refuseBlockedTargets(plan); !free)
        return free;
    if (Status readable = refuseUnreadableSources(table, plan); !readable)
        return readable;
    identifyStaleFilesNearSources(plan);
    findSourcesOnCard(plan);
    keepSourcesInPlace(plan);
    plan.endangeredSources = endangeredSources(plan);
    return plan;
}

Expected<BurnPlan> planBurn(const GameTable &table, const QString &destination, const QString &appFolder)
{
    if (Status modules = refuseMissingModuleFolders(appFolder); !modules)
        return modules;
    auto plan = planCardLayout(table, destination, appFolder);
    if (!plan)
        return plan;
    if (Status fits = refuseFilesTooLargeForFat(table, *plan); !fits)
        return fits;
    if (Status room = refuseOverfullVolume(*plan); !room)
        return room;
    return plan;
}

} // namespace vexmire
