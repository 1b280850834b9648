#include "EntryCommands.h"

namespace vexmire::gui {

// Placeholders until the entry editor lands.
void runAddCommand(frmVXMDefinition &) {}
void runEditCommand(frmVXMDefinition &) {}

} // namespace vexmire::gui
