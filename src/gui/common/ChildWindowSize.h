// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace vexmire::gui {

// The window the frame draws around a child: its workspace subwindow, or the child itself
// when it stands alone.
QWidget *outerWindowOf(QWidget *child);

// The resize rule the child windows share: nothing while the outer window is minimised
// (returns nullptr), otherwise the outer window, frame included, springs back to at least
// the given size in twips. Returns the outer window to lay the child out against.
QWidget *keepMinimumOuterSize(QWidget *child, int minimumWidthTwips, int minimumHeightTwips);

} // namespace vexmire::gui
