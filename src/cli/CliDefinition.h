#pragma once

#include "CliContext.h"

#include "core/definition/GameTable.h"

#include <optional>

namespace vexmire::cli {

enum class WhenMissing { Fail, StartEmpty };

// Reads the definition, printing its notes; on failure prints the message and returns
// nothing. A missing file gives an empty table when asked to.
std::optional<GameTable> loadDefinition(CliContext &context, const QString &path,
                                        WhenMissing whenMissing = WhenMissing::Fail);

// Saves the definition; prints the message and returns false on failure.
bool saveDefinition(CliContext &context, const QString &path, const GameTable &table);

} // namespace vexmire::cli
