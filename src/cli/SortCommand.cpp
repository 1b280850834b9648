// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"

#include "core/common/Paths.h"

namespace vexmire::cli {

// Rewrites the definition in place: the path is made absolute once and serves both the load and
// the save. A failed load returns before the save, so the file is then left as it was.
int runSort(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    const WhenNotWhole whenNotWhole = call.whenNotWhole();
    if (args.size() != 1 || anyEmpty(args))
        return context.usage(QStringLiteral("sort takes one definition file."));
    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, whenNotWhole);
    if (!table)
        return Failed;
    table->sortByMenuEntry();
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
