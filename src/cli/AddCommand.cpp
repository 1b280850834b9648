// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"
#include "EntryOptions.h"

#include "core/common/Paths.h"
#include "core/editor/EntryChecks.h"

namespace vexmire::cli {

// Appends one entry, built from the command's options, to a definition file, which starts empty
// when missing. The entry is finished before it joins the table, so failed options never reach the
// save.
int runAdd(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 1 || args.first().isEmpty())
        return context.usage(QStringLiteral("add takes one definition file and the options of the entry."));

    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, call.whenNotWhole(), WhenMissing::StartEmpty);
    if (!table)
        return Failed;
    // Room is checked before the options are applied, so a full table is reported first.
    if (const Status room = checkRoomForEntry(*table); !room)
        return context.fail(room);

    GameEntry blank;
    blank.storeBlank();
    const auto added = editedByOptions(context, call, blank);
    if (!added)
        return Failed;
    table->Games.append(*added);
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
