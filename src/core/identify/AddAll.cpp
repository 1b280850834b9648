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

AddAllResult addImages(GameTable &table, const QStringList &images, const MasterList &masterList,
    const ProgressCallback &progress, const QString &what)
{
    AddAllResult result;
    // Gathered aside, so that a cancel leaves the table untouched.
    const qsizetype room = std::max(0, GameTable::Capacity - table.GameCount());
    QList<GameEntry> adding;
    GameEntry scratch;
    const qsizetype total = images.size();
    for (qsizetype k = 0; k < total; ++k) {
        if (!goOn(progress, { what, k, total })) {
            result.cancelled = true;
            return result;
        }
        IdentifyRom(images.at(k), scratch, masterList);
        if (!isRecognised(scratch)) {
            result.unrecognised.append(images.at(k));
            continue;
        }
        if (adding.size() < room)
            adding.append(scratch);
        else
            ++result.notAdded;
    }
    if (!goOn(progress, { what, total, total })) {
        result.cancelled = true;
        return result;
    }
    table.Games.append(adding);
    result.added = int(adding.size());
    if (result.notAdded > 0)
        result.notice = fullTableNotice(result.notAdded);
    return result;
}

} // namespace

Expected<AddAllResult> AddAllGames(
    GameTable &table, const QString &folder, const MasterList &masterList, const ProgressCallback &progress)
{
    const QString what = QStringLiteral("Adding the games of \"%1\"").arg(folder);
    if (!goOn(progress, { what, 0, 0 })) {
        AddAllResult result;
        result.cancelled = true;
        return result;
    }
    const auto files = ListRomFiles(folder);
    if (!files)
        return files.status();
    return addImages(table, *files, masterList, progress, what);
}

AddAllResult AddRomImages(GameTable &table, const QStringList &images, const MasterList &masterList,
    const ProgressCallback &progress)
{
    return addImages(table, images, masterList, progress, QStringLiteral("Adding the games"));
}

QString addAllSummary(int added, int holds)
{
    return QStringLiteral("Added %1; the definition now holds %2.")
        .arg(added == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(added))
        .arg(holds);
}

} // namespace vexmire
