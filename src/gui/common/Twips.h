// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace vexmire::gui {

// Window and control geometry is given in twips (1/1440 inch); these convert through the
// screen's logical DPI.
int twipsToPixelsX(int twips, const QWidget *widget = nullptr);
int twipsToPixelsY(int twips, const QWidget *widget = nullptr);
QSize twipsSize(int width, int height, const QWidget *widget = nullptr);
QRect twipsRect(int left, int top, int width, int height, const QWidget *widget = nullptr);

} // namespace vexmire::gui
