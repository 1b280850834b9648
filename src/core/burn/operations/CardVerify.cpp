// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/CardVerify.h"

#include "core/burn/card/ReadBackPool.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QSet>

namespace vexmire {

// Reads placed files back through a ReadBackPool and turns the pool's results into one outcome and
// message. The list is first cut down to the last placement of each name; the sizes of what
// remains give the progress its total. The pool's report and the callback given to startAll() both
// feed the same ProgressPace, whose cancelled state is checked once starting is over. finish()
// comes before any result is looked at.
VerifyResult verifyPlacedFiles(
    const QList<PlacedFile> &files, const ProgressCallback &progress, const ReadBackPool::Comparison &compare)
{
    // The last placement of a name is what the card holds under it.
    QList<const PlacedFile *> toRead;
    QSet<QString> seen;
    // Walking backwards meets the last placement of a name first, and prepending restores the
    // list's order: A, B, A again leaves B and the second A.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (!seen.contains(it->cardFile)) {
            seen.insert(it->cardFile);
            toRead.prepend(&*it);
        }
    }

    qint64 bytesTotal = 0;
    for (const PlacedFile *file : std::as_const(toRead))
        bytesTotal += file->size;
    // The step's text is made only for a callback that shows it: thousands of files.
    const auto checking = [&progress](const QString &cardFile) {
        return progress ? QStringLiteral("Checking \"%1\"").arg(escapeControls(lastPathComponent(cardFile)))
                        : QString();
    };
    ProgressPace pace(progress, toRead.size(), bytesTotal);
    ReadBackPool pool(ReadBackPool::DefaultInFlight, compare);
    if (progress) {
        pool.setReport([&](const ReadBackPool::Standing &now) {
            return pace.at(
                now.reading.isEmpty() ? pace.what() : checking(now.reading), now.finished, now.bytesRead);
        });
    }
    QList<ReadBackPool::Check> checks;
    checks.reserve(toRead.size());
    // The index given to each check is the one results.same() is asked with below, so toRead must
    // keep its order until then.
    for (qsizetype i = 0; i < toRead.size(); ++i)
        checks.append({ i, toRead.at(i)->cardFile, toRead.at(i)->source, toRead.at(i)->bytes });
    pool.startAll(checks, [&](const ReadBackPool::Check &check) {
        const ReadBackPool::Standing now = progress ? pool.standing() : ReadBackPool::Standing();
        // The file about to start is named when a place is free for it; while it waits for
        // one, a file being read is.
        const QString named = !now.full || now.reading.isEmpty() ? checking(check.cardFile) : checking(now.reading);
        return pace.at(named, now.finished, now.bytesRead, true);
    });
    if (pace.cancelled())
        pool.cancel();
    const ReadBackPool::Results results = pool.finish();
    const bool cancelled = results.cancelled || pace.cancelled();
    // A failure is told before a cancellation: a file that could not be read gives Failed even
    // when the run was also stopped.
    if (!results.failure)
        return { VerifyResult::Outcome::Failed, results.failure.message() };
    if (cancelled)
        return { VerifyResult::Outcome::Cancelled, QString() };
    QString firstDiffering;
    qsizetype differing = 0;
    for (qsizetype i = 0; i < toRead.size(); ++i) {
        if (results.same(i))
            continue;
        // Counts every difference but keeps only the first name in list order. With three
        // differing files the message names one and adds "2 more files differ."
        if (differing++ == 0)
            firstDiffering = toRead.at(i)->cardFile;
    }
    if (differing == 0)
        return {};
    QString message = QStringLiteral("The card does not hold what was written: \"%1\" differs.")
                          .arg(escapeControls(firstDiffering));
    if (differing == 2)
        message += QStringLiteral(" 1 more file differs.");
    else if (differing > 2)
        message += QStringLiteral(" %1 more files differ.").arg(differing - 1);
    return { VerifyResult::Outcome::Differs, message };
}

} // namespace vexmire
