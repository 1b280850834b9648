// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"
#include "EntryOptions.h"

#include "core/common/Paths.h"

namespace vexmire::cli {

// Changes one entry of a definition and saves the file. The options work on a copy of the entry,
// which replaces the original only after its checks pass, so a refusal leaves the file untouched.
int runEdit(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    // The count is tested first because at(1) needs a second argument; "3" becomes index 2.
    const auto index = args.size() == 2 ? entryIndex(args.at(1)) : std::nullopt;
    if (args.size() != 2 || args.first().isEmpty() || !index)
        return context.usage(QStringLiteral(
            "edit takes a definition file, the number of an entry (as show numbers it) and the options of the entry."));

    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, call.whenNotWhole());
    if (!table)
        return Failed;
    if (!holdsEntry(context, path, *table, *index))
        return Failed;
    const auto edited = editedByOptions(context, call, table->Games.at(*index));
    if (!edited)
        return Failed;
    table->Games[*index] = *edited;
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
