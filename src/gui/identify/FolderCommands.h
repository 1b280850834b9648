#pragma once

namespace vexmire::gui {

class frmMain;
class frmVXMDefinition;

// Add all: every recognised ROM image of a picked folder appended to the window's table.
void runAddAllCommand(frmVXMDefinition &window);

// Scan: the report on a picked folder, shown in the report window.
void runScanCommand(frmMain &frame);

} // namespace vexmire::gui
