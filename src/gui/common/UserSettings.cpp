// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserSettings.h"

namespace vexmire::gui {

// Names the store by organisation and application; changing either loses sight of saved settings.
QSettings userSettings()
{
    return QSettings(QStringLiteral("vexmire-commander"), QStringLiteral("vexmire-commander"));
}

} // namespace vexmire::gui
