// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QStringList>

namespace vexmire {

// Paths of ROM images, each the folder followed by a file name, in listing order.
using RomFiles = QStringList;

// ListRomFiles keeps the name the rest of the system knows it by.
// The folder's plain files matching "*.bin" (letter case ignored), hidden files and folders
// left out, in listing order, with no limit on their number. `folder` ends with a separator.
// A folder that does not exist or cannot be read yields the failure.
Expected<RomFiles> ListRomFiles(const QString &folder);

} // namespace vexmire
