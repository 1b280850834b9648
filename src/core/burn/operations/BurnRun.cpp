// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/Burn.h"

#include "core/burn/card/ArchiveGroups.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardMarker.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/card/InParallel.h"
#include "core/burn/card/ReadBackPool.h"
#include "core/burn/operations/CardVerify.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/archive/ArchiveAhead.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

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

// "A", "A and B", "A, B and C".
QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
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

// Whether running the plan writes, deletes or moves anything on the card.
bool changesCard(const BurnPlan &plan)
{
    if (!plan.menuKept || !plan.endangeredSources.isEmpty())
        return true;
    for (const CardFolder &folder : plan.folders) {
        if (!folder.exists || !folder.staleFiles.isEmpty())
            return true;
        for (const CardFileCopy &copy : folder.copies) {
            if (!copy.keep)
                return true;
        }
    }
    return false;
}

QString wasOrWere(const QStringList &names)
{
    return names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

// One run of a checked plan, from the files moved aside to the read-back.
class BurnRun
{
public:
    BurnRun(const BurnPlan &plan, const ProgressCallback &progress, CardWork work, const BurnOptions &options,
        const CardRecord *recorded)
        : m_plan(plan)
        , m_progress(progress)
        , m_work(work)
        , m_options(options)
        , m_noun(work == CardWork::Burn ? QStringLiteral("burn") : QStringLiteral("update"))
        , m_aside(plan.destination)
        , m_card(plan.destination)
        // The files it places: the menu file and each copy (a folder's preparation is no file).
        , m_total(1 + plan.copyCount())
        , m_pace(progress, m_total, bytesToWrite(plan))
        , m_changes(changesCard(plan))
        , m_recorded(recorded)
    {
        m_notWritten.append(QStringLiteral("MENU.VXM"));
        for (const CardFolder &cardFolder : plan.folders)
            m_notWritten.append(cardFolder.name);
    }

    BurnResult run();

private:
    using Ended = std::optional<BurnResult>;

    Ended writeMenu();
    Ended fillFolder(const CardFolder &cardFolder);
    Ended copyFromArchive(const CardFolder &cardFolder, const ArchiveGroups::Group &group);
    BurnResult flushAndProve();
    BurnResult readBack();
    CardRecord recordOfTheCard() const;
    bool recordStands() const;
    Status writeRecord();
    // Removes the marker where the card is known as one without it; what went wrong, or empty.
    QString unmark() const;

    bool goOnWith(const QString &what) { return m_pace.step(what, m_done); }
    void finished() { m_written.append(m_notWritten.takeFirst()); }
    BurnResult stop(BurnResult::Outcome outcome, const QString &message);
    QString keptAside() const
    {
        return QStringLiteral(
            " The files that lay in the emptied folders are kept in \"%1\"; the next burn puts them back.")
            .arg(escapeControls(m_plan.destination + CardAside::folderName()));
    }
    BurnResult failed(const Status &failure);
    // `undone`: what the stop could not undo (a half-written file that stayed).
    BurnResult cancelled(const QString &undone = QString());

    const BurnPlan &m_plan;
    const ProgressCallback &m_progress;
    const CardWork m_work;
    const BurnOptions &m_options;
    const QString m_noun;
    CardAside m_aside;
    CardCopy m_card;
    const qsizetype m_total;
    ProgressPace m_pace;
    qsizetype m_done = 0;
    bool m_touched = false;
    bool m_recordRemoved = false;
    bool m_markedBefore = false; // a stopped burn's marker, or the one its recovery wrote
    const bool m_changes;
    const CardRecord *const m_recorded;
    // Each source copied, as seen before its bytes were read; not known for one moved aside.
    QHash<const CardFileCopy *, SourceIdentity> m_sourcesSeen;
    // What is written in full, and what is not yet, for a message that stops part-way.
    QStringList m_written;
    QStringList m_notWritten;
};

BurnResult BurnRun::stop(BurnResult::Outcome outcome, const QString &message)
{
    QString text = message + m_aside.putBack();
    // What was written so far reaches the drive all the same, so the card can be pulled.
    if (const Status flushed = m_card.flush(); !flushed)
        text += u' ' + flushed.message();
    if (const QString unmarked = unmark(); !unmarked.isEmpty())
        text += u' ' + unmarked;
    return { outcome, text };
}

BurnResult BurnRun::failed(const Status &failure)
{
    const QString folder = escapeControls(m_plan.destination);
    if (!m_touched)
        return stop(BurnResult::Outcome::Failed,
            failure.message() + QStringLiteral(" Nothing on \"%1\" was changed.").arg(folder));
    QString text = failure.message()
        + QStringLiteral(" The %1 stopped there: \"%2\" is incomplete.").arg(m_noun, folder);
    if (!m_written.isEmpty())
        text += QStringLiteral(" %1 %2 written; %3 %4 not.")
                    .arg(listed(m_written), wasOrWere(m_written), listed(m_notWritten),
                        wasOrWere(m_notWritten));
    return stop(BurnResult::Outcome::Failed, text);
}

BurnResult BurnRun::cancelled(const QString &undone)
{
    if (!m_touched) {
        const QString unmarked = unmark();
        return { BurnResult::Outcome::Cancelled,
            QStringLiteral("The %1 was cancelled before it wrote anything.").arg(m_noun)
                + (unmarked.isEmpty() ? QString() : u' ' + unmarked) };
    }
    return stop(BurnResult::Outcome::Cancelled,
        QStringLiteral("The %1 was cancelled: \"%2\" is incomplete.")
                .arg(m_noun, escapeControls(m_plan.destination))
            + (undone.isEmpty() ? QString() : u' ' + undone));
}

BurnResult BurnRun::run()
{
    // The card stays known as one however the run ends: marked before anything changes
    // (the menu file and the record may both be gone for a while). A record present says
    // that the card was verified as it describes: it goes next.
    m_markedBefore = holdsCardMarker(m_plan.destination);
    if (m_changes) {
        if (Status marked = writeCardMarker(m_plan.destination); !marked)
            return { BurnResult::Outcome::Refused,
                marked.message()
                    + QStringLiteral(" Nothing on \"%1\" was changed.")
                          .arg(escapeControls(m_plan.destination)) };
        m_recordRemoved
            = ::access(QFile::encodeName(m_plan.destination + CardRecord::fileName()).constData(), F_OK) == 0;
        if (Status removed = removeCardRecord(m_card, m_plan.destination); !removed)
            return failed(removed);
    }
    if (Status moved = m_aside.moveAside(m_plan.endangeredSources); !moved) {
        const QString unmarked = unmark();
        return { BurnResult::Outcome::Refused,
            moved.message() + (unmarked.isEmpty() ? QString() : u' ' + unmarked) };
    }
    m_touched = !m_aside.isEmpty();
    if (Ended ended = writeMenu())
        return *ended;
    for (const CardFolder &cardFolder : m_plan.folders) {
        if (Ended ended = fillFolder(cardFolder))
            return *ended;
    }
    return flushAndProve();
}

BurnRun::Ended BurnRun::writeMenu()
{
    if (!goOnWith(QStringLiteral("Writing \"MENU.VXM\"")))
        return cancelled();
    if (!m_plan.menuKept) {
        if (m_plan.menuFileExists) {
            if (::unlink(QFile::encodeName(m_plan.menuFile).constData()) != 0 && errno != ENOENT)
                return failed(Status::failure(
                    couldNot(QStringLiteral("delete"), m_plan.menuFile, systemReason(errno))));
        }
        m_touched = true;
        if (Status menuWritten = m_card.write(m_plan.menuFile, m_plan.menuBytes); !menuWritten)
            return failed(menuWritten);
        m_pace.moved(m_plan.menuBytes.size());
    }
    ++m_done;
    finished();
    return std::nullopt;
}

// Prepares the folder, then fills it.
BurnRun::Ended BurnRun::fillFolder(const CardFolder &cardFolder)
{
    if (!goOnWith(QStringLiteral("Preparing \"%1\"").arg(cardFolder.name)))
        return cancelled();
    if (!cardFolder.exists || !cardFolder.staleFiles.isEmpty())
        m_touched = true;
    if (Status prepared = prepareFolder(cardFolder); !prepared)
        return failed(prepared);
    // The members of one archive are copied together where the folder meets the first of
    // them, in the archive's order (copyFromArchive). A source the checks saw as a plain file
    // needs no second look.
    QStringList mayBeMembers;
    mayBeMembers.reserve(cardFolder.copies.size());
    for (const CardFileCopy &copy : cardFolder.copies)
        mayBeMembers.append(
            copy.keep || copy.sourceChecked.isKnown() ? QString() : m_aside.sourceFor(copy.source));
    const ArchiveGroups archives(mayBeMembers);
    for (qsizetype i = 0; i < cardFolder.copies.size(); ++i) {
        const CardFileCopy &copy = cardFolder.copies.at(i);
        if (copy.keep) {
            ++m_done;
            continue;
        }
        if (const ArchiveGroups::Group *group = archives.of(i)) {
            if (archives.opens(i)) {
                if (Ended ended = copyFromArchive(cardFolder, *group))
                    return ended;
            }
            continue;
        }
        if (!goOnWith(QStringLiteral("Copying \"%1\"").arg(escapeControls(lastPathComponent(copy.source)))))
            return cancelled();
        m_touched = true;
        const QString source = m_aside.sourceFor(copy.source);
        if (source == copy.source)
            m_sourcesSeen.insert(&copy, sourceIdentityOf(source));
        const Expected<bool> copied = m_card.copy(source, copy.target, m_pace.hook());
        if (!copied)
            return m_pace.cancelled() ? cancelled(copied.message()) : failed(copied.status());
        if (!*copied)
            return cancelled();
        ++m_done;
    }
    finished();
    return std::nullopt;
}

// The archive is read once, front to back, each member unpacked into its targets as the
// reading passes it: sought from the archive's start for each step backwards, a thousand
// members would cost a million, and a solid 7z cannot be read in another order. The next
// members are unpacked while one is written.
BurnRun::Ended BurnRun::copyFromArchive(const CardFolder &cardFolder, const ArchiveGroups::Group &group)
{
    // As seen before any of the archive's bytes are read: a member by its archive file.
    struct stat archiveInfo = {};
    const bool archiveSeen = ::stat(QFile::encodeName(group.archive).constData(), &archiveInfo) == 0;
    for (const qsizetype item : group.items) {
        const CardFileCopy &copy = cardFolder.copies.at(item);
        if (m_aside.sourceFor(copy.source) == copy.source)
            m_sourcesSeen.insert(&copy,
                archiveSeen ? sourceIdentityFrom(copy.source, archiveInfo) : SourceIdentity { copy.source });
    }
    const Expected<bool> copied = readArchiveAhead(group.archive, group.members,
        [&](const QList<qsizetype> &items, ArchiveMemberStream &member) -> Expected<bool> {
            const CardFileCopy &first = cardFolder.copies.at(group.items.at(items.first()));
            if (!goOnWith(QStringLiteral("Copying \"%1\"").arg(escapeControls(lastPathComponent(first.source)))))
                return false;
            m_touched = true;
            // Two games may store one image under one name: it is written once.
            QStringList targets;
            for (const qsizetype item : items) {
                const QString &target = cardFolder.copies.at(group.items.at(item)).target;
                if (!targets.contains(target))
                    targets.append(target);
            }
            const Expected<bool> done = m_card.copyMember(member, targets, m_pace.hook());
            if (done && *done)
                m_done += items.size();
            return done;
        },
        // What is unpacked only to be passed over reaches no card file: no bytes of the burn.
        m_pace.hook() ? BytesMoved([this](qint64) { return m_pace.moved(0); }) : BytesMoved());
    if (!copied)
        return m_pace.cancelled() ? cancelled(copied.message()) : failed(copied.status());
    if (!*copied)
        return cancelled();
    return std::nullopt;
}

BurnResult BurnRun::flushAndProve()
{
    // Not a question: what is written is flushed whether the user goes on or not.
    goOn(m_progress, { QStringLiteral("Flushing the files to the drive"), m_done, m_total });
    // A run that changed nothing has nothing to flush: each file it kept was read back past
    // the page cache (which flushes it first) or is vouched for by a record, which exists
    // only for a card that was flushed and verified.
    if (Status flushed = m_changes ? m_card.flush() : Status(); !flushed) {
        QString text = flushed.message() + QStringLiteral(" The files may not all have reached the drive.");
        if (!m_aside.isEmpty())
            text += keptAside();
        return { BurnResult::Outcome::Failed, text };
    }
    const BurnResult proven = readBack();
    // The moved files go only once every copy made from them has reached the drive and read
    // back as its source (or, unchecked, is flushed): until then they are the only whole copy.
    if (!m_aside.isEmpty() && proven.outcome == BurnResult::Outcome::Failed)
        return stop(BurnResult::Outcome::Failed, proven.message);
    if (!m_aside.isEmpty() && !proven.complete())
        return { proven.outcome, proven.message + keptAside() };
    if (!m_aside.isEmpty()) {
        Status removed = m_aside.remove();
        if (removed)
            removed = m_card.flush();
        if (!removed)
            return { BurnResult::Outcome::Failed,
                removed.message()
                    + QStringLiteral(" Everything else of the %1 is written and flushed.").arg(m_noun) };
    }
    BurnResult recorded = proven;
    if (proven.complete() && m_options.verify) {
        if (Status written = writeRecord(); !written)
            recorded.note = written.message()
                + QStringLiteral(" The card is proven all the same; the next update compares its files by "
                                 "reading them back.");
    }
    // Last: the menu file is in place and flushed, so the card is known as one without it.
    if (const QString unmarked = unmark(); !unmarked.isEmpty())
        recorded.note = recorded.note.isEmpty() ? unmarked : recorded.note + u' ' + unmarked;
    return recorded;
}

QString BurnRun::unmark() const
{
    struct stat info = {};
    const bool menuThere
        = ::lstat(QFile::encodeName(m_plan.menuFile).constData(), &info) == 0 && S_ISREG(info.st_mode);
    // Without the menu file the marker is what still tells this card from a folder of the
    // user's own, unless the run left the folder as it found it.
    if (!menuThere && (m_touched || m_recordRemoved || m_markedBefore))
        return QString();
    const Status removed = removeCardMarker(m_plan.destination);
    return removed ? QString() : removed.message();
}

// A line for each file whose source has not changed since it was seen before its bytes were
// read: the card holds those bytes, as the read-back has just proven.
CardRecord BurnRun::recordOfTheCard() const
{
    QList<const CardFileCopy *> copies;
    for (const CardFolder &cardFolder : m_plan.folders) {
        for (const CardFileCopy &copy : cardFolder.copies)
            copies.append(&copy);
    }
    // Looked at several at once: thousands of sources, and through a FUSE driver each card
    // file is a round trip to its daemon.
    QList<std::optional<RecordLine>> lines(copies.size());
    std::optional<RecordLine> *const each = lines.data(); // detached once, before the threads share it
    inParallel(copies.size(), ReadBackPool::DefaultInFlight, [&](qsizetype i) {
        const CardFileCopy &copy = *copies.at(i);
        const QString cardPath = copy.target.mid(m_plan.destination.size());
        // Kept as its line held moments ago: the card holds what the line says, and a source
        // changed since is seen by the next update all the same.
        if (const RecordLine *held = copy.keep && m_recorded ? m_recorded->lineFor(cardPath) : nullptr;
            held && held->card == copy.cardSeen && held->source == copy.sourceSeen) {
            each[i] = *held;
            return;
        }
        const SourceIdentity seen = copy.keep ? copy.sourceSeen : m_sourcesSeen.value(&copy);
        if (!seen.isKnown() || sourceIdentityOf(copy.source) != seen)
            return;
        const CardFileStamp card
            = copy.keep ? copy.cardSeen : cardFileStampOf(QFile::encodeName(copy.target));
        if (card.isKnown())
            each[i] = RecordLine { cardPath, card, seen };
    });
    CardRecord record;
    for (std::optional<RecordLine> &line : lines) {
        if (line)
            record.add(std::move(*line));
    }
    return record;
}

// Whether the record found describes the card as this run leaves it: nothing changed, and
// each file kept as its line held, in the record's order; what recordOfTheCard would give.
bool BurnRun::recordStands() const
{
    if (m_changes || !m_recorded)
        return false;
    const QList<RecordLine> &lines = m_recorded->lines();
    qsizetype i = 0;
    for (const CardFolder &cardFolder : m_plan.folders) {
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (i == lines.size())
                return false;
            const RecordLine &line = lines.at(i++);
            if (!copy.keep || line.card != copy.cardSeen || line.source != copy.sourceSeen
                || QStringView(copy.target).sliced(m_plan.destination.size()) != line.cardPath)
                return false;
        }
    }
    return i == lines.size();
}

Status BurnRun::writeRecord()
{
    if (recordStands())
        return Status();
    const CardRecord record = recordOfTheCard();
    // The card is as the record found it: a record that says the same stays.
    if (!m_changes && m_recorded && *m_recorded == record)
        return Status();
    return writeCardRecord(m_card, m_plan.destination, record);
}

// What the card says once everything is flushed: complete when every placed file reads back
// past the page cache as it was written (or when told not to read back).
BurnResult BurnRun::readBack()
{
    QString complete = QStringLiteral("Burn complete.");
    if (m_work == CardWork::Update) {
        const UpdateCounts counts = countsOf(m_plan);
        complete = QStringLiteral("Update complete: %1 copied, %2 kept, %3 deleted.")
                       .arg(counts.copied)
                       .arg(counts.kept)
                       .arg(counts.deleted);
    }
    if (!m_options.verify)
        return { BurnResult::Outcome::Complete, complete };

    // A source moved aside is compared where it lies now. A file the update kept (the menu
    // file too) was read back past the page cache and compared byte for byte in this run,
    // under this lock, or vouched for by its record line, and nothing has written it since:
    // reading it again would double the update's time.
    QList<PlacedFile> placed;
    if (!m_plan.menuKept)
        placed.append({ m_plan.menuFile, QString(), m_plan.menuBytes, m_plan.menuBytes.size() });
    for (const CardFolder &cardFolder : m_plan.folders) {
        for (const CardFileCopy &copy : cardFolder.copies) {
            if (!copy.keep)
                placed.append(
                    { copy.target, m_aside.sourceFor(copy.source), QByteArray(), copy.identity.size });
        }
    }
    const VerifyResult verified = verifyPlacedFiles(placed, m_progress);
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
            .arg(m_noun) };
}

} // namespace

BurnResult runBurnPlan(const BurnPlan &plan, const ProgressCallback &progress, CardWork work,
    const BurnOptions &options, const CardRecord *recorded)
{
    BurnResult result = BurnRun(plan, progress, work, options, recorded).run();
    if (result.outcome == BurnResult::Outcome::Complete || result.outcome == BurnResult::Outcome::Unchecked)
        result.changes = changesOf(plan);
    return result;
}

} // namespace vexmire
