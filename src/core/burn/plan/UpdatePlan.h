// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include "core/common/Progress.h"
#include "core/common/Result.h"

namespace vexmire {

// Turns a planned burn into an update: the files already on the card under their target
// names (with the same letter case), of the same size and the same bytes read back past
// the page cache, are kept; a target name that the card holds with other bytes is written
// over; only the files of the four folders that no target names are deleted; the menu file
// is kept when it holds the menu bytes. A name that two entries store to is placed once.
// Sources that only the kept files held are no longer in danger. Several files are compared
// at once. The progress callback is asked before each comparison starts and, while the card's
// files are read, every ProgressPace::IntervalMs with the bytes read; returns false when it
// answered false (the reads under way stop at their next chunk; the plan is then half marked
// and must not run), and fails when a card file or a source cannot be read (the first such
// in the copies' order).
Expected<bool> markWhatIsKept(BurnPlan &plan, const ProgressCallback &progress = {});

// What an update changes in the four folders, counted in files.
struct UpdateCounts
{
    qsizetype copied = 0;
    qsizetype kept = 0;
    qsizetype deleted = 0;
};

UpdateCounts countsOf(const BurnPlan &plan);

} // namespace vexmire
