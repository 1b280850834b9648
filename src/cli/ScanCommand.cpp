// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"
#include "core/identify/ScanReport.h"

namespace vexmire::cli {

namespace {

int writeScanJson(CliContext &context, const QString &folder, const ScanOutcome &scan)
{
    QJsonArray images;
    for (const ScannedImage &image : scan.images)
        images.append(QJsonObject { { QStringLiteral("path"), image.path },
            { QStringLiteral("recognised"), image.recognised },
            { QStringLiteral("matched_by"), matchedBy(image.recognised, image.matchedBy) } });
    return writeJson(context,
        { { QStringLiteral("folder"), folder }, { QStringLiteral("images"), images },
            { QStringLiteral("unreadable_archives"), QJsonArray::fromStringList(scan.unreadableArchives) },
            { QStringLiteral("recognised_count"), scan.report.RecognisedCount },
            { QStringLiteral("not_recognised_count"), scan.report.NotRecognisedCount } });
}

} // namespace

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
    if (call.isSet(QStringLiteral("json")))
        return writeScanJson(context, folder, *scan);
    // The report's lines as the window shows them, each ended by LF, a line break or a
    // terminal control inside a name escaped so that a line stays one line.
    // The closing lines of the images known by their content hold a TAB of their own between
    // two names: each name is escaped, that TAB kept.
    const ScanReport &report = scan->report;
    for (qsizetype k = 0; k < report.lineCount() - scan->byContent.size(); ++k)
        context.out() << escapeControls(report.line(k).toString()) << '\n';
    for (const ScannedImage &image : scan->byContent)
        context.out() << escapeControls(image.path) << '\t' << escapeControls(image.datRomName) << '\n';
    return Done;
}

} // namespace vexmire::cli
