// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QMdiArea;
class QMdiSubWindow;

namespace vexmire::gui {

// The top left corner of a new window in a workspace of the given size: cascaded from the
// top left, one `step` further right and down for each of the `openWindows` already open,
// and back at the top left where the window would leave the workspace. A window larger
// than the workspace goes to the top left.
QPoint cascadedPlace(const QSize &workspace, const QSize &window, int openWindows, int step);

// A place for a window beside `occupied`, wholly inside `workspace` and not over it: to the
// right, else to the left, else below, else above; the preferred size is narrowed (or made
// lower) down to `minimum` where that makes it fit. None when nothing fits.
std::optional<QRect> besideRect(
    const QRect &workspace, const QRect &occupied, const QSize &preferred, const QSize &minimum);

// Sizes a new child window to fit the visible workspace and places it by cascadedPlace,
// one title bar's height per open window.
void placeCascaded(QMdiArea &workspace, QMdiSubWindow &window);

// Places a new child window beside `occupied` where there is room (see besideRect), else as
// placeCascaded does.
void placeBeside(QMdiArea &workspace, QMdiSubWindow &window, const QMdiSubWindow *occupied,
    const QSize &preferred, const QSize &minimum);

} // namespace vexmire::gui
