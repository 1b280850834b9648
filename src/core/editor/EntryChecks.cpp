// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryChecks.h"

namespace vexmire {

// Decides whether an entry is complete and whether the table has room for another. Each check
// returns the message of what stands in the way, or a default Status when nothing does.
Status checkEntry(const GameEntry &entry)
{
    if (entry.MenuEntry.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Please enter a menu entry name."));
    // An entry without a ROM image needs nothing else: it is a menu line only.
    if (entry.ROMFileName.trimmed().isEmpty())
        return Status();
    // The order decides the message: an entry lacking both scheme and ROM name is told about the
    // scheme first.
    if (entry.Bankswitching.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Please enter a bankswitching scheme for this ROM."));
    if (entry.Startup.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Please enter a startup code module for this ROM."));
    if (entry.ROMName.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Please enter a ROM name for this ROM."));
    return Status();
}

Status checkRoomForEntry(const GameTable &table)
{
    // With 4999 games one more fits; with 5000 none does.
    if (table.isFull())
        return Status::failure(
            QStringLiteral("The definition is full: it holds at most %1 games.").arg(GameTable::Capacity));
    return Status();
}

} // namespace vexmire
