// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "Commands.h"

#include "core/common/Paths.h"

namespace vexmire::cli {

// Prints each game as one tab-separated line: its number counted from 1, then its trimmed fields
// in index order. The first game is held at index 0 and printed as 1.
int runShow(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 1 || anyEmpty(args))
        return context.usage(QStringLiteral("show takes one definition file."));
    const auto table = loadDefinition(context, absoluteFromWorkingFolder(args.first()));
    if (!table)
        return Failed;
    for (int k = 0; k < table->GameCount(); ++k) {
        const GameEntry &entry = table->Games.at(k);
        QStringList line{QString::number(k + 1)};
        // An empty field still adds its tab, so every column keeps its position for a script that
        // splits the lines.
        for (int f = 0; f < GameEntry::FieldCount; ++f)
            line.append(entry.field(f).trimmed());
        context.out() << line.join(u'\t') << '\n';
    }
    return Done;
}

} // namespace vexmire::cli
