// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexmire::gui {

class DefinitionView;

// Add: the entry editor on a blank entry; an accepted entry is appended.
void runAddCommand(DefinitionView &window);

// Edit (also the list's double-click): the entry editor on the selected entry.
void runEditCommand(DefinitionView &window);

} // namespace vexmire::gui
