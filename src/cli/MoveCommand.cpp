// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"
#include "EntryOptions.h"

#include "core/common/Paths.h"

namespace vexmire::cli {

// Gives an entry of a definition a new number and saves the file. Both numbers are checked against
// the loaded table before anything moves, so a bad one leaves the file as it was.
int runMove(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    // Numbers count from 1, indices from 0: "move DEF 1 3" gives from 0 and to 2.
    const auto from = args.size() == 3 ? entryIndex(args.at(1)) : std::nullopt;
    const auto to = args.size() == 3 ? entryIndex(args.at(2)) : std::nullopt;
    if (args.size() != 3 || args.first().isEmpty() || !from || !to)
        return context.usage(QStringLiteral(
            "move takes a definition file, the number of an entry and the number it is to have (as show numbers them)."));

    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, call.whenNotWhole());
    if (!table)
        return Failed;
    if (!holdsEntry(context, path, *table, *from) || !holdsEntry(context, path, *table, *to))
        return Failed;
    table->move(*from, *to);
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
