// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/definition/GameTable.h"

#include <QString>

class QWidget;

namespace vexmire::gui {

// The commands the frame's menu routes to the active definition window.
enum class RoutedCommand { Save, SaveAs, Burn, Update, Sort, AddAll };

// What the commands on one definition need of its window, so that they never depend on the
// window's type: the table, the selected line, a rebuild of the list after a change, and the
// window as the parent of their dialogs and messages.
class DefinitionView
{
public:
    virtual ~DefinitionView() = default;

    virtual GameTable &table() = 0;
    // The selected list line counted from 0, or -1.
    virtual int selectedIndex() const = 0;
    // Rebuilds the list and the caption and applies the pending selection.
    virtual void RefreshGameList() = 0;
    // A command changed the table: the window is modified until a save succeeds, and its
    // list is rebuilt.
    virtual void tableChanged() = 0;
    virtual QWidget *widget() = 0;
    // The file the definition was read from or saved to; empty while untitled.
    virtual QString definitionFile() const { return QString(); }

    // Runs a routed command as its menu item does: Save, Burn, Sort and Add all press the
    // window's hidden button of that name; Save as asks for a name first; Update runs the
    // update of the card.
    virtual void run(RoutedCommand command) = 0;
};

} // namespace vexmire::gui
