// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"

#include "CliDefinition.h"
#include "CliJson.h"
#include "CliProgress.h"
#include "CommandTable.h"

#include "drives/CardEject.h"

#include "core/burn/operations/CardUpdate.h"
#include "core/burn/plan/BurnDestination.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/editor/ModuleCheck.h"

namespace vexmire::cli {

// Takes a burn or an update from the parsed call to an exit status. The definition is loaded, the
// destination accepted and the options gathered; then either the dry run or the real work runs
// under one CliProgress. Each stage returns with its failure status at once, so the work starts
// only when the definition, the destination and the readiness to eject have passed. Both paths end
// in text lines or in one JSON document made of the same step objects.
void informMissingModules(CliContext &context, const GameTable &table)
{
    if (const QString missing = missingModulesNote(table, context.programFolder()); !missing.isEmpty())
        context.inform(missing);
}

namespace {

// The document carries only the yes or no of not_a_card; its wording goes to standard error,
// printed by the caller before this runs.
int writeDryRunJson(CliContext &context, const DryRun &run)
{
    QJsonArray steps;
    for (const BurnStep &step : run.steps)
        steps.append(stepObject(step));
    return writeJson(context,
        { { QStringLiteral("steps"), steps }, { QStringLiteral("not_a_card"), run.notACard.holdsFiles() } });
}

// What the work did to the four folders, file by file (the counts of the update's message),
// and to the menu file.
int writeResultJson(CliContext &context, const BurnResult &result, const QString &message)
{
    // The name of each list already tells what happened to its files, so the "step" word of
    // stepObject is taken out again.
    const auto listed = [](const QList<BurnStep> &steps) {
        QJsonArray files;
        for (const BurnStep &step : steps) {
            QJsonObject object = stepObject(step);
            object.remove(QStringLiteral("step"));
            files.append(object);
        }
        return files;
    };
    const CardChanges &changes = result.changes;
    const QJsonObject menu { { QStringLiteral("path"), absoluteFromWorkingFolder(changes.menuFile) },
        { QStringLiteral("written"), changes.menuWritten } };
    return writeJson(context,
        { { QStringLiteral("message"), message }, { QStringLiteral("menu_file"), menu },
            { QStringLiteral("copied"), listed(changes.copied) },
            { QStringLiteral("kept"), listed(changes.kept) },
            { QStringLiteral("deleted"), listed(changes.deleted) } });
}

} // namespace

int runCardCommand(CliContext &context, const CommandCall &call, CardWork work)
{
    const QStringList &positional = call.positional();
    const WhenNotWhole whenNotWhole = call.whenNotWhole();
    if (positional.size() != 2 || positional.at(0).isEmpty())
        return context.usage(
            QStringLiteral("%1 takes a definition file and a destination folder.").arg(call.command().name));

    // The loader prints its own message, so an empty result is answered with the bare status;
    // calling fail here would add a second message.
    const auto table
        = loadWholeDefinition(context, absoluteFromWorkingFolder(positional.at(0)), whenNotWhole);
    if (!table)
        return Failed;
    // The checks of the destination dialog's OK, on the destination made absolute.
    const auto destination
        = acceptBurnLocation(absoluteFromWorkingFolder(TrimField(positional.at(1))), context.programFolder());
    // Here the refusal comes back unprinted, so fail has to print it as well as give the status.
    if (!destination)
        return context.fail(destination.status());

    BurnOptions options;
    options.verify = !call.isSet(QStringLiteral("no-verify"));
    // The test of the work comes first on purpose: isSet asserts in debug builds that the command
    // accepts the option, and only update is asked for this one.
    options.compareAll = work == CardWork::Update && call.isSet(QStringLiteral("compare-all"));
    options.definitionFile = absoluteFromWorkingFolder(positional.at(0));
    options.notACard = whenNotWhole == WhenNotWhole::Force;
    // A dry run writes nothing, so --eject given with it is dropped without a message.
    const bool eject = call.isSet(QStringLiteral("eject")) && !call.isSet(QStringLiteral("dry-run"));
    // Asked before the work, so that an eject that cannot be done is refused before the card is
    // written and not after a long burn.
    if (eject) {
        if (const Status ready = cardEject::ready(); !ready)
            return context.fail(ready);
    }
    // Messages said so far come before the progress line.
    context.err().flush();
    // It lives until the function returns, so from here on the first SIGINT or SIGTERM cancels
    // instead of ending the process.
    CliProgress progress;
    if (call.isSet(QStringLiteral("dry-run"))) {
        const auto run = vexmire::dryRun(
            work, *table, *destination, context.programFolder(), options, progress.callback());
        // Cleared before the result is tested, since a failure message would otherwise land on the
        // progress line.
        progress.clear();
        if (!run)
            return context.fail(run.status());
        informMissingModules(context, *table);
        // In JSON form the note comes before the document; in text form it follows the steps. The
        // status is Done either way.
        if (call.isSet(QStringLiteral("json"))) {
            if (run->notACard.holdsFiles())
                context.inform(run->notACard.note());
            return writeDryRunJson(context, *run);
        }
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
    // Tested before complete(), so work that began and then failed still tells of missing modules.
    if (result.outcome != BurnResult::Outcome::Refused)
        informMissingModules(context, *table);
    // Incomplete work ends with its message alone, even with --json: no document lists what was
    // done until then.
    if (!result.complete())
        return context.fail(result.message);
    QString message = result.message;
    if (eject) {
        // The burn's lock on the destination is gone by now, so the card is not held busy.
        const cardEject::Outcome ejected = cardEject::ejectAfter(*destination, result.message);
        // What was asked was not all done: a failure, so no document.
        if (!ejected.ejected)
            return context.fail(ejected.message);
        // ejectAfter was given the work's message, and its own message takes that one's place in
        // both the text and the JSON result.
        message = ejected.message;
    }
    if (call.isSet(QStringLiteral("json")))
        return writeResultJson(context, result, message);
    context.out() << message << '\n';
    return Done;
}

} // namespace vexmire::cli
