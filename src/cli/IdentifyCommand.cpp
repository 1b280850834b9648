#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/IdentifyRom.h"

namespace vexmire::cli {

int runIdentify(CliContext &context, const QStringList &args)
{
    if (args.isEmpty())
        return context.usage(QStringLiteral("identify takes one or more ROM images."));
    MasterListSource source;
    const auto masterList = source.load(context.programFolder());
    if (!masterList)
        return context.fail(masterList.message());
    if (!masterList->notice.isEmpty())
        context.inform(masterList->notice);

    for (const QString &arg : args) {
        GameEntry entry;
        IdentifyRom(absoluteFromWorkingFolder(arg), entry, *masterList->list);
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
    return Done;
}

} // namespace vexmire::cli
