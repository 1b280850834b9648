/*
 * Works out which files an update can leave on the card. markWhatIsKept() compares the planned
 * copies and the menu file with what the card holds, marks the equal ones as kept, and takes files
 * that a copy will keep or overwrite off the deletion lists. It then drops the endangered sources
 * that turned out to be kept files. countsOf() gives the update's totals once the plan has been
 * marked.
 */
#include "UpdatePlan.h"

#include "CardReadBack.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace vexmire {

namespace {

// Drops the later copies to a name already copied to: they would copy the same file again
// (the checks refused two different files under one name).
void placeEachNameOnce(CardFolder &folder)
{
    QSet<QString> targets;
    QList<CardFileCopy> once;
    once.reserve(folder.copies.size());
    for (const CardFileCopy &copy : folder.copies) {
        if (targets.contains(copy.target))
            continue;
        targets.insert(copy.target);
        once.append(copy);
    }
    folder.copies = std::move(once);
}

QString canonicalKey(const QString &path)
{
    // canonicalFilePath() resolves links and is empty for a file that does not exist. Upper case
    // makes two spellings of one name equal, as they are on a card that ignores letter case.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical.toUpper();
}

} // namespace

// Returns true when the plan is ready and false when the progress callback asked to stop. After
// false or a failure, the folders already handled stay changed.
Expected<bool> markWhatIsKept(BurnPlan &plan, const ProgressCallback &progress)
{
    qsizetype total = plan.menuFileExists ? 1 : 0;
    // Duplicates must go before the counting, or the total would exceed the comparisons made.
    for (CardFolder &folder : plan.folders) {
        placeEachNameOnce(folder);
        total += folder.copies.size();
    }

    CardReadBack reader;
    qsizetype done = 0;
    auto goOnWith = [&](const QString &path) {
        return goOn(progress,
            { QStringLiteral("Comparing \"%1\"").arg(escapeControls(lastPathComponent(path))), done++,
                total });
    };

    if (plan.menuFileExists) {
        if (!goOnWith(plan.menuFile))
            return false;
        const auto same = reader.holdsBytes(plan.menuFile, plan.menuBytes);
        if (!same)
            return same.status();
        plan.menuKept = *same;
    }

    QSet<QPair<quint64, quint64>> keptIdentities;
    QSet<QString> keptPaths;
    for (CardFolder &folder : plan.folders) {
        // The card's files by their names as listed, letter case and all.
        QHash<QString, qsizetype> onCard;
        for (qsizetype i = 0; i < folder.staleFiles.size(); ++i)
            onCard.insert(lastPathComponent(folder.staleFiles.at(i).path), i);
        QList<bool> stays(folder.staleFiles.size(), false);
        for (CardFileCopy &copy : folder.copies) {
            if (!goOnWith(copy.target))
                return false;
            const auto found = onCard.constFind(lastPathComponent(copy.target));
            // A file whose name differs in letter case is not found either: it stays on the
            // deletion list and the copy is not marked as kept.
            if (found == onCard.constEnd())
                continue;
            // Written over in place, or kept: not deleted either way.
            stays[*found] = true;
            const StaleFile &present = folder.staleFiles.at(*found);
            if (present.identity.isKnown() && present.identity.device == copy.identity.device
                && present.identity.inode == copy.identity.inode) {
                copy.keep = true; // the source is this very file
            } else if (present.identity.size == copy.identity.size) {
                // Only files of equal size get this far; a different size settles the matter
                // without reading either file.
                const auto same = reader.holdsFile(present.path, copy.source);
                if (!same)
                    return same.status();
                copy.keep = *same;
            }
            if (copy.keep) {
                // Recorded by identity and by path, because the identity may be unknown.
                if (present.identity.isKnown())
                    keptIdentities.insert({ present.identity.device, present.identity.inode });
                if (const QString key = canonicalKey(present.path); !key.isEmpty())
                    keptPaths.insert(key);
            }
        }
        QList<StaleFile> deleted;
        for (qsizetype i = 0; i < folder.staleFiles.size(); ++i) {
            if (!stays.at(i))
                deleted.append(folder.staleFiles.at(i));
        }
        folder.staleFiles = std::move(deleted);
    }

    // A source that is a kept file is neither deleted nor written over: it needs no copy
    // aside. Every other file in the four folders is one or the other.
    QHash<QString, FileIdentity> identityOfSource;
    // This waits until all folders are done, since a source for one folder may be a kept file in
    // another.
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies)
            identityOfSource.insert(copy.source, copy.identity);
    }
    QList<EndangeredSource> endangered;
    for (const EndangeredSource &source : std::as_const(plan.endangeredSources)) {
        const FileIdentity identity = identityOfSource.value(source.source);
        // An empty key cannot match, as none is ever inserted into keptPaths.
        const bool kept = keptPaths.contains(canonicalKey(source.cardFile))
            || (identity.isKnown() && keptIdentities.contains({ identity.device, identity.inode }));
        if (!kept)
            endangered.append(source);
    }
    plan.endangeredSources = endangered;
    return true;
}

UpdateCounts countsOf(const BurnPlan &plan)
{
    UpdateCounts counts;
    for (const CardFolder &folder : plan.folders) {
        // Before markWhatIsKept() has run, this would include files that copies overwrite or keep.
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
