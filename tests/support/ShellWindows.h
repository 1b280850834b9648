// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame's definition windows and the dialogs they open, as the GUI tests drive them.
// For the GUI tests only (links the GUI library).

#include "core/definition/GameTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <source_location>

class QWidget;

namespace vexmire::gui {
class frmBurnTo;
class frmEdit;
class frmMain;
class frmVXMDefinition;
} // namespace vexmire::gui

namespace vexmire::test {

// Opens a definition window of that name in the frame and gives it the table, its list shown
// afresh; null when no window opened.
gui::frmVXMDefinition *openWindowWith(gui::frmMain &frame, const QString &name, const GameTable &table);

// The frame's definition windows that show, in the order the workspace holds them.
QList<gui::frmVXMDefinition *> shownDefinitionWindows(const gui::frmMain &frame);

// The lines of the window's game list, trimmed.
QStringList trimmedListLines(const gui::frmVXMDefinition &window);

// Drags the URLs onto the widget and drops them there, as a file manager would, then lets
// the program take them (it does once the drop has ended). Returns whether the widget (or a
// parent it passed the drag to) took the drop.
bool dropFiles(QWidget *target, const QList<QUrl> &urls);
QList<QUrl> fileUrls(const QStringList &paths);

// Runs `trigger`, which may open the destination dialog, and `act` on the dialog once it shows.
// `act` is expected to close it: a dialog left open is cancelled and fails the test at the
// caller's line. Returns whether the dialog showed.
bool withDestinationDialog(const std::function<void()> &trigger,
    const std::function<void(gui::frmBurnTo &)> &act,
    std::source_location caller = std::source_location::current());

// Runs `trigger`; if it opens the entry editor, `act` runs on it and the editor is cancelled
// afterwards when still open. Returns whether the editor showed.
bool withEditorCancelledAfter(
    const std::function<void()> &trigger, const std::function<void(gui::frmEdit &)> &act);

} // namespace vexmire::test
