// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIdentity.h"

#include <QApplication>

namespace vexmire::gui {

// Builds the program's icon and sets it, with the desktop file name, for the whole application.
QIcon programIcon()
{
    QIcon builtIn;
    // Both sizes go into one QIcon, which picks between them by the size asked for.
    for (const char *size : { "32", "256" })
        builtIn.addFile(QStringLiteral(":/icons/%1/vexmire-commander.png").arg(QLatin1String(size)));
    return QIcon::fromTheme(QStringLiteral("vexmire-commander"), builtIn);
}

void setProgramIdentity()
{
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vexmire.commander"));
}

} // namespace vexmire::gui
