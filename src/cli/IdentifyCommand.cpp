// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/IdentifyRom.h"

namespace vexmire::cli {

int runIdentify(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.isEmpty() || anyEmpty(args))
        return context.usage(QStringLiteral("identify takes one or more ROM images."));
    const auto masterList = loadMasterList(context);
    if (!masterList)
        return Failed;

    ContentLookup content(context.programFolder());
    const RomLookup lookup(*masterList, &content);
    for (const QString &arg : args) {
        GameEntry entry;
        IdentifyRom(absoluteFromWorkingFolder(arg), entry, lookup);
        const QStringList line{
            isRecognised(entry) ? QStringLiteral("recognised") : QStringLiteral("unrecognised"),
            entry.MenuEntry.trimmed(),
            entry.ROMName.trimmed(),
            entry.Bankswitching.trimmed(),
            entry.Startup.trimmed(),
            entry.ROMFileName.trimmed(),
        };
        context.out() << line.join(u'\t') << '\n';
    }
    informContentNotes(context, content);
    return Done;
}

} // namespace vexmire::cli
