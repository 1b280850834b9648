/*
 * Reads the placed files back from the card and compares each with its source file or its bytes. A
 * cancel or a failed read ends the check at once, while a difference is only counted, so that the
 * final message can name the first differing file and say how many more there are.
 */
#include "CardVerify.h"

#include "CardReadBack.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QSet>

namespace vexmire {

VerifyResult verifyPlacedFiles(const QList<PlacedFile> &files, const ProgressCallback &progress)
{
    // The last placement of a name is what the card holds under it.
    QList<const PlacedFile *> toRead;
    QSet<QString> seen;
    // Walking backwards meets the last placement first, and prepending restores the order: A, B, A
    // again is read as B, A. The pointers refer into the caller's list, which outlives them.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (!seen.contains(it->cardFile)) {
            seen.insert(it->cardFile);
            toRead.prepend(&*it);
        }
    }

    CardReadBack reader;
    QString firstDiffering;
    qsizetype differing = 0;
    for (qsizetype i = 0; i < toRead.size(); ++i) {
        const PlacedFile &file = *toRead.at(i);
        if (!goOn(progress,
                { QStringLiteral("Checking \"%1\"").arg(escapeControls(lastPathComponent(file.cardFile))), i,
                    toRead.size() }))
            return { VerifyResult::Outcome::Cancelled, QString() };
        // An empty source means that the expected content is in file.bytes.
        const Expected<bool> same = file.source.isEmpty() ? reader.holdsBytes(file.cardFile, file.bytes)
                                                          : reader.holdsFile(file.cardFile, file.source);
        if (!same)
            return { VerifyResult::Outcome::Failed, same.message() };
        if (*same)
            continue;
        if (differing++ == 0)
            firstDiffering = file.cardFile;
    }
    if (differing == 0)
        return {};
    QString message = QStringLiteral("The card does not hold what was written: \"%1\" differs.")
                          .arg(escapeControls(firstDiffering));
    // The first file is already named, so three differing files read as "2 more files differ".
    if (differing == 2)
        message += QStringLiteral(" 1 more file differs.");
    else if (differing > 2)
        message += QStringLiteral(" %1 more files differ.").arg(differing - 1);
    return { VerifyResult::Outcome::Differs, message };
}

} // namespace vexmire
