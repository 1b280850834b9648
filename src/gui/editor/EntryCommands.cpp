// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryCommands.h"

#include "frmEdit.h"

#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"

#include "core/editor/EntryChecks.h"

namespace vexmire::gui {

namespace {

// The caller's half of the editor's protocol: a blank MenuEntry afterwards means cancelled.
bool editorAccepted()
{
    // Trimmed, so an entry of blanks only counts as cancelled too.
    return !Module1::EditBuffer.MenuEntry.trimmed().isEmpty();
}

} // namespace

void runAddCommand(DefinitionView &window)
{
    // Checked before the editor opens, so that nobody fills in an entry the table cannot take.
    if (const Status room = checkRoomForEntry(window.table()); !room) {
        DialogSeam::message(window.widget(), room.message());
        return;
    }
    Module1::EditBuffer.storeBlank();
    // False from showEditor means the editor never opened, and the user has already been told why.
    if (!frmEdit::showEditor(window.widget()) || !editorAccepted())
        return;
    window.table().Games.append(Module1::EditBuffer);
    window.tableChanged();
}

void runEditCommand(DefinitionView &window)
{
    const int index = window.selectedIndex();
    if (index < 0 || index >= window.table().GameCount())
        return;
    // The editor works on this shared copy; the table's own entry stays untouched until the
    // accepted copy is written back to the same index below.
    Module1::EditBuffer = window.table().Games.at(index);
    if (!frmEdit::showEditor(window.widget()) || !editorAccepted())
        return;
    window.table().Games[index] = Module1::EditBuffer;
    window.tableChanged();
}

} // namespace vexmire::gui
