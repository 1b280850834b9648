// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/common/DefinitionCommands.h"

namespace vexmire::gui {

// The commands of every definition window: the entry editor's Add and Edit, the burn and
// the update, Add all and the drop of ROM images.
DefinitionCommands definitionCommandSet();

} // namespace vexmire::gui
