// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QMdiArea;

namespace vexmire::gui {

// Window > Tile and Cascade. Both arrange the child windows inside the visible workspace
// and nothing else: the frame keeps its place and size however many windows there are.

// The places of `minimums.size()` tiled windows in a workspace of the given size, in order:
// a grid of about as many columns as rows, filled row by row. A window keeps at least its
// minimum size; where the cells are smaller, windows overlap, each still wholly inside the
// workspace (a window larger than the workspace goes to its top left).
QList<QRect> tiledRects(const QSize &workspace, const QList<QSize> &minimums);

// Tiles the shown, not minimised child windows in the order they were opened.
void tileWindows(QMdiArea &workspace);

// Cascades the shown, not minimised child windows from the top left, one title bar's height
// apart, the active one last and on top; each keeps its size where it fits the workspace.
void cascadeWindows(QMdiArea &workspace);

} // namespace vexmire::gui
