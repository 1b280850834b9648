// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"
#include "CommandCall.h"

#include "core/definition/GameEntry.h"
#include "core/definition/GameTable.h"

#include <optional>

namespace vexmire::cli {

// The entry editor on `entry`, driven by the options of `add` and `edit` (one per control): --rom identified as the ROM "..."
// button does, then each option replacing its field as if typed, then OK's storing rules
// and checks. What a typed text could not show (a path naming no readable file, a text cut
// to its field, a character MENU.VXM cannot hold) is said on standard error, and the entry
// stored all the same, as the editor stores it. On a refusal, the message is printed and
// nothing returned.
std::optional<GameEntry> editedByOptions(CliContext &context, const CommandCall &call, GameEntry entry);

// The 0-based position of an entry as `show` numbers it (from 1); nothing for a text that is
// no such number (wrong usage).
std::optional<int> entryIndex(const QString &number);

// Whether the table holds an entry at that position; else says which entries it holds.
bool holdsEntry(CliContext &context, const QString &path, const GameTable &table, int index);

} // namespace vexmire::cli
