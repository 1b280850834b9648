// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"
#include "Commands.h"

namespace vexmire::cli {

// Runs the shared card command with the work fixed to burning.
int runBurn(CliContext &context, const QStringList &args)
{
    return runCardCommand(context, args, CardWork::Burn);
}

} // namespace vexmire::cli
