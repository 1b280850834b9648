// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drives/DriveInfo.h"

#include "core/common/Result.h"

#include <QList>

namespace vexmire::udisks2 {

// Whether a UDisks2 service answers on the system bus; why not, when it does not.
Status reachable();

// Every mounted file system that UDisks2 knows, one per mount point, without its room
// (fillRoom(), which may wait on the volume); the reason when no service answers.
Expected<QList<DriveInfo>> drives();

// What is known of the drives `listed`: UDisks2's account, else the listing's own; each with
// its room where the listing saw its drive answer (a look at one that did not would wait
// with it). `whyNotUDisks2` gets the reason when the service did not answer.
QList<DriveInfo> knownDrives(const QList<Drive> &listed, QString *whyNotUDisks2 = nullptr);

// Unmounts the drive's file system and, when its drive can be powered off or ejected, does
// that too; the reason when it cannot (busy, not a UDisks2 drive, no service).
Status eject(const DriveInfo &drive);

} // namespace vexmire::udisks2
