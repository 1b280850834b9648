#include "BurnCommand.h"

namespace vexmire::gui {

// Placeholder until the burn's window side lands.
void runBurnCommand(frmVXMDefinition &) {}

} // namespace vexmire::gui
