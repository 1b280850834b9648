// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameEntry.h"

#include <array>

namespace vexmire {

// Fills the fixed-width fields of an entry and reaches them by position, so that storeBlank can
// loop over them instead of naming each.
GameEntry::GameEntry(QStringView menuEntry, QStringView romFileName, QStringView manualFileName,
                     QStringView romName, QStringView bankswitching, QStringView startup)
    : MenuEntry(MenuEntryWidth, menuEntry)
    , ROMFileName(ROMFileNameWidth, romFileName)
    , ManualFileName(ManualFileNameWidth, manualFileName)
    , ROMName(ROMNameWidth, romName)
    , Bankswitching(BankswitchingWidth, bankswitching)
    , Startup(StartupWidth, startup)
{
}

FixedField &GameEntry::field(int index)
{
    // as_const selects the const overload, which holds the table; without it this would call
    // itself endlessly.
    return const_cast<FixedField &>(std::as_const(*this).field(index));
}

const FixedField &GameEntry::field(int index) const
{
    const std::array<const FixedField *, FieldCount> fields = {
        &MenuEntry, &ROMFileName, &ManualFileName, &ROMName, &Bankswitching, &Startup};
    // at() throws for an index outside 0 to 5; -1 becomes a huge size_t and throws too.
    return *fields.at(static_cast<std::size_t>(index));
}

void GameEntry::storeBlank()
{
    for (int i = 0; i < FieldCount; ++i)
        field(i).store(QString());
}

} // namespace vexmire
