// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexmire::gui {

class frmMain;

// Open card: a definition read back from a card folder that the user picks, in a new
// untitled window. A cancelled dialog opens nothing; a card without a menu file gives its
// message and no window.
void runOpenCardCommand(frmMain &frame);

} // namespace vexmire::gui
