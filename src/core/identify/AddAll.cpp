#include "AddAll.h"

#include "IdentifyFolder.h"
#include "IdentifyRom.h"

#include "core/common/FileMessages.h"
#include "core/definition/DefinitionFile.h"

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

// Adds what `walk` hands over, gathered aside so that a cancel leaves the table untouched.
template <typename Walk> Expected<AddAllResult> addWalked(GameTable &table, Walk walk)
{
    AddAllResult result;
    const qsizetype room = std::max(0, GameTable::Capacity - table.GameCount());
    QList<GameEntry> adding;
    GameEntry scratch;
    const Expected<FolderWalk> walked = walk([&](const FolderImage &image) {
        if (!image.recognised) {
            result.unrecognised.append(image.path);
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
    if (*walked == FolderWalk::Cancelled) {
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
    const QString what = QStringLiteral("Adding the games of \"%1\"").arg(escapeControls(folder));
    return addWalked(table,
        [&](const ImageVisit &visit) { return identifyFolder(folder, masterList, what, progress, visit); });
}

AddAllResult AddRomImages(GameTable &table, const QStringList &images, const MasterList &masterList,
    const ProgressCallback &progress)
{
    return *addWalked(table, [&](const ImageVisit &visit) {
        return Expected<FolderWalk>(
            identifyImages(images, masterList, QStringLiteral("Adding the games"), progress, visit));
    });
}

QString addAllSummary(int added, int holds)
{
    return QStringLiteral("Added %1; the definition now holds %2.")
        .arg(gameCountText(added))
        .arg(holds);
}

} // namespace vexmire
