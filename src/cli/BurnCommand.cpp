#include "CliDefinition.h"
#include "Commands.h"

#include "core/burn/Burn.h"
#include "core/burn/BurnDestination.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"

namespace vexmire::cli {

int runBurn(CliContext &context, const QStringList &arguments)
{
    QStringList args = arguments;
    const WhenNotWhole whenNotWhole = takeForceOption(args);
    if (args.size() != 2)
        return context.usage(QStringLiteral("burn takes a definition file and a destination folder."));
    const auto table = loadWholeDefinition(context, absoluteFromWorkingFolder(args.at(0)), whenNotWhole);
    if (!table)
        return Failed;
    // The checks of the destination dialog's OK, on the destination made absolute.
    const auto destination
        = acceptBurnLocation(absoluteFromWorkingFolder(TrimField(args.at(1))), context.programFolder());
    if (!destination)
        return context.fail(destination.status());
    const BurnResult result = burnDefinition(*table, *destination, context.programFolder());
    if (!result.note.isEmpty())
        context.inform(result.note);
    if (!result.complete())
        return context.fail(result.message);
    context.out() << result.message << '\n';
    return Done;
}

} // namespace vexmire::cli
