// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"
#include "core/definition/GameEntry.h"
#include "core/definition/GameTable.h"

namespace vexmire {

// The checks of the editor's OK, in their order, on the stored fields (each through
// TrimField): a menu entry; then, when there is a ROM path, a bankswitching scheme, a startup
// code module and a ROM name. Returns the message of the first check that fails.
Status checkEntry(const GameEntry &entry);

// Whether one more entry fits into the table; the message when it is full.
Status checkRoomForEntry(const GameTable &table);

} // namespace vexmire
