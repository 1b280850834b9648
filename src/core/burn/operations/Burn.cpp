// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/Burn.h"

#include "core/burn/card/BurnLock.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/Paths.h"

#include <QStringList>

namespace vexmire {

namespace {

BurnResult refused(const QString &message)
{
    return { BurnResult::Outcome::Refused, message };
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
    BurnResult result;
    QString recordNote;
    if (work == CardWork::Update) {
        const CardRecordRead record = options.compareAll ? CardRecordRead() : readCardRecord(folder);
        recordNote = record.note;
        const auto update = planUpdate(*planned, { &record.record, true }, progress);
        if (!update)
            result = refused(update.message());
        else if (update->cancelled)
            result = { BurnResult::Outcome::Cancelled,
                QStringLiteral("The update was cancelled before it wrote anything.") };
        else
            result = runBurnPlan(update->plan, progress, work, options, &record.record);
    } else {
        result = runBurnPlan(*planned, progress, work, options);
    }
    QStringList notes { *recovered, recordNote, result.note };
    notes.removeAll(QString());
    result.note = notes.join(u'\n');
    return result;
}

} // namespace vexmire
