#include "ScanReport.h"

#include "IdentifyRom.h"
#include "RomFolder.h"

namespace vexmire {

void ScanReport::AddReportLine(const QString &line)
{
    m_text += line;
    m_text += u"\r\n";
}

QStringList ScanReport::lines() const
{
    QStringList result = m_text.split(QStringLiteral("\r\n"));
    result.removeLast(); // after the last CR LF
    return result;
}

Expected<ScanOutcome> ScanFolder(
    const QString &folder, const MasterList &masterList, const ProgressCallback &progress)
{
    const QString what = QStringLiteral("Scanning \"%1\"").arg(folder);
    ScanOutcome outcome;
    if (!goOn(progress, {what, 0, 0})) {
        outcome.cancelled = true;
        return outcome;
    }
    ScanReport &report = outcome.report;
    report.AddReportLine(QStringLiteral("Scan of directory ") + folder);
    report.AddReportLine(QString());
    const auto files = ListRomFiles(folder);
    if (!files)
        return files.status();
    report.AddReportLine(QStringLiteral("ROM images not recognized in master list:"));

    GameEntry scratch;
    const qsizetype total = files->size();
    for (qsizetype k = 0; k < total; ++k) {
        if (!goOn(progress, {what, k, total})) {
            outcome.cancelled = true;
            return outcome;
        }
        const QString &path = files->at(k);
        IdentifyRom(path, scratch, masterList);
        if (isRecognised(scratch)) {
            ++report.RecognisedCount;
        } else {
            ++report.NotRecognisedCount;
            report.AddReportLine(path);
        }
    }
    if (!goOn(progress, {what, total, total})) {
        outcome.cancelled = true;
        return outcome;
    }
    report.AddReportLine(QString());
    report.AddReportLine(QStringLiteral("ROM images recognized: ") + QString::number(report.RecognisedCount));
    report.AddReportLine(
        QStringLiteral("ROM images not recognized: ") + QString::number(report.NotRecognisedCount));
    return outcome;
}

} // namespace vexmire
