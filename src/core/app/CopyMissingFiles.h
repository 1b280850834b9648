// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// Creates `target` (and its parents) and copies every file of the `source` tree into it
// that is not there yet: whatever stands at a file's name in `target` is kept. A source
// folder that does not exist gives an empty `target`. Each file is written beside its name
// and linked in only when whole. Stops at the first failure, naming the file or folder.
Status copyMissingFiles(const QString &source, const QString &target);

} // namespace vexmire
