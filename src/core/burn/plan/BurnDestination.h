// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// The refusals of the burn destination dialog's OK, in the order they are checked.
QString sameFolderAsProgramMessage();
QString emptyLocationMessage();

// Whether the location names the program folder: as text ignoring letter case and a missing
// trailing separator, or by another spelling (`.` and `..` components, a symbolic link,
// other letter case where the file system ignores it).
bool isProgramFolder(const QString &location, const QString &appFolder);

// Whether the location is the program folder or any folder below it (isProgramFolder() of
// it or of a folder above it, as typed or with its links resolved): a burn there would put
// its menu file and modules among the program's own, and every later burn would copy them.
bool isInsideProgramFolder(const QString &location, const QString &appFolder);

// The checks of the dialog's OK on a location: TrimField of it, refused when it is the
// program folder or inside it, then when it is empty. The accepted destination ends with the separator,
// so that the burn writes into that folder. Existence is the burn's check, not this one.
Expected<QString> acceptBurnLocation(const QString &location, const QString &appFolder);

} // namespace vexmire
