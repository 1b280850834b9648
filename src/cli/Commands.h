// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include <QStringList>

namespace vexmire::cli {

// Each command takes its own arguments (after the command word) and returns the exit status.
int runShow(CliContext &context, const QStringList &args);
int runSort(CliContext &context, const QStringList &args);
int runIdentify(CliContext &context, const QStringList &args);
int runAdd(CliContext &context, const QStringList &args);
int runScan(CliContext &context, const QStringList &args);
int runAddAll(CliContext &context, const QStringList &args);
int runBurn(CliContext &context, const QStringList &args);
int runImportCard(CliContext &context, const QStringList &args);
int runCheck(CliContext &context, const QStringList &args);
int runUpdate(CliContext &context, const QStringList &args);

} // namespace vexmire::cli
