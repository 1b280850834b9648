// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/Burn.h"

#include "core/burn/card/BurnLock.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QStringList>

namespace vexmire {

namespace {

BurnResult refused(const QString &message)
{
    return { BurnResult::Outcome::Refused, message };
}

// Runs the plan (made from the burn's), unless the destination does not look like a card
// and the options do not say to work on it all the same.
BurnResult runUnlessNotACard(const BurnPlan &plan, const BurnPlan &burn, CardWork work, bool burnedBefore,
    const ProgressCallback &progress, const BurnOptions &options, const CardRecord *recorded = nullptr)
{
    if (!options.notACard) {
        const NotACard unlike = notACardOf(plan, cardFilesOf(burn), work == CardWork::Update, burnedBefore);
        if (unlike.holdsFiles()) {
            BurnResult result = refused(unlike.refusal());
            result.notACard = unlike;
            return result;
        }
    }
    return runBurnPlan(plan, progress, work, options, recorded);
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
    if (Status outside = refuseDefinitionInCardFolder(folder, options.definitionFile); !outside)
        return refused(outside.message());
    if (Status outside = refuseProgramFolderInCardFolder(folder, appFolder); !outside)
        return refused(outside.message());
    // Seen before the aside folder goes.
    const bool burnedBefore = showsEarlierBurn(folder);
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
    BurnResult result;
    QString recordNote;
    if (work == CardWork::Update) {
        const CardRecordRead record = options.compareAll ? CardRecordRead() : readCardRecord(folder);
        recordNote = record.note;
        const auto update = planUpdate(*planned, { &record.record, true }, progress);
        // The comparison only read the card: a failure there leaves it as it was.
        if (!update)
            result = refused(update.message()
                + QStringLiteral(" Nothing on \"%1\" was changed.").arg(escapeControls(folder)));
        else if (update->cancelled)
            result = { BurnResult::Outcome::Cancelled,
                QStringLiteral("The update was cancelled before it wrote anything.") };
        else
            result = runUnlessNotACard(
                update->plan, *planned, work, burnedBefore, progress, options, &record.record);
    } else {
        result = runUnlessNotACard(*planned, *planned, work, burnedBefore, progress, options);
    }
    QStringList notes { *recovered, recordNote, result.note };
    notes.removeAll(QString());
    result.note = notes.join(u'\n');
    return result;
}

} // namespace vexmire
