// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"
#include "CommandCall.h"

namespace vexmire::cli {

// Each command takes its arguments, already checked against its options in the table of
// commands (CommandTable.cpp), and returns the exit status.
int runShow(CliContext &context, const CommandCall &call);
int runSort(CliContext &context, const CommandCall &call);
int runIdentify(CliContext &context, const CommandCall &call);
int runAdd(CliContext &context, const CommandCall &call);
int runEdit(CliContext &context, const CommandCall &call);
int runRemove(CliContext &context, const CommandCall &call);
int runMove(CliContext &context, const CommandCall &call);
int runScan(CliContext &context, const CommandCall &call);
int runAddAll(CliContext &context, const CommandCall &call);
int runBurn(CliContext &context, const CommandCall &call);
int runImportCard(CliContext &context, const CommandCall &call);
int runCheck(CliContext &context, const CommandCall &call);
int runUpdate(CliContext &context, const CommandCall &call);
int runDrives(CliContext &context, const CommandCall &call);

} // namespace vexmire::cli
