// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanReport.h"

#include "IdentifyFolder.h"
#include "dat/ContentLookup.h"

#include "core/common/FileMessages.h"

namespace vexmire {

// The end is noted before the CR LF goes in, which is what line() counts on. Adding "ab" and then
// an empty line gives the ends 2 and 4 in a text of 6 characters.
void ScanReport::AddReportLine(const QString &line)
{
    m_text += line;
    m_lineEnds.append(m_text.size());
    m_text += u"\r\n";
}

// `k` must lie from 0 to lineCount() - 1. A line starts 2 characters after the previous end, past
// its CR LF. The view points into the report's text, so adding a line may invalidate it.
QStringView ScanReport::line(qsizetype k) const
{
    const qsizetype start = k == 0 ? 0 : m_lineEnds.at(k - 1) + 2;
    return QStringView(m_text).sliced(start, m_lineEnds.at(k) - start);
}

QStringList ScanReport::lines() const
{
    QStringList result;
    result.reserve(lineCount());
    for (qsizetype k = 0; k < lineCount(); ++k)
        result.append(line(k).toString());
    return result;
}

Expected<ScanOutcome> ScanFolder(
    const QString &folder, const RomLookup &lookup, const ProgressCallback &progress)
{
    ScanOutcome outcome;
    ScanReport &report = outcome.report;
    report.AddReportLine(QStringLiteral("Scan of directory ") + folder);
    report.AddReportLine(QString());
    report.AddReportLine(QStringLiteral("ROM images not recognized in master list:"));
    QStringList &unreadableArchives = outcome.unreadableArchives;
    QList<ScannedImage> &images = outcome.images;
    QList<ScannedImage> &byContent = outcome.byContent;
    // The callback writes each unrecognised path while the walk runs, so those paths land right
    // under the heading; whatever belongs further down is collected and written after the walk.
    const auto walk = identifyFolder(
        folder, lookup, QStringLiteral("Scanning \"%1\"").arg(escapeControls(folder)), progress,
        [&report, &images, &byContent](const FolderImage &image) {
            images.append({ image.path, image.recognised, image.matchedBy, image.datRomName.toString() });
            if (image.recognised) {
                ++report.RecognisedCount;
                // Copies the entry appended just above, so the append to `images` has to come
                // first.
                if (image.matchedBy == MatchedBy::Content)
                    byContent.append(images.last());
            } else {
                ++report.NotRecognisedCount;
                report.AddReportLine(image.path);
            }
        },
        unreadableArchives);
    if (!walk)
        return walk.status();
    // A cancelled scan keeps the images and counters gathered so far, but its report stops before
    // the archive messages and the counts.
    if (*walk == FolderWalk::Cancelled) {
        outcome.cancelled = true;
        return outcome;
    }
    if (!unreadableArchives.isEmpty()) {
        report.AddReportLine(QString());
        report.AddReportLine(QStringLiteral("Archives that could not be read:"));
        for (const QString &message : std::as_const(unreadableArchives))
            report.AddReportLine(message);
    }
    report.AddReportLine(QString());
    report.AddReportLine(QStringLiteral("ROM images recognized: ") + QString::number(report.RecognisedCount));
    report.AddReportLine(
        QStringLiteral("ROM images not recognized: ") + QString::number(report.NotRecognisedCount));
    // Asked only after the walk, because the DAT files are read at the first image that needs
    // them. When they held roms but no image matched by content, the heading stands with nothing
    // below it.
    if (lookup.content && lookup.content->datsWereUsed()) {
        report.AddReportLine(QString());
        report.AddReportLine(QStringLiteral("Recognised by their content:"));
        for (const ScannedImage &image : std::as_const(byContent))
            report.AddReportLine(image.path + u'\t' + image.datRomName);
    }
    return outcome;
}

} // namespace vexmire
