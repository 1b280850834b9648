#pragma once

namespace vexmire::gui {

class frmVXMDefinition;

// Add: the entry editor on a blank entry; an accepted entry is appended.
void runAddCommand(frmVXMDefinition &window);

// Edit (also the list's double-click): the entry editor on the selected entry.
void runEditCommand(frmVXMDefinition &window);

} // namespace vexmire::gui
