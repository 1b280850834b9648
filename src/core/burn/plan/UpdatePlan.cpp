// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/UpdatePlan.h"

#include "core/burn/card/ReadBackPool.h"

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
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical.toUpper();
}

} // namespace

Expected<bool> markWhatIsKept(BurnPlan &plan, const ProgressCallback &progress)
{
    qsizetype total = plan.menuFileExists ? 1 : 0;
    for (CardFolder &folder : plan.folders) {
        placeEachNameOnce(folder);
        total += folder.copies.size();
    }

    // What is compared is decided first, without reading anything, so that the progress
    // knows every byte to read; the comparisons then run several at once. Id 0 is the menu
    // file's, id n the n-th entry of `compared`.
    struct Compared
    {
        CardFileCopy *copy;
        QString cardFile;
        FileIdentity onCard;
        bool read = false; // compared by reading; else the source is this very file
    };
    QList<Compared> compared;
    qsizetype settled = 0; // the copies decided without reading anything
    for (CardFolder &folder : plan.folders) {
        // The card's files by their names as listed, letter case and all.
        QHash<QString, qsizetype> onCard;
        for (qsizetype i = 0; i < folder.staleFiles.size(); ++i)
            onCard.insert(lastPathComponent(folder.staleFiles.at(i).path), i);
        QList<bool> stays(folder.staleFiles.size(), false);
        for (CardFileCopy &copy : folder.copies) {
            const auto found = onCard.constFind(lastPathComponent(copy.target));
            if (found == onCard.constEnd()) {
                ++settled;
                continue;
            }
            // Written over in place, or kept: not deleted either way.
            stays[*found] = true;
            const StaleFile &present = folder.staleFiles.at(*found);
            if (present.identity.isKnown() && present.identity.device == copy.identity.device
                && present.identity.inode == copy.identity.inode) {
                copy.keep = true; // the source is this very file
                compared.append({ &copy, present.path, present.identity });
                ++settled;
            } else if (present.identity.isKnown() && present.identity.size != copy.identity.size) {
                ++settled;
            } else {
                compared.append({ &copy, present.path, present.identity, true });
            }
        }
        QList<StaleFile> deleted;
        for (qsizetype i = 0; i < folder.staleFiles.size(); ++i) {
            if (!stays.at(i))
                deleted.append(folder.staleFiles.at(i));
        }
        folder.staleFiles = std::move(deleted);
    }

    qint64 bytesTotal = plan.menuFileExists ? plan.menuBytes.size() : 0;
    for (const Compared &one : std::as_const(compared)) {
        if (one.read)
            bytesTotal += one.copy->identity.size;
    }
    const auto comparing = [](const QString &path) {
        return QStringLiteral("Comparing \"%1\"").arg(escapeControls(lastPathComponent(path)));
    };
    ProgressPace pace(progress, total, bytesTotal);
    ReadBackPool pool;
    if (progress) {
        pool.setReport([&](const ReadBackPool::Standing &now) {
            return pace.at(now.reading.isEmpty() ? pace.what() : comparing(now.reading),
                settled + now.finished, now.bytesRead);
        });
    }
    // Each comparison is asked for, in the order of the copies, before it starts.
    auto startOne = [&](qsizetype id, const QString &cardFile, const QString &source, const QByteArray &bytes) {
        const ReadBackPool::Standing now = pool.standing();
        return pace.at(comparing(cardFile), settled + now.finished, now.bytesRead, true)
            && pool.start(id, cardFile, source, bytes);
    };
    if (plan.menuFileExists)
        startOne(0, plan.menuFile, QString(), plan.menuBytes);
    for (qsizetype i = 0; i < compared.size() && !pace.cancelled(); ++i) {
        const Compared &one = compared.at(i);
        if (one.read && !startOne(i + 1, one.cardFile, one.copy->source, QByteArray()))
            break;
    }
    if (pace.cancelled())
        pool.cancel();
    const ReadBackPool::Results results = pool.finish();
    if (!results.failure)
        return results.failure;
    if (results.cancelled || pace.cancelled())
        return false;
    if (plan.menuFileExists)
        plan.menuKept = results.same(0);
    for (qsizetype i = 0; i < compared.size(); ++i) {
        if (!compared.at(i).copy->keep)
            compared.at(i).copy->keep = results.same(i + 1);
    }
    if (plan.endangeredSources.isEmpty())
        return true;

    // A source that is a kept file is neither deleted nor written over: it needs no copy
    // aside. Every other file in the four folders is one or the other.
    QSet<QPair<quint64, quint64>> keptIdentities;
    QSet<QString> keptPaths;
    for (const Compared &kept : std::as_const(compared)) {
        if (!kept.copy->keep)
            continue;
        // Not looked at: it lies where no source does.
        if (kept.onCard.isKnown())
            keptIdentities.insert({ kept.onCard.device, kept.onCard.inode });
        if (const QString key = canonicalKey(kept.cardFile); !key.isEmpty())
            keptPaths.insert(key);
    }
    QHash<QString, FileIdentity> identityOfSource;
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies)
            identityOfSource.insert(copy.source, copy.identity);
    }
    QList<EndangeredSource> endangered;
    for (const EndangeredSource &source : std::as_const(plan.endangeredSources)) {
        const FileIdentity identity = identityOfSource.value(source.source);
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
