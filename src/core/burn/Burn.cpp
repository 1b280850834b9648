/*
 * Burns a game table to a card folder. burnDefinition locks the destination, puts back what an
 * earlier burn left aside, and only then plans, because the plan depends on what lies there.
 * runBurnPlan moves endangered sources aside, writes the menu file, then empties and fills one
 * folder after another, asking the progress callback before each step. The moved files are deleted
 * only after a successful flush; a stop before that puts them back, while a failed final flush
 * leaves them aside for the next burn.
 */
#include "Burn.h"

#include "BurnLock.h"
#include "CardAside.h"
#include "CardCopy.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

BurnResult refused(const QString &message)
{
    return { BurnResult::Outcome::Refused, message };
}

// Empties or creates one of the four folders. Files go by their bytes (names need not be
// valid UTF-8), and a link goes itself, never what it leads to.
Status prepareFolder(const CardFolder &folder)
{
    // There is nothing to empty here, and EEXIST is accepted because a folder made since the plan
    // serves as well.
    if (!folder.exists) {
        if (::mkdir(QFile::encodeName(folder.path).constData(), 0777) != 0 && errno != EEXIST)
            return Status::failure(
                couldNot(QStringLiteral("create the folder"), folder.path, systemReason(errno)));
        return Status();
    }
    // Deletes just the files that the plan listed, not whatever lies there now. One that is
    // already gone is no failure.
    for (const StaleFile &stale : folder.staleFiles) {
        if (::unlink(stale.nativePath.constData()) != 0 && errno != ENOENT)
            return Status::failure(couldNot(QStringLiteral("delete"), stale.path, systemReason(errno)));
    }
    return Status();
}

// "A", "A and B", "A, B and C".
QString listed(const QStringList &names)
{
    // Covers none and one, where there is nothing to put before " and ".
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace

BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress)
{
    const QString folder = withTrailingSeparator(destination);
    // Held in a local of this function so that it spans the recovery, the planning and the
    // writing.
    auto lock = BurnLock::take(folder);
    if (!lock)
        return refused(lock.message());
    // What a stopped burn moved aside goes back first: the checks then see the card as the
    // user left it.
    const auto recovered = putBackLeftAside(folder);
    if (!recovered)
        return refused(recovered.message());
    auto planned = planBurn(table, folder, appFolder);
    if (!planned) {
        BurnResult result = refused(planned.message());
        // The recovery may already have changed the card, so its note goes along with a refusal
        // too.
        result.note = *recovered;
        return result;
    }
    BurnResult result = runBurnPlan(*planned, progress);
    result.note = *recovered;
    return result;
}

// Takes no lock itself; burnDefinition holds it around this call.
BurnResult runBurnPlan(const BurnPlan &plan, const ProgressCallback &progress)
{
    const QString &folder = plan.destination;
    CardAside aside(folder);
    if (Status moved = aside.moveAside(plan.endangeredSources); !moved)
        return refused(moved.message());

    CardCopy card(folder);
    // One step for the menu file, one for preparing each folder and one for each copy: four
    // folders and 10 files make 15. `done` has reached this number when the final flush begins.
    const qsizetype total = 1 + BurnPlan::FolderCount + plan.copyCount();
    qsizetype done = 0;
    // Moving sources aside already changes the card, so from then on no message may say that
    // nothing was changed.
    bool touched = !aside.isEmpty();
    // What is written in full, and what is not yet, for a message that stops part-way.
    QStringList written;
    // Must list the names in the order in which the work is done, because finished() takes the
    // first one each time.
    QStringList notWritten { QStringLiteral("MENU.VXM") };
    for (const CardFolder &cardFolder : plan.folders)
        notWritten.append(cardFolder.name);
    // The files go back before the flush, so that the flush comes after their return. A failed
    // flush is added to the message and does not replace it.
    auto stop = [&](BurnResult::Outcome outcome, const QString &message) {
        QString text = message + aside.putBack();
        // What was written so far reaches the drive all the same, so the card can be pulled.
        if (const Status flushed = card.flush(); !flushed)
            text += u' ' + flushed.message();
        return BurnResult { outcome, text };
    };
    auto failed = [&](const Status &failure) {
        // True only when deleting the old menu file fails and no source was moved aside; every
        // later failure comes after `touched` is set.
        if (!touched)
            return stop(BurnResult::Outcome::Failed,
                failure.message()
                    + QStringLiteral(" Nothing on \"%1\" was changed.").arg(escapeControls(folder)));
        QString text = failure.message()
            + QStringLiteral(" The burn stopped there: \"%1\" is incomplete.").arg(escapeControls(folder));
        // If the second of the folders A, B, C and D fails, this reads "MENU.VXM and A were
        // written; B, C and D were not."
        if (!written.isEmpty())
            text += QStringLiteral(" %1 %2 written; %3 %4 not.")
                        .arg(listed(written),
                            written.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                            listed(notWritten),
                            notWritten.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        return stop(BurnResult::Outcome::Failed, text);
    };
    auto goOnWith = [&](const QString &what) { return goOn(progress, { what, done, total }); };
    auto cancelled = [&] {
        // Nothing was moved or written, so there is nothing to put back or flush and stop() is not
        // needed.
        if (!touched)
            return BurnResult { BurnResult::Outcome::Cancelled,
                QStringLiteral("The burn was cancelled before it wrote anything.") };
        return stop(BurnResult::Outcome::Cancelled,
            QStringLiteral("The burn was cancelled: \"%1\" is incomplete.").arg(escapeControls(folder)));
    };
    auto finished = [&] { written.append(notWritten.takeFirst()); };

    // The menu file.
    if (!goOnWith(QStringLiteral("Writing \"MENU.VXM\"")))
        return cancelled();
    if (plan.menuFileExists) {
        if (::unlink(QFile::encodeName(plan.menuFile).constData()) != 0 && errno != ENOENT)
            return failed(
                Status::failure(couldNot(QStringLiteral("delete"), plan.menuFile, systemReason(errno))));
    }
    // Set before the write, since even a partly written menu file changes the card.
    touched = true;
    if (Status menuWritten = card.write(plan.menuFile, plan.menuBytes); !menuWritten)
        return failed(menuWritten);
    ++done;
    finished();

    // The four folders, each prepared and then filled.
    for (const CardFolder &cardFolder : plan.folders) {
        if (!goOnWith(QStringLiteral("Preparing \"%1\"").arg(cardFolder.name)))
            return cancelled();
        // Each folder is emptied only when its turn comes, so a stop leaves the stale files of
        // later folders undeleted.
        if (Status prepared = prepareFolder(cardFolder); !prepared)
            return failed(prepared);
        ++done;
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (!goOnWith(
                    QStringLiteral("Copying \"%1\"").arg(escapeControls(lastPathComponent(copy.source)))))
                return cancelled();
            // The source may have been moved aside at the start, so its present place has to be
            // asked for; the planned path may no longer hold it.
            if (Status copied = card.copy(aside.sourceFor(copy.source), copy.target); !copied)
                return failed(copied);
            ++done;
        }
        finished();
    }

    // The answer is ignored: every file is written by now, so a cancel no longer has any effect.
    goOn(progress, { QStringLiteral("Flushing the files to the drive"), done, total });
    // Does not go through stop(): the copies may not have reached the drive, so the moved
    // originals are kept aside and neither deleted nor put back here.
    if (Status flushed = card.flush(); !flushed) {
        QString text = flushed.message() + QStringLiteral(" The files may not all have reached the drive.");
        if (!aside.isEmpty())
            text += QStringLiteral(
                " The files that lay in the emptied folders are kept in \"%1\"; the next burn "
                "puts them back.")
                        .arg(escapeControls(folder + CardAside::folderName()));
        return { BurnResult::Outcome::Failed, text };
    }
    // Every copy has reached the drive: only now may the moved files go.
    if (!aside.isEmpty()) {
        Status removed = aside.remove();
        // The deletion needs a flush of its own, as the one above came before it.
        if (removed)
            removed = card.flush();
        if (!removed)
            return { BurnResult::Outcome::Failed,
                removed.message() + QStringLiteral(" Everything else of the burn is written and flushed.") };
    }
    return { BurnResult::Outcome::Complete, QStringLiteral("Burn complete.") };
}

} // namespace vexmire
