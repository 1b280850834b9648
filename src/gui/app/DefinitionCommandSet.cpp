// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefinitionCommandSet.h"

#include "gui/burn/BurnCommand.h"
#include "gui/editor/EntryCommands.h"
#include "gui/identify/FolderCommands.h"

namespace vexmire::gui {

// Binds the entries of DefinitionCommands to the functions that carry them out, so that users of
// the table need not include the burn, editor and identify headers.
DefinitionCommands definitionCommandSet()
{
    DefinitionCommands commands;
    commands.add = runAddCommand;
    commands.edit = runEditCommand;
    commands.burn = runBurnCommand;
    commands.update = runUpdateCommand;
    commands.addAll = runAddAllCommand;
    commands.addImages = runAddImagesCommand;
    return commands;
}

} // namespace vexmire::gui
