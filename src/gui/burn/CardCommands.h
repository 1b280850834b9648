// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexmire::gui {

class DefinitionView;

// Check card: the burn destination dialog picks the card, which is compared with the
// window's table. True when they differ: ReportText then holds the differences, for the
// report window. A match is said in a message; nothing on the card changes. A cancelled
// dialog or progress, or a failure (said in its message), gives false.
bool runCheckCardCommand(DefinitionView &window);

} // namespace vexmire::gui
