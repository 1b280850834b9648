// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/CardUpdate.h"

#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/plan/BurnPlan.h"
#include "core/burn/plan/UpdatePlan.h"

#include "core/common/Paths.h"

#include <optional>

namespace vexmire {

// Hands a real update to workOnCard() and works out, for a burn or an update, the steps it would
// take. dryRun() goes in a fixed order: the two folder guards, the report of files left aside,
// planBurn(), and for an update planUpdate(), whose plan then replaces the burn's as the source of
// the steps. The first failure ends it. plannedSteps() is dryRun() with otherwise default options,
// keeping only the steps.
BurnResult updateCard(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress, const BurnOptions &options)
{
    return workOnCard(CardWork::Update, table, destination, appFolder, progress, options);
}

Expected<QList<BurnStep>> plannedSteps(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress)
{
    BurnOptions options;
    // Makes dryRun() skip notACardOf(): its answer would be dropped here, where only the steps are
    // returned.
    options.notACard = true;
    auto run = dryRun(work, table, destination, appFolder, options, progress);
    if (!run)
        return run.status();
    return std::move(run->steps);
}

Expected<DryRun> dryRun(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const BurnOptions &options, const ProgressCallback &progress)
{
    const QString folder = withTrailingSeparator(destination);
    if (Status outside = refuseDefinitionInCardFolder(folder, options.definitionFile); !outside)
        return outside;
    if (Status outside = refuseProgramFolderInCardFolder(folder, appFolder); !outside)
        return outside;
    // The real run would put those files back first and then see another card: its steps
    // cannot be told without touching the card.
    if (const QString leftAside = leftAsideReport(folder); !leftAside.isEmpty())
        return Status::failure(leftAside);
    auto planned = planBurn(table, folder, appFolder);
    if (!planned)
        return planned.status();
    DryRun run;
    // Points at the burn's plan, or later at the update's. Both owners are locals of the whole
    // function, so the pointer holds until the steps are taken.
    const BurnPlan *steps = &*planned;
    std::optional<UpdatePlan> update;
    if (work == CardWork::Update) {
        // As the update would: trusting the record's lines that still hold.
        const CardRecord record = options.compareAll ? CardRecord() : readCardRecord(folder).record;
        auto updated = planUpdate(*planned, { &record, false }, progress);
        if (!updated)
            return updated.status();
        if (updated->cancelled)
            return Status::failure(QStringLiteral("The dry run was cancelled."));
        update = std::move(*updated);
        steps = &update->plan;
    }
    // The file list comes from the burn's plan even for an update, because the update's plan no
    // longer lists files it keeps or writes over.
    if (!options.notACard)
        run.notACard
            = notACardOf(*steps, cardFilesOf(*planned), work == CardWork::Update, showsEarlierBurn(folder));
    run.steps = stepsOf(*steps);
    return run;
}

} // namespace vexmire
