// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMdiArea;

namespace vexmire::gui {

class DefinitionView;
class frmMain;

// Open card: a definition read back from a card folder that the user picks, in a new
// untitled window. A cancelled dialog opens nothing; a card without a menu file gives its
// message and no window.
void runOpenCardCommand(frmMain &frame);

// Check card: the burn destination dialog picks the card, which is compared with the
// window's table; the differences show in the workspace's report window, or a message says
// that the card matches. Nothing on the card changes. A cancelled dialog or progress shows
// nothing.
void runCheckCardCommand(DefinitionView &window, QMdiArea &workspace);

} // namespace vexmire::gui
