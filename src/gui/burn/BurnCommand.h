#pragma once

namespace vexmire::gui {

class DefinitionView;

// The burn of the window's table: the destination dialog, then the burn.
void runBurnCommand(DefinitionView &window);

} // namespace vexmire::gui
