#include "AddAll.h"

#include "IdentifyRom.h"
#include "RomFolder.h"

#include <algorithm>

namespace vexmire {

namespace {

QString fullTableNotice(int notAdded)
{
    return QStringLiteral("The definition is full: it holds at most %1 games. %2")
        .arg(GameTable::Capacity)
        .arg(notAdded == 1 ? QStringLiteral("1 recognised ROM image was not added.")
                           : QStringLiteral("%1 recognised ROM images were not added.").arg(notAdded));
}

} // namespace

Expected<AddAllResult> AddAllGames(GameTable &table, const QString &folder, const MasterList &masterList,
                                   const ProgressCallback &progress)
{
    const QString what = QStringLiteral("Adding the games of \"%1\"").arg(folder);
    AddAllResult result;
    if (!goOn(progress, {what, 0, 0})) {
        result.cancelled = true;
        return result;
    }
    const auto files = ListRomFiles(folder);
    if (!files)
        return files.status();

    // Gathered aside, so that a cancel leaves the table untouched.
    const qsizetype room = std::max(0, GameTable::Capacity - table.GameCount());
    QList<GameEntry> adding;
    GameEntry scratch;
    const qsizetype total = files->size();
    for (qsizetype k = 0; k < total; ++k) {
        if (!goOn(progress, {what, k, total})) {
            result.cancelled = true;
            return result;
        }
        IdentifyRom(files->at(k), scratch, masterList);
        if (!isRecognised(scratch))
            continue;
        if (adding.size() < room)
            adding.append(scratch);
        else
            ++result.notAdded;
    }
    if (!goOn(progress, {what, total, total})) {
        result.cancelled = true;
        return result;
    }
    table.Games.append(adding);
    result.added = int(adding.size());
    if (result.notAdded > 0)
        result.notice = fullTableNotice(result.notAdded);
    return result;
}

QString addAllSummary(int added, int holds)
{
    return QStringLiteral("Added %1; the definition now holds %2.")
        .arg(added == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(added))
        .arg(holds);
}

} // namespace vexmire
