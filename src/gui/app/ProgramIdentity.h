// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace vexmire::gui {

// The program's icon: the desktop's icon theme's (the installed one), else the one built in.
QIcon programIcon();

// Every window shows the program's icon, and the desktop file is named, so that a desktop
// shell matches the windows to the program's menu entry.
void setProgramIdentity();

} // namespace vexmire::gui
