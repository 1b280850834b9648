// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommand.h"
#include "Commands.h"

namespace vexmire::cli {

// Shares its flow with runCardCommand; the CardWork value passed selects the update.
int runUpdate(CliContext &context, const CommandCall &call)
{
    return runCardCommand(context, call, CardWork::Update);
}

} // namespace vexmire::cli
