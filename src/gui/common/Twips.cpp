// SPDX-License-Identifier: GPL-3.0-or-later
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace vexmire::gui {

namespace {

// Turns twips into pixels by the logical DPI of the widget's screen, or of the primary screen when
// the widget gives none; with no screen at all, 96 DPI stands in. Both axes have their own DPI, so
// the size and rectangle functions go through the X and Y functions.
QScreen *screenOf(const QWidget *widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

int convert(int twips, qreal dpi)
{
    // Rounds to the nearest pixel: 100 twips at 96 DPI are 6.67, so 7.
    return int(std::lround(twips * dpi / 1440.0));
}

} // namespace

int twipsToPixelsX(int twips, const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return convert(twips, screen ? screen->logicalDotsPerInchX() : 96.0);
}

int twipsToPixelsY(int twips, const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return convert(twips, screen ? screen->logicalDotsPerInchY() : 96.0);
}

QSize twipsSize(int width, int height, const QWidget *widget)
{
    return QSize(twipsToPixelsX(width, widget), twipsToPixelsY(height, widget));
}

QRect twipsRect(int left, int top, int width, int height, const QWidget *widget)
{
    return QRect(
        QPoint(twipsToPixelsX(left, widget), twipsToPixelsY(top, widget)), twipsSize(width, height, widget));
}

} // namespace vexmire::gui
