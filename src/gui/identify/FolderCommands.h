#pragma once

namespace vexmire::gui {

class frmMain;
class frmText;
class frmVXMDefinition;

// Add all: every recognised ROM image of the folder of a picked file appended to the window's
// table, then its list rebuilt. A cancelled dialog or progress changes nothing.
void runAddAllCommand(frmVXMDefinition &window);

// Scan: the report on the folder of a picked file, shown in the report window (created when
// it is not open). A cancelled dialog or progress shows no report.
void runScanCommand(frmMain &frame);

// The frame's open report window, or nullptr.
frmText *reportWindow(frmMain &frame);

} // namespace vexmire::gui
