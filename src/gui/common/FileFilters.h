// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire::gui {

// The filter of every dialog that opens or saves a definition.
QString definitionFileFilter();

// Whether the path names a definition file by its extension (".vxn", any letter case), as
// the filter shows them.
bool hasDefinitionExtension(const QString &path);

} // namespace vexmire::gui
