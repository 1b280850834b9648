// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"
#include "CliDefinition.h"
#include "CliJson.h"
#include "CliProgress.h"
#include "Commands.h"

#include "core/burn/plan/BurnDestination.h"
#include "core/burn/operations/CardCheck.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"

namespace vexmire::cli {

namespace {

// Compares a card with a definition and reports the differences as lines or as one JSON document.
// The arguments go through the same destination check as a burn, then checkCard does the comparing
// under a CliProgress. The exit status carries the answer too: Done for a match, CardDiffers for a
// difference, Failed when no comparison was finished.
int writeCheckJson(CliContext &context, const CardCheck &check)
{
    QJsonArray differences;
    for (const CardDifference &difference : check.differences) {
        QJsonObject object { { QStringLiteral("kind"), difference.kindWord() } };
        // The bytes are passed along so that a name that is not valid UTF-8 also gets a
        // "path_bytes" field.
        insertPath(object, QStringLiteral("path"), difference.path, difference.pathBytes);
        differences.append(object);
    }
    return writeJson(context,
        { { QStringLiteral("matches"), check.matches() }, { QStringLiteral("differences"), differences },
            { QStringLiteral("left_aside"), check.leftAside } },
        check.matches() ? Done : CardDiffers);
}

} // namespace

int runCheck(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 2 || args.at(0).isEmpty())
        return context.usage(QStringLiteral("check takes a definition file and a card folder."));
    // Only read: a definition that was not read whole is compared as it was read.
    const auto table = loadDefinition(context, absoluteFromWorkingFolder(args.at(0)));
    if (!table)
        return Failed;
    const auto destination
        = acceptBurnLocation(absoluteFromWorkingFolder(TrimField(args.at(1))), context.programFolder());
    if (!destination)
        return context.fail(destination.status());
    // Notes about the definition must be out before the progress line is drawn on the same stream.
    context.err().flush();
    CliProgress progress;
    const auto check = checkCard(*table, *destination, context.programFolder(), progress.callback());
    progress.clear();
    if (!check)
        return context.fail(check.status());
    // A cancelled check comes back as a value and not as an error, so it is caught here, before
    // matches() could be read from an unfinished comparison.
    if (check->cancelled)
        return context.fail(QStringLiteral("The check was cancelled: the card was not compared."));
    if (!check->leftAside.isEmpty())
        context.inform(check->leftAside);
    informMissingModules(context, *table);
    if (call.isSet(QStringLiteral("json")))
        return writeCheckJson(context, *check);
    if (check->matches()) {
        context.out() << QStringLiteral("The card matches the definition.") << '\n';
        return Done;
    }
    for (const QString &line : check->lines())
        context.out() << line << '\n';
    // Status 3 and not 1, so a script can tell a card that differs from a check that failed.
    return CardDiffers;
}

} // namespace vexmire::cli
