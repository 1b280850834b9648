#pragma once

namespace vexmire::gui {

class DefinitionView;

// The burn of the window's table: the destination dialog, then the burn and its read-back.
void runBurnCommand(DefinitionView &window);

// Tools > "Update card": the same dialog, checks and read-back as the burn, keeping the
// files already right on the card.
void runUpdateCommand(DefinitionView &window);

} // namespace vexmire::gui
