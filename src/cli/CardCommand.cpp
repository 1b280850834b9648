// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"

#include "CliDefinition.h"
#include "CliProgress.h"
#include "CommandTable.h"

#include "core/burn/operations/CardUpdate.h"
#include "core/burn/plan/BurnDestination.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/editor/ModuleCheck.h"

namespace vexmire::cli {

void informMissingModules(CliContext &context, const GameTable &table)
{
    if (const QString missing = missingModulesNote(table, context.programFolder()); !missing.isEmpty())
        context.inform(missing);
}

int runCardCommand(CliContext &context, const CommandCall &call, CardWork work)
{
    const QStringList &positional = call.positional();
    const WhenNotWhole whenNotWhole = call.whenNotWhole();
    if (positional.size() != 2 || positional.at(0).isEmpty())
        return context.usage(
            QStringLiteral("%1 takes a definition file and a destination folder.").arg(call.command().name));

    const auto table
        = loadWholeDefinition(context, absoluteFromWorkingFolder(positional.at(0)), whenNotWhole);
    if (!table)
        return Failed;
    // The checks of the destination dialog's OK, on the destination made absolute.
    const auto destination
        = acceptBurnLocation(absoluteFromWorkingFolder(TrimField(positional.at(1))), context.programFolder());
    if (!destination)
        return context.fail(destination.status());

    BurnOptions options;
    options.verify = !call.isSet(QStringLiteral("no-verify"));
    options.compareAll = work == CardWork::Update && call.isSet(QStringLiteral("compare-all"));
    options.definitionFile = absoluteFromWorkingFolder(positional.at(0));
    options.notACard = whenNotWhole == WhenNotWhole::Force;
    // Messages said so far come before the progress line.
    context.err().flush();
    CliProgress progress;
    if (call.isSet(QStringLiteral("dry-run"))) {
        const auto run = vexmire::dryRun(
            work, *table, *destination, context.programFolder(), options, progress.callback());
        progress.clear();
        if (!run)
            return context.fail(run.status());
        informMissingModules(context, *table);
        for (const BurnStep &step : run->steps)
            context.out() << stepLine(step) << '\n';
        if (run->notACard.holdsFiles())
            context.inform(run->notACard.note());
        return Done;
    }

    const BurnResult result
        = workOnCard(work, *table, *destination, context.programFolder(), progress.callback(), options);
    progress.clear();
    if (!result.note.isEmpty())
        context.inform(result.note);
    if (result.outcome != BurnResult::Outcome::Refused)
        informMissingModules(context, *table);
    if (!result.complete())
        return context.fail(result.message);
    context.out() << result.message << '\n';
    return Done;
}

} // namespace vexmire::cli
