// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"

#include "CliDefinition.h"

#include "core/burn/plan/BurnDestination.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"

#include <QCommandLineParser>

namespace vexmire::cli {

int runCardCommand(CliContext &context, const QStringList &arguments, CardWork work)
{
    QStringList args = arguments;
    const WhenNotWhole whenNotWhole = takeForceOption(args);
    const QString name = work == CardWork::Burn ? QStringLiteral("burn") : QStringLiteral("update");
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"));
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption compareAll(QStringLiteral("compare-all"));
    parser.addOption(dryRun);
    parser.addOption(noVerify);
    if (work == CardWork::Update)
        parser.addOption(compareAll);
    if (!parser.parse(QStringList { name } + args))
        return context.usage(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2 || positional.at(0).isEmpty())
        return context.usage(
            QStringLiteral("%1 takes a definition file and a destination folder.").arg(name));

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
    options.verify = !parser.isSet(noVerify);
    options.compareAll = work == CardWork::Update && parser.isSet(compareAll);
    if (parser.isSet(dryRun)) {
        const auto steps = plannedSteps(work, *table, *destination, context.programFolder(), {}, options);
        if (!steps)
            return context.fail(steps.status());
        for (const BurnStep &step : *steps)
            context.out() << stepLine(step) << '\n';
        return Done;
    }

    const BurnResult result = workOnCard(work, *table, *destination, context.programFolder(), {}, options);
    if (!result.note.isEmpty())
        context.inform(result.note);
    if (!result.complete())
        return context.fail(result.message);
    context.out() << result.message << '\n';
    return Done;
}

} // namespace vexmire::cli
