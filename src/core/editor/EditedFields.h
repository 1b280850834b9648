// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/definition/GameEntry.h"

#include <QString>

namespace vexmire {

// The six texts of the entry editor's controls, in file order.
struct EditedFields
{
    QString MenuEntry;
    QString ROMFileName;
    QString ManualFileName;
    QString ROMName;
    QString Bankswitching;
    QString Startup;

    friend bool operator==(const EditedFields &, const EditedFields &) = default;
};

// What the editor shows for an entry: every field through TrimField, the ROM name upper-cased.
EditedFields shownFields(const GameEntry &entry);

// OK's storing rules: every text stored by the fixed-width rule (cut or padded, nothing
// trimmed), the ROM name upper-cased, the module names as typed.
void storeEditedEntry(const EditedFields &fields, GameEntry &entry);

} // namespace vexmire
