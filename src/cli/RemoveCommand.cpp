// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"
#include "EntryOptions.h"

#include "core/common/Paths.h"

#include <algorithm>
#include <functional>

namespace vexmire::cli {

int runRemove(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    QList<int> indices;
    for (const QString &number : args.mid(1)) {
        const auto index = entryIndex(number);
        if (!index) {
            indices.clear();
            break;
        }
        indices.append(*index);
    }
    if (args.size() < 2 || args.first().isEmpty() || indices.isEmpty())
        return context.usage(
            QStringLiteral("remove takes a definition file and the numbers of entries (as show numbers them)."));

    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, call.whenNotWhole());
    if (!table)
        return Failed;
    for (const int index : std::as_const(indices)) {
        if (!holdsEntry(context, path, *table, index))
            return Failed;
    }
    // Each number names an entry as the file held it: the last first, so that the numbers
    // still to go keep their places; a number given twice removes its entry once.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (const int index : std::as_const(indices))
        table->removeAt(index);
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
