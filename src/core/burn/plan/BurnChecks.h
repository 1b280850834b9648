// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"
#include "core/burn/plan/CardFileName.h"

#include "core/common/Result.h"
#include "core/definition/GameTable.h"

namespace vexmire {

// The burn's checks, in the order planBurn() runs them. Each refuses one kind of problem
// with a message that names the entries or files concerned, and none touches the card.

// 1. A destination that is not an existing folder; "MENU.VXM" held by anything but a file,
//    one of the four folder names by anything but a folder (a symbolic link included: the
//    burn writes nothing through links); the destination or one of its four folders that
//    the burn may not write (for a plan that writes). Fills the plan's menu file and folders
//    (their paths, found ignoring letter case, and whether they exist).
Status refuseUnusableDestination(BurnPlan &plan);

// 2. A ROM name that cannot name a file on the card (cardFileNameProblem()), for the
//    entries that store a file under it.
Status refuseUnfitRomNames(const GameTable &table);

// 3. Two entries that store different files under one name in "GAMES" or in "MANUALS",
//    names compared ignoring letter case as the card's file system does.
Status refuseSharedNames(const GameTable &table, const BurnPlan &plan);

// 1, continued once the names are known to be plain: a target name in the four folders
//    held by a folder, a link, a named pipe, a device or a socket (found ignoring letter
//    case). Reads the folders' entries from the plan (planned deletions).
Status refuseBlockedTargets(const BurnPlan &plan);

// 4. A ROM image, manual or module file that does not exist, is not a regular file or
//    cannot be read, and an entry's path holding a control character or a character no file
//    name can hold. Fills each copy's source identity.
Status refuseUnreadableSources(const GameTable &table, BurnPlan &plan);

// 5. A file of 4 GiB or more to be copied onto a FAT volume, whatever the room.
Status refuseFilesTooLargeForFat(const GameTable &table, const BurnPlan &plan);

// 5. More than the destination's volume has room for: what is written less what is
//    deleted, in whole allocation blocks. Skipped when the volume reports no size.
Status refuseOverfullVolume(const BurnPlan &plan);

} // namespace vexmire
