// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/operations/Burn.h"
#include "core/burn/plan/BurnSteps.h"

#include "core/common/Result.h"

namespace vexmire {

// Brings the card in the destination to what a full burn of the table would leave, doing
// only the work that changes it (planUpdate()): the checks of planBurn() first, then
// the comparison of what the card holds, then the steps, the flush and the read-back.
// Complete: "Update complete: N copied, M kept, K deleted." (files of the four folders).
BurnResult updateCard(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress = {}, const BurnOptions &options = {});

// What a burn or an update would do, worked out with its checks and, for an update, the
// comparison of the card's files; nothing on the card is changed. Fails with the message
// of the first check that refuses, or with the report of files that a stopped burn left
// aside (the real run puts them back first); cancelled (by the progress callback) gives no steps
// and the message "The dry run was cancelled.". An update's comparison trusts the card's record
// as the update would, unless told to compare all.
Expected<QList<BurnStep>> plannedSteps(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress = {}, const BurnOptions &options = {});

} // namespace vexmire
