// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>

namespace vexmire::gui {

// The user's own settings, which outlive the run and every program folder (QSettings), as
// opposed to the program folder's "settings.dat".
QSettings userSettings();

} // namespace vexmire::gui
