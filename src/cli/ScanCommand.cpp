#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/ScanReport.h"

namespace vexmire::cli {

int runScan(CliContext &context, const QStringList &args)
{
    if (args.size() != 1)
        return context.usage(QStringLiteral("scan takes one folder."));
    const QString folder = withTrailingSeparator(absoluteFromWorkingFolder(args.first()));
    const auto masterList = loadMasterList(context);
    if (!masterList)
        return Failed;

    const auto scan = ScanFolder(folder, *masterList);
    if (!scan)
        return context.fail(scan.message());
    // The report's lines as the window shows them, each ended by LF: one replacement rather
    // than a string per line.
    QString text = scan->report.ReportText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    context.out() << text;
    return Done;
}

} // namespace vexmire::cli
