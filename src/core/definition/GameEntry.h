// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/FixedField.h"

namespace vexmire {

// One game of a definition: six fixed-width text fields. A plain value, copied whole.
struct GameEntry
{
    static constexpr int MenuEntryWidth = 40;
    static constexpr int ROMFileNameWidth = 255;
    static constexpr int ManualFileNameWidth = 255;
    static constexpr int ROMNameWidth = 8;
    static constexpr int BankswitchingWidth = 8;
    static constexpr int StartupWidth = 8;
    static constexpr int FieldCount = 6;

    GameEntry() = default;
    // An entry with the six texts stored, in file order.
    GameEntry(QStringView menuEntry, QStringView romFileName, QStringView manualFileName, QStringView romName,
              QStringView bankswitching, QStringView startup);

    FixedField MenuEntry{MenuEntryWidth};
    FixedField ROMFileName{ROMFileNameWidth};
    FixedField ManualFileName{ManualFileNameWidth};
    FixedField ROMName{ROMNameWidth};
    FixedField Bankswitching{BankswitchingWidth};
    FixedField Startup{StartupWidth};

    // The fields in file order (menu entry, ROM path, manual path, ROM name,
    // bankswitching, startup).
    FixedField &field(int index);
    const FixedField &field(int index) const;

    // Stores the empty text into all six fields (they become spaces).
    void storeBlank();

    friend bool operator==(const GameEntry &, const GameEntry &) = default;
};

} // namespace vexmire
