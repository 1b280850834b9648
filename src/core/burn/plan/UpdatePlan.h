// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include "core/common/Progress.h"
#include "core/common/Result.h"

namespace vexmire {

// A burn's plan turned into an update's: a new plan, the burn's own is left as it was.
struct UpdatePlan
{
    BurnPlan plan; // with the kept files marked; what the update runs
    bool cancelled = false; // the comparison was stopped part-way: the plan must not run
};

// What the comparison may rely on besides reading the card back.
struct UpdateEvidence
{
    // The card's record: a file whose line still holds (RecordLine::holds()) is kept unread.
    // None: every file is read back.
    const CardRecord *record = nullptr;
    // Note the identities of each kept file and its source (CardFileCopy::sourceSeen,
    // cardSeen), for the record written after the update.
    bool stamp = false;
};

// The update of a planned burn: the files already on the card under their target names
// (in any letter case, as the device finds them; such a file keeps its spelling, the copy's
// target then naming it), of the same size and the same bytes read back past the page
// cache (or vouched for by the record's line that still holds), are kept; a target name
// that the card holds with other bytes is written over; only the files of the four folders
// that no target names are deleted; the menu file is kept
// when it holds the menu bytes. A name that two entries store to is placed once. Sources
// that only the kept files held are no longer in danger. Several files are compared at
// once. The progress callback is asked before each comparison starts and, while the card's
// files are read, every ProgressPace::IntervalMs with the bytes read; when it answers false
// the reads under way stop at their next chunk and the result is cancelled. Fails when a
// card file or a source cannot be read (the first such in the copies' order).
Expected<UpdatePlan> planUpdate(
    const BurnPlan &burn, const UpdateEvidence &evidence = {}, const ProgressCallback &progress = {});

// What an update changes in the four folders, counted in files.
struct UpdateCounts
{
    qsizetype copied = 0;
    qsizetype kept = 0;
    qsizetype deleted = 0;
};

UpdateCounts countsOf(const BurnPlan &plan);

} // namespace vexmire
