#pragma once

#include "core/common/Progress.h"
#include "core/definition/GameTable.h"

#include <QString>

namespace vexmire {

struct BurnResult
{
    enum class Outcome {
        Complete, // everything written and flushed to the drive
        Refused, // a check failed: nothing in the destination was touched
        Failed, // stopped part-way: what was done before stays done
        Cancelled, // stopped after the file being copied
    };

    Outcome outcome = Outcome::Complete;
    // What to tell the user: "Burn complete.", or what went wrong and what was not done.
    QString message;

    bool complete() const { return outcome == Outcome::Complete; }
};

// Burns the table into the destination folder (a missing trailing separator is added):
// the checks of planBurn(), touching nothing when one fails; sources that lie where the
// burn deletes are copied aside; then "MENU.VXM", then "BANKING", "STARTUP", "GAMES" and
// "MANUALS", each prepared (created, or emptied of its listed files) and filled; then
// everything is flushed to the drive. The progress callback is asked before every step;
// when it answers false the burn stops there and says that the destination is incomplete.
BurnResult burnDefinition(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress = {});

} // namespace vexmire
