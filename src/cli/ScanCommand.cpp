// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/Paths.h"
#include "core/identify/ScanReport.h"

namespace vexmire::cli {

int runScan(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 1 || anyEmpty(args))
        return context.usage(QStringLiteral("scan takes one folder."));
    const QString folder = withTrailingSeparator(absoluteFromWorkingFolder(args.first()));
    const auto masterList = loadMasterList(context);
    if (!masterList)
        return Failed;

    ContentLookup content(context.programFolder());
    const auto scan = ScanFolder(folder, RomLookup(*masterList, &content));
    informContentNotes(context, content);
    if (!scan)
        return context.fail(scan.message());
    // The report's lines as the window shows them, each ended by LF: written piece by piece
    // from the report itself, with no copy of it.
    const QString &text = scan->report.ReportText();
    QStringView rest(text);
    for (qsizetype end = rest.indexOf(u"\r\n"); end >= 0; end = rest.indexOf(u"\r\n")) {
        context.out() << rest.first(end) << '\n';
        rest = rest.sliced(end + 2);
    }
    context.out() << rest;
    return Done;
}

} // namespace vexmire::cli
