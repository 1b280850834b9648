// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MasterList.h"
#include "RomMatch.h"

#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace vexmire {

// The PascalCase names keep the names the rest of the system knows them by.

// The report of one scan: one text, every line ended by CR LF, and the two counters.
class ScanReport
{
public:
    void AddReportLine(const QString &line);
    const QString &ReportText() const { return m_text; }

    // The lines without their CR LF, as they were added: a line may itself hold a CR LF (an
    // archive member's name), which then does not end it.
    QStringList lines() const;
    qsizetype lineCount() const { return m_lineEnds.size(); }
    QStringView line(qsizetype k) const;

    int RecognisedCount = 0;
    int NotRecognisedCount = 0;

private:
    QString m_text;
    QList<qsizetype> m_lineEnds; // where each line's CR LF starts
};

// An image the scan looked at, in the order of the walk.
struct ScannedImage
{
    QString path;
    bool recognised = false;
    MatchedBy matchedBy = MatchedBy::Nothing;
    QString datRomName; // when it matched by its content
};

struct ScanOutcome
{
    bool cancelled = false;
    ScanReport report; // complete only when not cancelled
    // What the report says, one item each: every image, and the message of each archive
    // whose directory could not be read.
    QList<ScannedImage> images;
    QStringList unreadableArchives;
    // The images recognised by their content, in the order of the walk: the report's closing
    // lines when DAT files took part, one each.
    QList<ScannedImage> byContent;
};

// Which ROM images of the folder the master list recognises: "Scan of directory " and the
// folder, an empty line, the heading, the path of every image not recognised (members of
// archives among them), then, when an archive's directory could not be read, an empty line,
// "Archives that could not be read:" and one message per archive; an empty line and the two
// counts. When DAT files took part, it ends with an empty line, "Recognised by their
// content:" and, for each image recognised by its content, its path, TAB, the DAT's rom name.
// `folder` ends with a separator. A folder that cannot be listed gives the failure.
Expected<ScanOutcome> ScanFolder(
    const QString &folder, const RomLookup &lookup, const ProgressCallback &progress = {});

} // namespace vexmire
