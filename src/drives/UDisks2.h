// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drives/DriveInfo.h"

#include "core/common/Result.h"

#include <QList>

namespace vexmire::udisks2 {

// Whether a UDisks2 service answers on the system bus; why not, when it does not.
Status reachable();

// Every mounted file system that UDisks2 knows, one per mount point, with its room; the
// reason when no service answers. Waits on the service and on each volume (statvfs).
Expected<QList<DriveInfo>> drives();

// Unmounts the drive's file system and, when its drive can be powered off or ejected, does
// that too; the reason when it cannot (busy, not a UDisks2 drive, no service).
Status eject(const DriveInfo &drive);

} // namespace vexmire::udisks2
