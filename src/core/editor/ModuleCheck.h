// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"
#include "core/definition/GameTable.h"

#include <QString>

namespace vexmire {

// What a burn, an update, a dry run or a check says of entries the device could not start:
// one line per entry whose bankswitching or startup module (a name that is not empty) has
// no file in the program folder ("<name>.bnk" in "banking", "<name>.str" in "startup",
// letter case ignored), the first five and then how many more; empty when every named
// module is there. The editor takes any typed name, so this informs and never refuses.
// Folders that cannot be listed give nothing here: the burn itself names that failure.
QString missingModulesNote(const GameTable &table, const QString &appFolder);

// A burn or update copies the program folder's "banking" and "startup" to the card: a
// program folder without either would leave the card without its modules.
Status refuseMissingModuleFolders(const QString &appFolder);

} // namespace vexmire
