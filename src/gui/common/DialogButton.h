// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;
class QPushButton;
class QRect;
class QString;

namespace vexmire::gui {

// A command button of the program's dialogs. None of them is a default button, so Enter in a
// field presses nothing; Enter on the button that has the focus presses that button.
QPushButton *addDialogButton(
    QDialog *dialog, const char *name, const QString &caption, const QRect &geometry);

} // namespace vexmire::gui
