// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLineEdit;

namespace vexmire::gui {

// What the user pastes or drops into the box stays on one line: each line break (CR LF, CR
// or LF) becomes a space. The box shows no line break, so a pasted one would otherwise
// surface only later: as a failed Save (a definition cannot store one) or as a burn into a
// folder that does not exist. Text the program sets is left as it is.
void keepOnOneLine(QLineEdit *box);

} // namespace vexmire::gui
