// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLineEdit;

namespace vexmire::gui {

// What the user pastes or drops into the box stays on one line: each line break (CR LF, CR
// or LF) becomes a space. The box shows no line break and a definition cannot store one, so
// a pasted one would otherwise surface only as a failed Save. Text the program sets is left
// as it is.
void keepOnOneLine(QLineEdit *box);

} // namespace vexmire::gui
