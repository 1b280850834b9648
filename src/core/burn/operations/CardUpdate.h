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
// as the update would (dryRun(): unless the options say to compare all).
Expected<QList<BurnStep>> plannedSteps(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress = {});

// A dry run: the steps, and what a run would refuse but the options override.
struct DryRun
{
    QList<BurnStep> steps;
    // The destination does not look like a card (and the options did not say to work on it
    // all the same): the real run would be refused, the steps are what --force would do.
    NotACard notACard;
};

// plannedSteps() with the run's own guards: the definition in the card's folders refused, a
// destination that does not look like a card noted.
Expected<DryRun> dryRun(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const BurnOptions &options, const ProgressCallback &progress = {});

} // namespace vexmire
