// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddAll.h"

#include "IdentifyFolder.h"
#include "IdentifyRom.h"
#include "RomFolder.h"

#include "core/common/FileMessages.h"
#include "core/definition/DefinitionFile.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vexmire {

namespace {

// Appends recognised ROM images to a game table, from a folder or from a given list, and words the
// messages about the result. Both entry points pass addWalked a walk that calls back once per
// image. The callback sorts images into unrecognised, unnameable, accepted and left over, and the
// table is written only after the walk has completed. Unreadable archives, unnameable images and a
// full table then end up in one notice, in that order.
QString fullTableNotice(int notAdded)
{
    return QStringLiteral("The definition is full: it holds at most %1 games. %2")
        .arg(GameTable::Capacity)
        .arg(notAdded == 1 ? QStringLiteral("1 recognised ROM image was not added.")
                           : QStringLiteral("%1 recognised ROM images were not added.").arg(notAdded));
}

// The four texts go in through one arg() call, so a path that itself holds "%2" is not taken for a
// placeholder.
QString unnamedNotice(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted.append(u'"' + escapeControls(path) + u'"');
    return QStringLiteral("%1 not added: %2 not valid UTF-8, so a definition cannot name %3: %4.")
        .arg(paths.size() == 1 ? QStringLiteral("1 recognised ROM image was")
                               : QStringLiteral("%1 recognised ROM images were").arg(paths.size()),
            paths.size() == 1 ? QStringLiteral("its name is") : QStringLiteral("their names are"),
            paths.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
            quoted.join(QStringLiteral(", ")));
}

// A listed name that is not valid UTF-8 comes decoded with replacement characters: that path
// names no file, and a definition could hold the real one no more than this.
bool namesNoFile(const QString &path)
{
    // The character alone proves nothing, as a valid name may hold U+FFFD itself; only when no
    // such file exists was it put there by decoding.
    if (!path.contains(QChar::ReplacementCharacter))
        return false;
    const QFileInfo info(path);
    // exists() follows links and is false for one that leads nowhere, yet such a link is still a
    // name the path reaches.
    return !info.exists() && !info.isSymLink();
}

// Adds what `walk` hands over, gathered aside so that a cancel leaves the table untouched.
template <typename Walk> Expected<AddAllResult> addWalked(GameTable &table, Walk walk)
{
    AddAllResult result;
    QStringList unreadableArchives;
    // A table already beyond Capacity gives 0 here, not a negative room.
    const qsizetype room = std::max(0, GameTable::Capacity - table.GameCount());
    QList<GameEntry> adding;
    QStringList unnamed;
    // One entry is refilled for each image: identifyRomFromLine stores every field but
    // ManualFileName, which therefore stays empty in all the copies.
    GameEntry scratch;
    const Expected<FolderWalk> walked = walk(unreadableArchives, [&](const FolderImage &image) {
        if (!image.recognised) {
            result.unrecognised.append(image.path);
            return;
        }
        // Tested before the room, so an image without a usable name takes no place and is not
        // counted in notAdded as well.
        if (namesNoFile(image.path)) {
            unnamed.append(image.path);
            return;
        }
        if (adding.size() < room) {
            identifyRomFromLine(image.path, image.baseName, image.line, scratch);
            adding.append(scratch);
        } else {
            ++result.notAdded;
        }
    });
    if (!walked)
        return walked.status();
    // The lists and counts gathered so far stay in the result, but added is still 0 and the table
    // unchanged.
    if (*walked == FolderWalk::Cancelled) {
        result.cancelled = true;
        return result;
    }
    // Collected before the append, otherwise each added image would find itself. An image given
    // twice in one add is appended twice and does not count as already held unless the table had
    // it before.
    QSet<QString> held;
    for (const GameEntry &entry : std::as_const(table.Games))
        held.insert(entry.ROMFileName.trimmed());
    for (const GameEntry &entry : std::as_const(adding))
        result.alreadyHeld += held.contains(entry.ROMFileName.trimmed()) ? 1 : 0;
    table.Games.append(adding);
    result.added = int(adding.size());
    QStringList notices = unreadableArchives;
    if (!unnamed.isEmpty())
        notices.append(unnamedNotice(unnamed));
    if (result.notAdded > 0)
        notices.append(fullTableNotice(result.notAdded));
    result.notice = notices.join(u' ');
    return result;
}

} // namespace

Expected<AddAllResult> AddAllGames(
    GameTable &table, const QString &folder, const RomLookup &lookup, const ProgressCallback &progress)
{
    const QString what = QStringLiteral("Adding the games of \"%1\"").arg(escapeControls(folder));
    return addWalked(table, [&](QStringList &unreadable, const ImageVisit &visit) {
        return identifyFolder(folder, lookup, what, progress, visit, unreadable);
    });
}

AddAllResult AddRomImages(GameTable &table, const QStringList &images, const RomLookup &lookup,
    const ProgressCallback &progress)
{
    // Dereferencing needs a value, and there is one: this walk wraps a plain FolderWalk and has no
    // failure to return.
    return *addWalked(table, [&](QStringList &unreadable, const ImageVisit &visit) {
        const RomImages expanded = expandRomImages(images);
        unreadable = expanded.unreadableArchives;
        return Expected<FolderWalk>(
            identifyImages(expanded.images, lookup, QStringLiteral("Adding the games"), progress, visit));
    });
}

QString addAllSummary(int added, int holds)
{
    return QStringLiteral("Added %1; the definition now holds %2.")
        .arg(gameCountText(added))
        .arg(holds);
}

QString alreadyHeldNote(int alreadyHeld)
{
    if (alreadyHeld <= 0)
        return QString();
    return alreadyHeld == 1 ? QStringLiteral("1 of them was already in the definition.")
                            : QStringLiteral("%1 of them were already in the definition.").arg(alreadyHeld);
}

} // namespace vexmire
