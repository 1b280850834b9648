// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFilters.h"

namespace vexmire::gui {

// Defines the definition extension twice, for dialogs and for path checks; a change must touch
// both.
QString definitionFileFilter()
{
    return QStringLiteral("Vexmire definition (*.vxn)|*.vxn");
}

bool hasDefinitionExtension(const QString &path)
{
    return path.endsWith(QStringLiteral(".vxn"), Qt::CaseInsensitive);
}

} // namespace vexmire::gui
