// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "core/burn/operations/Burn.h"

#include "CommandCall.h"

namespace vexmire::cli {

// `burn` and `update`: DEF DEST, with --dry-run, --no-verify, update's --compare-all and
// --force (a definition that was not read whole is burned with the games read, and a
// destination that does not look like a card is burned all the same). The checks of the
// destination dialog's OK on DEST made absolute, then the work (or, for a dry run, its steps
// on standard output, one line each, with nothing touched).
int runCardCommand(CliContext &context, const CommandCall &call, CardWork work);

// An entry whose module the program folder lacks makes a card the device cannot start:
// said on standard error before the result, which it does not change.
void informMissingModules(CliContext &context, const GameTable &table);

} // namespace vexmire::cli
