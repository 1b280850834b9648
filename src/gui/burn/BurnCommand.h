// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frmBurnTo.h"

namespace vexmire::gui {

class DefinitionView;

// Shows the destination dialog for the window, captioned for its purpose; false when it was
// cancelled, BurnLocation then kept as it was.
bool askForCardLocation(DefinitionView &window, frmBurnTo::Purpose purpose);

// The progress dialog's first line while a card command takes its first look at the card
// in BurnLocation.
QString lookingAtTheCard();

// The burn of the window's table: the destination dialog, then the burn and its read-back.
void runBurnCommand(DefinitionView &window);

// Tools > "Update card": the same dialog, checks and read-back as the burn, keeping the
// files already right on the card.
void runUpdateCommand(DefinitionView &window);

} // namespace vexmire::gui
