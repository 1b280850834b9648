// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/operations/DestinationGuards.h"
#include "core/burn/plan/BurnPlan.h"
#include "core/burn/plan/BurnSteps.h"

#include "core/common/Progress.h"
#include "core/definition/GameTable.h"

#include <QString>

#include <utility>

namespace vexmire {

class CardRecord;

struct BurnResult
{
    enum class Outcome {
        Complete, // everything written, flushed to the drive and read back as written
        Refused, // a check failed: nothing in the destination was touched
        Failed, // stopped part-way (what was done before stays done), or the card does not
                // hold what was written
        Cancelled, // stopped before the work was done; a file being copied is removed
        Unchecked, // everything written and flushed, but the read-back was cancelled
    };

    BurnResult() = default;
    BurnResult(Outcome outcome_, QString message_, QString note_ = QString())
        : outcome(outcome_)
        , message(std::move(message_))
        , note(std::move(note_))
    { }

    Outcome outcome = Outcome::Complete;
    // What to tell the user: "Burn complete.", or what went wrong and what was not done.
    QString message;
    // Said before the message: the files of a burn that had stopped part-way, put back.
    QString note;
    // Refused because the destination does not look like a card (`message` is its
    // refusal()): the window asks its question() and, on Yes, runs again with
    // BurnOptions::notACard set.
    NotACard notACard;
    // What the run did, once everything is written (complete or unchecked): changesOf() its plan.
    CardChanges changes;

    bool complete() const { return outcome == Outcome::Complete; }
};

// A full burn rebuilds the four folders; an update keeps the files already right.
enum class CardWork { Burn, Update };

struct BurnOptions
{
    // Read every placed file back past the page cache before saying the work is complete.
    bool verify = true;
    // The definition file burned, when the table comes from one: refused when it lies in one
    // of the destination's four folders.
    QString definitionFile;
    // Work on a destination that does not look like a card all the same.
    bool notACard = false;
    // An update compares every file it keeps by reading it back, vouched for by the card's
    // record or not.
    bool compareAll = false;
};

// Burns the table into the destination folder (a missing trailing separator is added):
// takes the destination's burn lock (refused while another burn holds it), puts back what
// a stopped burn left aside (said in `note`), runs the checks of planBurn(), touching
// nothing when one fails, then the plan (runBurnPlan()).
BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress = {}, const BurnOptions &options = {});

// The burn's way for either work: the lock, the definition refused when it lies in one of the
// four folders, what was left aside put back, the checks, for an update the comparison with
// what the card holds (planUpdate()), a destination that does not look like a card refused
// (unless told otherwise), then the plan.
BurnResult workOnCard(CardWork work, const GameTable &table, const QString &destination,
    const QString &appFolder, const ProgressCallback &progress = {}, const BurnOptions &options = {});

// Carries out a checked plan, with the lock held: sources that lie where the burn deletes
// are moved aside on the card; then "MENU.VXM", then "BANKING", "STARTUP", "GAMES" and
// "MANUALS", each prepared (created, or emptied of its listed files) and filled, which is
// the steps of stepsOf(plan) in their order; then everything is flushed to the drive, read
// back past the page cache and compared (unless told otherwise: the menu file and every
// file written; an update's kept files were compared so before), and the moved files
// removed. The progress callback is asked before every step and, while a file's bytes are
// copied or read back, every ProgressPace::IntervalMs; when it answers false the burn stops
// there (a file being copied is removed, not finished), puts the moved files back and says
// that the destination is incomplete, or, while reading back, that it is complete but
// unchecked. The card's record (CardRecord.h) is removed before the first change and, once
// the card is proven, written anew, unless nothing changed and `recorded` (what the card's
// record said) says the same.
BurnResult runBurnPlan(const BurnPlan &plan, const ProgressCallback &progress = {},
    CardWork work = CardWork::Burn, const BurnOptions &options = {}, const CardRecord *recorded = nullptr);

} // namespace vexmire
