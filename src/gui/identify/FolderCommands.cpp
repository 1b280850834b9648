#include "FolderCommands.h"

namespace vexmire::gui {

// Placeholders until the folder commands' window side lands.
void runAddAllCommand(frmVXMDefinition &) {}
void runScanCommand(frmMain &) {}

} // namespace vexmire::gui
