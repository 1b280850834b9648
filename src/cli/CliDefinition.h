// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "core/definition/GameTable.h"

#include <QStringList>

#include <optional>

namespace vexmire::cli {

enum class WhenMissing { Fail, StartEmpty };
enum class WhenNotWhole { Refuse, Force };

// Reads the definition, printing its notes; on failure prints the message and returns
// nothing. A missing file gives an empty table when asked to.
std::optional<GameTable> loadDefinition(CliContext &context, const QString &path,
                                        WhenMissing whenMissing = WhenMissing::Fail);

// The same, for a command that replaces the file or burns it: a file that was not read
// whole is refused (the message names it and what was left outside the table) unless
// forced, since the command would act on part of it.
std::optional<GameTable> loadWholeDefinition(CliContext &context, const QString &path,
    WhenNotWhole whenNotWhole, WhenMissing whenMissing = WhenMissing::Fail);

// Saves the definition; prints the message and returns false on failure.
bool saveDefinition(CliContext &context, const QString &path, const GameTable &table);

} // namespace vexmire::cli
