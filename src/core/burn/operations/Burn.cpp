// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/Burn.h"

#include "core/burn/card/BurnLock.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardCopy.h"
#include "core/burn/operations/CardVerify.h"
#include "core/burn/plan/UpdatePlan.h"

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
    if (!folder.exists) {
        if (::mkdir(QFile::encodeName(folder.path).constData(), 0777) != 0 && errno != EEXIST)
            return Status::failure(
                couldNot(QStringLiteral("create the folder"), folder.path, systemReason(errno)));
        return Status();
    }
    for (const StaleFile &stale : folder.staleFiles) {
        if (::unlink(stale.nativePath.constData()) != 0 && errno != ENOENT)
            return Status::failure(couldNot(QStringLiteral("delete"), stale.path, systemReason(errno)));
    }
    return Status();
}

// The bytes that the plan writes: the menu file unless kept, and every file copied.
qint64 bytesToWrite(const BurnPlan &plan)
{
    qint64 bytes = plan.menuKept ? 0 : plan.menuBytes.size();
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (!copy.keep)
                bytes += copy.identity.size;
        }
    }
    return bytes;
}

// "A", "A and B", "A, B and C".
QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// What the card says once everything is flushed: complete when every placed file reads back
// past the page cache as it was written (or when told not to read back).
BurnResult readBack(const BurnPlan &plan, const CardAside &aside, CardWork work,
    const ProgressCallback &progress, const BurnOptions &options)
{
    QString complete = QStringLiteral("Burn complete.");
    if (work == CardWork::Update) {
        const UpdateCounts counts = countsOf(plan);
        complete = QStringLiteral("Update complete: %1 copied, %2 kept, %3 deleted.")
                       .arg(counts.copied)
                       .arg(counts.kept)
                       .arg(counts.deleted);
    }
    if (!options.verify)
        return { BurnResult::Outcome::Complete, complete };

    // A source moved aside is compared where it lies now. A file the update kept was read
    // back past the page cache and compared byte for byte in this run, under this lock, and
    // nothing has written it since: reading it again would double the update's time.
    QList<PlacedFile> placed;
    placed.append({ plan.menuFile, QString(), plan.menuBytes, plan.menuBytes.size() });
    for (const CardFolder &cardFolder : plan.folders) {
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (!copy.keep)
                placed.append({ copy.target, aside.sourceFor(copy.source), QByteArray(), copy.identity.size });
        }
    }
    const VerifyResult verified = verifyPlacedFiles(placed, progress);
    switch (verified.outcome) {
    case VerifyResult::Outcome::Matches:
        return { BurnResult::Outcome::Complete, complete };
    case VerifyResult::Outcome::Differs:
        return { BurnResult::Outcome::Failed, verified.message };
    case VerifyResult::Outcome::Failed:
        return { BurnResult::Outcome::Failed,
            verified.message
                + QStringLiteral(" The card could not be read back, so what it holds is not proven.") };
    case VerifyResult::Outcome::Cancelled:
        break;
    }
    return { BurnResult::Outcome::Unchecked,
        QStringLiteral(
            "The %1 is complete, but its check was cancelled: the card was not read back to prove it.")
            .arg(work == CardWork::Burn ? QStringLiteral("burn") : QStringLiteral("update")) };
}

} // namespace

BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress, const BurnOptions &options)
{
    return workOnCard(CardWork::Burn, table, destination, appFolder, progress, options);
}

BurnResult workOnCard(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress, const BurnOptions &options)
{
    const QString folder = withTrailingSeparator(destination);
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
        result.note = *recovered;
        return result;
    }
    if (work == CardWork::Update) {
        const auto marked = markWhatIsKept(*planned, progress);
        if (!marked || !*marked) {
            BurnResult result = marked ? BurnResult { BurnResult::Outcome::Cancelled,
                QStringLiteral("The update was cancelled before it wrote anything.") }
                                       : refused(marked.message());
            result.note = *recovered;
            return result;
        }
    }
    BurnResult result = runBurnPlan(*planned, progress, work, options);
    result.note = *recovered;
    return result;
}

BurnResult runBurnPlan(
    const BurnPlan &plan, const ProgressCallback &progress, CardWork work, const BurnOptions &options)
{
    const QString &folder = plan.destination;
    const QString noun = work == CardWork::Burn ? QStringLiteral("burn") : QStringLiteral("update");
    CardAside aside(folder);
    if (Status moved = aside.moveAside(plan.endangeredSources); !moved)
        return refused(moved.message());

    CardCopy card(folder);
    const qsizetype total = 1 + BurnPlan::FolderCount + plan.copyCount();
    qsizetype done = 0;
    ProgressPace pace(progress, total, bytesToWrite(plan));
    bool touched = !aside.isEmpty();
    // What is written in full, and what is not yet, for a message that stops part-way.
    QStringList written;
    QStringList notWritten { QStringLiteral("MENU.VXM") };
    for (const CardFolder &cardFolder : plan.folders)
        notWritten.append(cardFolder.name);
    auto stop = [&](BurnResult::Outcome outcome, const QString &message) {
        QString text = message + aside.putBack();
        // What was written so far reaches the drive all the same, so the card can be pulled.
        if (const Status flushed = card.flush(); !flushed)
            text += u' ' + flushed.message();
        return BurnResult { outcome, text };
    };
    auto failed = [&](const Status &failure) {
        if (!touched)
            return stop(BurnResult::Outcome::Failed,
                failure.message()
                    + QStringLiteral(" Nothing on \"%1\" was changed.").arg(escapeControls(folder)));
        QString text = failure.message()
            + QStringLiteral(" The %1 stopped there: \"%2\" is incomplete.")
                  .arg(noun, escapeControls(folder));
        if (!written.isEmpty())
            text += QStringLiteral(" %1 %2 written; %3 %4 not.")
                        .arg(listed(written),
                            written.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                            listed(notWritten),
                            notWritten.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        return stop(BurnResult::Outcome::Failed, text);
    };
    auto goOnWith = [&](const QString &what) { return pace.step(what, done); };
    // `undone`: what the stop could not undo (a half-written file that stayed).
    auto cancelledWith = [&](const QString &undone) {
        if (!touched)
            return BurnResult { BurnResult::Outcome::Cancelled,
                QStringLiteral("The %1 was cancelled before it wrote anything.").arg(noun) };
        return stop(BurnResult::Outcome::Cancelled,
            QStringLiteral("The %1 was cancelled: \"%2\" is incomplete.").arg(noun, escapeControls(folder))
                + (undone.isEmpty() ? QString() : u' ' + undone));
    };
    auto cancelled = [&] { return cancelledWith(QString()); };
    auto finished = [&] { written.append(notWritten.takeFirst()); };

    // The menu file.
    if (!goOnWith(QStringLiteral("Writing \"MENU.VXM\"")))
        return cancelled();
    if (!plan.menuKept) {
        if (plan.menuFileExists) {
            if (::unlink(QFile::encodeName(plan.menuFile).constData()) != 0 && errno != ENOENT)
                return failed(
                    Status::failure(couldNot(QStringLiteral("delete"), plan.menuFile, systemReason(errno))));
        }
        touched = true;
        if (Status menuWritten = card.write(plan.menuFile, plan.menuBytes); !menuWritten)
            return failed(menuWritten);
        pace.moved(plan.menuBytes.size());
    }
    ++done;
    finished();

    // The four folders, each prepared and then filled.
    for (const CardFolder &cardFolder : plan.folders) {
        if (!goOnWith(QStringLiteral("Preparing \"%1\"").arg(cardFolder.name)))
            return cancelled();
        if (!cardFolder.exists || !cardFolder.staleFiles.isEmpty())
            touched = true;
        if (Status prepared = prepareFolder(cardFolder); !prepared)
            return failed(prepared);
        ++done;
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (copy.keep) {
                ++done;
                continue;
            }
            if (!goOnWith(
                    QStringLiteral("Copying \"%1\"").arg(escapeControls(lastPathComponent(copy.source)))))
                return cancelled();
            touched = true;
            const Expected<bool> copied = card.copy(aside.sourceFor(copy.source), copy.target, pace.hook());
            if (!copied)
                return pace.cancelled() ? cancelledWith(copied.message()) : failed(copied.status());
            if (!*copied)
                return cancelled();
            ++done;
        }
        finished();
    }

    // Not a question: the card is complete once this returns, and what is written is flushed
    // whether the user goes on or not.
    goOn(progress, { QStringLiteral("Flushing the files to the drive"), done, total });
    if (Status flushed = card.flush(); !flushed) {
        QString text = flushed.message() + QStringLiteral(" The files may not all have reached the drive.");
        if (!aside.isEmpty())
            text += QStringLiteral(
                " The files that lay in the emptied folders are kept in \"%1\"; the next burn "
                "puts them back.")
                        .arg(escapeControls(folder + CardAside::folderName()));
        return { BurnResult::Outcome::Failed, text };
    }
    const BurnResult proven = readBack(plan, aside, work, progress, options);
    // Every copy has reached the drive (and was read back): only now may the moved files go.
    if (!aside.isEmpty()) {
        Status removed = aside.remove();
        if (removed)
            removed = card.flush();
        if (!removed)
            return { BurnResult::Outcome::Failed,
                removed.message()
                    + QStringLiteral(" Everything else of the %1 is written and flushed.").arg(noun) };
    }
    return proven;
}

} // namespace vexmire
