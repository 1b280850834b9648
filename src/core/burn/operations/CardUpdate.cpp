// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/CardUpdate.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/plan/BurnPlan.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/Paths.h"

namespace vexmire {

BurnResult updateCard(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress, const BurnOptions &options)
{
    return workOnCard(CardWork::Update, table, destination, appFolder, progress, options);
}

Expected<QList<BurnStep>> plannedSteps(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress, const BurnOptions &options)
{
    const QString folder = withTrailingSeparator(destination);
    // The real run would put those files back first and then see another card: its steps
    // cannot be told without touching the card.
    if (const QString leftAside = leftAsideReport(folder); !leftAside.isEmpty())
        return Status::failure(leftAside);
    auto planned = planBurn(table, folder, appFolder);
    if (!planned)
        return planned.status();
    if (work == CardWork::Burn)
        return stepsOf(*planned);
    // As the update would: trusting the record's lines that still hold.
    const CardRecord record = options.compareAll ? CardRecord() : readCardRecord(folder).record;
    const auto update = planUpdate(*planned, { &record, false }, progress);
    if (!update)
        return update.status();
    if (update->cancelled)
        return Status::failure(QStringLiteral("The dry run was cancelled."));
    return stepsOf(update->plan);
}

} // namespace vexmire
