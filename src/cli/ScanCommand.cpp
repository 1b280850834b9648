#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/ScanReport.h"

namespace vexmire::cli {

int runScan(CliContext &context, const QStringList &args)
{
    if (args.size() != 1)
        return context.usage(QStringLiteral("scan takes one folder."));
    const QString folder = withTrailingSeparator(absoluteFromWorkingFolder(args.first()));
    MasterListSource source;
    const auto masterList = source.load(context.programFolder());
    if (!masterList)
        return context.fail(masterList.message());
    if (!masterList->notice.isEmpty())
        context.inform(masterList->notice);

    const auto scan = ScanFolder(folder, *masterList->list);
    if (!scan)
        return context.fail(scan.message());
    for (const QString &line : scan->report.lines())
        context.out() << line << '\n';
    return Done;
}

} // namespace vexmire::cli
