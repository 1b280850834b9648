#pragma once

#include "BurnPlan.h"

#include "core/common/Progress.h"
#include "core/definition/GameTable.h"

#include <QString>

#include <utility>

namespace vexmire {

struct BurnResult
{
    enum class Outcome {
        Complete, // everything written and flushed to the drive
        Refused, // a check failed: nothing in the destination was touched
        Failed, // stopped part-way: what was done before stays done
        Cancelled, // stopped after the file being copied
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

    bool complete() const { return outcome == Outcome::Complete; }
};

// Burns the table into the destination folder (a missing trailing separator is added):
// takes the destination's burn lock (refused while another burn holds it), puts back what
// a stopped burn left aside (said in `note`), runs the checks of planBurn(), touching
// nothing when one fails, then the plan (runBurnPlan()).
BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress = {});

// Carries out a checked plan, with the lock held: sources that lie where the burn deletes
// are moved aside on the card; then "MENU.VXM", then "BANKING", "STARTUP", "GAMES" and
// "MANUALS", each prepared (created, or emptied of its listed files) and filled; then
// everything is flushed to the drive and the moved files removed. The progress callback is
// asked before every step; when it answers false the burn stops there, puts the moved
// files back and says that the destination is incomplete.
BurnResult runBurnPlan(const BurnPlan &plan, const ProgressCallback &progress = {});

} // namespace vexmire
