#pragma once

namespace vexmire::gui {

class frmVXMDefinition;

// The burn of the window's table: the destination dialog, then the burn.
void runBurnCommand(frmVXMDefinition &window);

} // namespace vexmire::gui
