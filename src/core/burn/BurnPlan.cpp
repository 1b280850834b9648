/*
 * Builds the burn plan as a chain of steps that share one BurnPlan: the planning helpers add
 * copies and deletions to it, and the refusing checks between them end the chain at the first
 * failure. Order matters, as the copy targets need the folder paths, and the last step, which
 * looks for sources that the burn would delete, needs both the copies and the deletions. No file
 * is copied or deleted here.
 */
#include "BurnPlan.h"

#include "BurnChecks.h"
#include "CardCopy.h"
#include "MenuRecord.h"

#include "core/common/FileSystem.h"
#include "core/common/Paths.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <utility>

namespace vexmire {

namespace {

// The entries' copies into "GAMES" and "MANUALS", in table order.
void planEntryCopies(const GameTable &table, BurnPlan &plan)
{
    // The folder paths must be set by now: with an empty path the targets would start at "/".
    const QString games = plan.folders[BurnPlan::Games].path + u'/';
    const QString manuals = plan.folders[BurnPlan::Manuals].path + u'/';
    for (int k = 0; k < table.GameCount(); ++k) {
        const GameEntry &entry = table.Games.at(k);
        const QString romName = entry.ROMName.trimmed();
        const QString rom = entry.ROMFileName.trimmed();
        const QString manual = entry.ManualFileName.trimmed();
        // The last value ties the copy to its table entry. The identity starts blank and has to be
        // filled before endangeredSources() reads it.
        if (!rom.isEmpty())
            plan.folders[BurnPlan::Games].copies.append(
                { rom, games + romName + QStringLiteral(".BIN"), {}, k });
        if (!manual.isEmpty())
            plan.folders[BurnPlan::Manuals].copies.append(
                { manual, manuals + romName + QStringLiteral(".TXT"), {}, k });
    }
}

// Every file of the program folder's "BANKING" and "STARTUP", under the same names.
Status planModuleCopies(const QString &appFolder, BurnPlan &plan)
{
    for (const int f : { BurnPlan::Banking, BurnPlan::Startup }) {
        CardFolder &folder = plan.folders.at(f);
        const QString modules = resolveIgnoringCase(appFolder, folder.name) + u'/';
        const auto names = listFolder(modules, QStringLiteral("*.*"));
        if (!names)
            return names.status();
        // The -1 says that no table entry stands behind the copy.
        for (const QString &name : *names)
            folder.copies.append({ modules + name, folder.path + u'/' + name, {}, -1 });
    }
    return Status();
}

// What each folder's preparation deletes: its listed files, and the burn's own hidden
// leftovers of an empty ROM name (".BIN", ".TXT"), which listings pass over.
Status planDeletions(BurnPlan &plan)
{
    for (CardFolder &folder : plan.folders) {
        // A folder still to be created holds nothing to delete, and listing it could only fail or
        // come back empty.
        if (!folder.exists)
            continue;
        const auto names = listFolder(folder.path + u'/', QStringLiteral("*.*"));
        if (!names)
            return names.status();
        for (const QString &name : *names)
            folder.staleFiles.append({ folder.path + u'/' + name, identityOf(folder.path + u'/' + name) });
    }
    const std::pair<BurnPlan::FolderIndex, QString> ownHiddenNames[]
        = { { BurnPlan::Games, QStringLiteral(".BIN") }, { BurnPlan::Manuals, QStringLiteral(".TXT") } };
    for (const auto &[index, name] : ownHiddenNames) {
        CardFolder &folder = plan.folders[index];
        if (!folder.exists)
            continue;
        const QString leftover = resolveIgnoringCase(folder.path + u'/', name);
        // isFile() is false for a missing file and for a folder, so neither is put up for
        // deletion.
        if (QFileInfo(leftover).isFile())
            folder.staleFiles.append({ leftover, identityOf(leftover) });
    }
    return Status();
}

// Sources that the deletions would destroy: a file that is deleted (also when reached
// through a link), or a file in one of the emptied folders. Folder paths are compared
// ignoring letter case too: on the card's file systems "games" and "GAMES" are one folder,
// even where a driver gives the two spellings different identities.
QStringList endangeredSources(const BurnPlan &plan)
{
    // Device and inode together name a file however its path is spelt, so a source that is a hard
    // link to a deleted file is found too.
    QSet<QPair<quint64, quint64>> deleted;
    if (plan.oldMenuFile.isKnown())
        deleted.insert({ plan.oldMenuFile.device, plan.oldMenuFile.inode });
    QSet<QString> emptied;
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles) {
            if (stale.identity.isKnown())
                deleted.insert({ stale.identity.device, stale.identity.inode });
        }
        const QString canonical = QFileInfo(folder.path).canonicalFilePath();
        if (!canonical.isEmpty())
            emptied.insert(withTrailingSeparator(canonical).toUpper());
    }
    const QString menuFile
        = plan.menuFileExists ? QFileInfo(plan.menuFile).canonicalFilePath().toUpper() : QString();
    // Sources often share a folder, so each parent is resolved once and its result kept, even when
    // that is empty.
    QHash<QString, QString> canonicalParents;
    auto endangered = [&](const CardFileCopy &copy) {
        if (deleted.contains({ copy.identity.device, copy.identity.inode }))
            return true;
        const QString parent = FolderOf(copy.source);
        auto canonical = canonicalParents.constFind(parent);
        if (canonical == canonicalParents.constEnd()) {
            const QString resolved = QFileInfo(parent).canonicalFilePath();
            canonical = canonicalParents.insert(
                parent, resolved.isEmpty() ? QString() : withTrailingSeparator(resolved).toUpper());
        }
        if (canonical->isEmpty())
            return false;
        // Both sides are upper case and end with the separator, so "/card/games" and "/card/GAMES"
        // compare as "/CARD/GAMES/". A source in a subfolder has another parent and does not
        // match.
        return emptied.contains(*canonical)
            || (!menuFile.isEmpty() && *canonical + lastPathComponent(copy.source).toUpper() == menuFile);
    };
    QStringList sources;
    QSet<QString> seen;
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (!seen.contains(copy.source) && endangered(copy))
                sources.append(copy.source);
            // Marked whether or not it is endangered, so a repeated source is neither tested nor
            // listed again.
            seen.insert(copy.source);
        }
    }
    return sources;
}

} // namespace

Expected<BurnPlan> planBurn(const GameTable &table, const QString &destination, const QString &appFolder)
{
    BurnPlan plan;
    plan.destination = destination;
    plan.menuBytes = menuFileBytes(table);
    if (Status usable = refuseUnusableDestination(plan); !usable)
        return usable;
    planEntryCopies(table, plan);
    // Comes before the comparison of names, so that only names fit for the card are compared.
    if (Status fit = refuseUnfitRomNames(table); !fit)
        return fit;
    if (Status unique = refuseSharedNames(table, plan); !unique)
        return unique;
    // Runs after the two name checks, which concern the entries, and before the sources are
    // checked, so that the plan then holds the modules' copies as well.
    if (Status listed = planModuleCopies(appFolder, plan); !listed)
        return listed;
    if (Status readable = refuseUnreadableSources(table, plan); !readable)
        return readable;
    // The deletions must be listed before the room is checked, because the space they free is set
    // against what is written.
    if (Status listed = planDeletions(plan); !listed)
        return listed;
    if (Status room = refuseOverfullVolume(plan); !room)
        return room;
    plan.endangeredSources = endangeredSources(plan);
    return plan;
}

} // namespace vexmire
