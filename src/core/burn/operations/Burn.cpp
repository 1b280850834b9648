// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/Burn.h"

#include "core/burn/card/BurnLock.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/Paths.h"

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
    if (work == CardWork::Update) {
        const auto update = planUpdate(*planned, progress);
        if (!update)
            result = refused(update.message());
        else if (update->cancelled)
            result = { BurnResult::Outcome::Cancelled,
                QStringLiteral("The update was cancelled before it wrote anything.") };
        else
            result = runBurnPlan(update->plan, progress, work, options);
    } else {
        result = runBurnPlan(*planned, progress, work, options);
    }
    result.note = *recovered;
    return result;
}

} // namespace vexmire
