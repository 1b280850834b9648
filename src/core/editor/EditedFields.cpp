// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditedFields.h"

namespace vexmire {

EditedFields shownFields(const GameEntry &entry)
{
    return EditedFields {
        entry.MenuEntry.trimmed(),
        entry.ROMFileName.trimmed(),
        entry.ManualFileName.trimmed(),
        entry.ROMName.trimmed().toUpper(),
        entry.Bankswitching.trimmed(),
        entry.Startup.trimmed(),
    };
}

void storeEditedEntry(const EditedFields &fields, GameEntry &entry)
{
    entry.MenuEntry.store(fields.MenuEntry);
    entry.ROMFileName.store(fields.ROMFileName);
    entry.ManualFileName.store(fields.ManualFileName);
    // Upper-cased before the cut, so the stored name is the first 8 characters of what shows.
    entry.ROMName.store(fields.ROMName.toUpper());
    entry.Bankswitching.store(fields.Bankswitching);
    entry.Startup.store(fields.Startup);
}

} // namespace vexmire
