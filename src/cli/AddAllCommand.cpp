// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/AddAll.h"

namespace vexmire::cli {

// Adds the games found in one folder to a definition file. Both paths are made absolute, the
// definition is loaded (or started empty when missing), then the master list, and AddAllGames
// changes the table in memory. The save comes only after all of these succeed.
int runAddAll(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    const WhenNotWhole whenNotWhole = call.whenNotWhole();
    if (args.size() != 2 || anyEmpty(args))
        return context.usage(QStringLiteral("add-all takes a definition file and a folder."));
    const QString path = absoluteFromWorkingFolder(args.at(0));
    const QString folder = withTrailingSeparator(absoluteFromWorkingFolder(args.at(1)));
    auto table = loadWholeDefinition(context, path, whenNotWhole, WhenMissing::StartEmpty);
    if (!table)
        return Failed;
    const auto masterList = loadMasterList(context);
    if (!masterList)
        return Failed;

    // Outlives the RomLookup that points to it, because its notes are read after the adding.
    ContentLookup content(context.programFolder());
    const auto added = AddAllGames(*table, folder, RomLookup(*masterList, &content));
    // Comes before the test of the result, so that the notes are told even when adding failed.
    informContentNotes(context, content);
    if (!added)
        return context.fail(added.message());
    if (!added->notice.isEmpty())
        context.inform(added->notice);
    if (!saveDefinition(context, path, *table))
        return Failed;
    // Printed after the save, so a count on the output means the file was written.
    context.out() << addAllSummary(added->added, table->GameCount()) << '\n';
    if (added->alreadyHeld > 0) {
        // After the count it belongs to, also where both streams reach one terminal.
        context.out().flush();
        context.inform(alreadyHeldNote(added->alreadyHeld));
    }
    return Done;
}

} // namespace vexmire::cli
