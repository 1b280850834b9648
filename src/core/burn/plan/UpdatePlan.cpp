// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/UpdatePlan.h"

#include "core/burn/card/InParallel.h"
#include "core/burn/card/ReadBackPool.h"
#include "core/burn/plan/CardNames.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFile>
#include <QSet>

namespace vexmire {

namespace {

// Drops the later copies to a name already copied to: they would copy the same file again
// (the checks refused two different files under one name).
void placeEachNameOnce(CardFolder &folder)
{
    QSet<QString> targets;
    targets.reserve(folder.copies.size());
    QList<CardFileCopy> once;
    for (qsizetype i = 0; i < folder.copies.size(); ++i) {
        const CardFileCopy &copy = folder.copies.at(i);
        if (targets.contains(copy.target)) {
            // The first copy again: what went before stays, in order.
            if (once.isEmpty())
                once = folder.copies.first(i);
            continue;
        }
        targets.insert(copy.target);
        if (!once.isEmpty())
            once.append(copy);
    }
    if (!once.isEmpty())
        folder.copies = std::move(once);
}

// A copy whose target the card holds, and that card file.
struct Candidate
{
    CardFileCopy *copy;
    QString cardFile;
    FileIdentity onCard;
    QByteArray nativeCardFile;
    bool read = false; // compared by reading; else decided without
};

// What the record says of one copy's target, and how the card file and the source are now.
struct RecordLook
{
    const RecordLine *line = nullptr; // none: the record says nothing of it
    CardFileStamp card;
    SourceIdentity source;
};

// The record's lines for the copies whose targets the card holds (`found`: the index among
// the folder's files, or -1), the card file and source of each looked at several at once:
// through a FUSE driver each look at a card file is a round trip to its daemon.
QList<RecordLook> lookUpRecord(const CardFolder &folder, const QList<qsizetype> &found,
    const CardRecord *record, const QString &destination)
{
    QList<RecordLook> looks(folder.copies.size());
    if (!record || record->isEmpty())
        return looks;
    for (qsizetype i = 0; i < looks.size(); ++i) {
        if (found.at(i) >= 0)
            looks[i].line = record->lineFor(folder.staleFiles.at(found.at(i)).path.mid(destination.size()));
    }
    // What the checks saw already needs no second look: the card file where a source may be
    // this very file, the source moments ago, before anything of this update was read or
    // written. Only the rest is looked at, several at once.
    std::vector<qsizetype> unseen;
    for (qsizetype i = 0; i < looks.size(); ++i) {
        RecordLook &look = looks[i];
        if (!look.line)
            continue;
        const StaleFile &present = folder.staleFiles.at(found.at(i));
        const CardFileCopy &copy = folder.copies.at(i);
        const bool cardSeen = present.identity.isKnown() && !present.isLink;
        if (cardSeen)
            look.card = CardFileStamp { present.identity.size, present.identity.modified };
        if (copy.sourceChecked.isKnown())
            look.source = copy.sourceChecked;
        if (!cardSeen || !copy.sourceChecked.isKnown())
            unseen.push_back(i);
    }
    RecordLook *const each = looks.data(); // detached once, before the threads share the list
    inParallel(qsizetype(unseen.size()), ReadBackPool::DefaultInFlight, [&](qsizetype k) {
        const qsizetype i = unseen[size_t(k)];
        RecordLook &look = each[i];
        if (!look.card.isKnown())
            look.card = cardFileStampOf(folder.staleFiles.at(found.at(i)).nativePath);
        if (!look.source.isKnown())
            look.source = sourceIdentityOf(folder.copies.at(i).source);
    });
    return looks;
}

// The comparisons of one update. What is compared is decided first, without reading
// anything, so that the progress knows every byte to read; then they run several at once,
// each asked for, in the order of the copies, before it starts, and the bytes reported as
// they are read. Id 0 is the menu file's, id n the n-th candidate's.
class Comparisons
{
public:
    Comparisons(const BurnPlan &plan, const UpdateEvidence &evidence, const ProgressCallback &progress,
        qsizetype total)
        : m_destination(plan.destination)
        , m_evidence(evidence)
        , m_progress(progress)
        , m_total(total)
    { }

    // Decided without reading anything.
    void settle() { ++m_settled; }
    // Kept without reading: the source is the card's file itself.
    void keepAsIs(const Candidate &candidate)
    {
        stamp(candidate);
        candidate.copy->keep = true;
        m_candidates.append(candidate);
        ++m_settled;
    }
    // Kept without reading when the record's line for it still holds.
    bool keptByRecord(const Candidate &candidate, const RecordLook &look)
    {
        if (!look.line || !look.line->holds(look.card, look.source))
            return false;
        candidate.copy->sourceSeen = look.source;
        candidate.copy->cardSeen = look.card;
        candidate.copy->keep = true;
        ++m_settled;
        return true;
    }
    void compare(Candidate candidate)
    {
        // Before the source's bytes are read: a source that changes meanwhile is told apart.
        stamp(candidate);
        candidate.read = true;
        m_bytesTotal += candidate.copy->identity.size;
        m_candidates.append(candidate);
    }

    // Reads what was to be compared; false when the progress callback said stop.
    bool run(const BurnPlan &plan)
    {
        ProgressPace pace(
            m_progress, m_total, m_bytesTotal + (plan.menuFileExists ? plan.menuBytes.size() : 0));
        // The step's text is made only for a callback that shows it: thousands of files.
        const auto comparing = [this](const QString &path) {
            return m_progress
                ? QStringLiteral("Comparing \"%1\"").arg(escapeControls(lastPathComponent(path)))
                : QString();
        };
        if (m_progress) {
            m_pool.setReport([&](const ReadBackPool::Standing &now) {
                return pace.at(now.reading.isEmpty() ? pace.what() : comparing(now.reading),
                    m_settled + now.finished, now.bytesRead);
            });
        }
        QList<ReadBackPool::Check> checks;
        if (plan.menuFileExists)
            checks.append({ 0, plan.menuFile, QString(), plan.menuBytes });
        for (qsizetype i = 0; i < m_candidates.size(); ++i) {
            const Candidate &candidate = m_candidates.at(i);
            if (candidate.read)
                checks.append({ i + 1, candidate.cardFile, candidate.copy->source, QByteArray() });
        }
        m_pool.startAll(checks, [&](const ReadBackPool::Check &check) {
            const ReadBackPool::Standing now = m_progress ? m_pool.standing() : ReadBackPool::Standing();
            return pace.at(comparing(check.cardFile), m_settled + now.finished, now.bytesRead, true);
        });
        if (pace.cancelled())
            m_pool.cancel();
        m_results = m_pool.finish();
        m_pool.setReport({});
        return !pace.cancelled() && !m_results.cancelled;
    }

    QList<RecordLook> lookUpRecord(const CardFolder &folder, const QList<qsizetype> &found) const
    {
        return vexmire::lookUpRecord(folder, found, m_evidence.record, m_destination);
    }
    const QList<Candidate> &candidates() const { return m_candidates; }
    const ReadBackPool::Results &results() const { return m_results; }

private:
    void stamp(const Candidate &candidate)
    {
        if (!m_evidence.stamp)
            return;
        candidate.copy->sourceSeen = sourceIdentityOf(candidate.copy->source);
        candidate.copy->cardSeen = cardFileStampOf(candidate.nativeCardFile);
    }

    const QString m_destination;
    const UpdateEvidence &m_evidence;
    const ProgressCallback &m_progress;
    const qsizetype m_total;
    ReadBackPool m_pool;
    ReadBackPool::Results m_results;
    QList<Candidate> m_candidates;
    qsizetype m_settled = 0;
    qint64 m_bytesTotal = 0;
};

// Sorts the folder's copies into kept candidates and copies, and leaves among its files to
// delete only those that no target names.
void compareFolder(CardFolder &folder, Comparisons &comparisons)
{
    CardSpellings onCard(folder.staleFiles);
    QList<qsizetype> where(folder.copies.size(), -1);
    for (qsizetype i = 0; i < where.size(); ++i) {
        if (!folder.copies.at(i).inPlace)
            where[i] = onCard.find(lastPathComponent(folder.copies.at(i).target));
    }
    const QList<RecordLook> looks = comparisons.lookUpRecord(folder, where);
    QList<bool> stays(folder.staleFiles.size(), false);
    for (qsizetype i = 0; i < folder.copies.size(); ++i) {
        CardFileCopy &copy = folder.copies[i];
        const qsizetype found = where.at(i);
        if (copy.inPlace) {
            comparisons.keepAsIs({ &copy, copy.target, FileIdentity(), QFile::encodeName(copy.target) });
            continue;
        }
        if (found < 0) {
            comparisons.settle();
            continue;
        }
        const StaleFile &present = folder.staleFiles.at(found);
        // The device finds files ignoring letter case: a file in another spelling is the
        // target, kept or written over in its own spelling (a definition may name it).
        copy.target = present.path;
        // Written over in place, or kept: not deleted either way.
        stays[found] = true;
        const Candidate candidate { &copy, present.path, present.identity, present.nativePath };
        // The same file holds the source's bytes, unless the source is a member of it.
        if (present.identity.isKnown() && present.identity.device == copy.identity.device
            && present.identity.inode == copy.identity.inode && copy.sourceChecked.isKnown())
            comparisons.keepAsIs(candidate);
        else if (comparisons.keptByRecord(candidate, looks.at(i)))
            continue;
        else if (present.identity.isKnown() && present.identity.size != copy.identity.size)
            comparisons.settle();
        else
            comparisons.compare(candidate);
    }
    QList<StaleFile> deleted;
    for (qsizetype i = 0; i < folder.staleFiles.size(); ++i) {
        if (!stays.at(i))
            deleted.append(folder.staleFiles.at(i));
    }
    folder.staleFiles = std::move(deleted);
}

// A source that is a kept file is neither deleted nor written over: it needs no copy aside.
// Every other file in the four folders is one or the other. Kept by a comparison or by the
// record alike: either way the file stays as it is.
void spareKeptSources(BurnPlan &plan)
{
    QSet<QString> kept;
    if (plan.menuKept)
        kept.insert(plan.menuFile);
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.keep)
                kept.insert(copy.target);
        }
    }
    QList<EndangeredSource> endangered;
    for (const EndangeredSource &source : std::as_const(plan.endangeredSources)) {
        if (!kept.contains(source.cardFile))
            endangered.append(source);
    }
    plan.endangeredSources = endangered;
}

} // namespace

Expected<UpdatePlan> planUpdate(
    const BurnPlan &burn, const UpdateEvidence &evidence, const ProgressCallback &progress)
{
    UpdatePlan update { burn, false };
    BurnPlan &plan = update.plan;
    qsizetype total = plan.menuFileExists ? 1 : 0;
    for (CardFolder &folder : plan.folders) {
        placeEachNameOnce(folder);
        total += folder.copies.size();
    }

    Comparisons comparisons(plan, evidence, progress, total);
    for (CardFolder &folder : plan.folders)
        compareFolder(folder, comparisons);
    const bool compared = comparisons.run(plan);
    const ReadBackPool::Results &results = comparisons.results();
    if (!results.failure)
        return results.failure;
    if (!compared) {
        update.cancelled = true;
        return update;
    }
    if (plan.menuFileExists)
        plan.menuKept = results.same(0);
    const QList<Candidate> &candidates = comparisons.candidates();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!candidates.at(i).copy->keep)
            candidates.at(i).copy->keep = results.same(i + 1);
    }
    if (!plan.endangeredSources.isEmpty())
        spareKeptSources(plan);
    return update;
}

UpdateCounts countsOf(const BurnPlan &plan)
{
    UpdateCounts counts;
    for (const CardFolder &folder : plan.folders) {
        counts.deleted += folder.staleFiles.size();
        for (const CardFileCopy &copy : folder.copies) {
            if (copy.keep)
                ++counts.kept;
            else
                ++counts.copied;
        }
    }
    return counts;
}

} // namespace vexmire
