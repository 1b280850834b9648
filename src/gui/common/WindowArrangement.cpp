// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowArrangement.h"

#include "WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vexmire::gui {

namespace {

// The windows to arrange, normal again where they were maximised.
QList<QMdiSubWindow *> arrangedWindows(QMdiArea &workspace, QMdiArea::WindowOrder order)
{
    // The callers pair windows with places by index, so the chosen order decides who goes where.
    QList<QMdiSubWindow *> windows = workspace.subWindowList(order);
    windows.removeIf([](const QMdiSubWindow *window) { return window->isHidden() || window->isMinimized(); });
    // A maximised window must be normal before the callers give it a new size and position.
    for (QMdiSubWindow *window : std::as_const(windows)) {
        if (window->isMaximized())
            window->showNormal();
    }
    return windows;
}

} // namespace

QList<QRect> tiledRects(const QSize &workspace, const QList<QSize> &minimums)
{
    QList<QRect> rects;
    const int count = int(minimums.size());
    // Without this return, no windows would mean no columns, and the row count would divide by
    // zero.
    if (count == 0)
        return rects;
    // Five windows give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows; in a workspace of 900 by
    // 600 each cell is 300 by 300.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    const int cellWidth = workspace.width() / columns;
    const int cellHeight = workspace.height() / rows;
    for (int k = 0; k < count; ++k) {
        const QSize size = QSize(cellWidth, cellHeight).expandedTo(minimums.at(k));
        // A window wider than its cell is pulled back from the right edge: in 900 pixels with
        // cells of 300, a third window at least 400 wide starts at 500, not 600. The outer max
        // comes last, so one wider than the workspace starts at 0.
        const int left = std::max(0, std::min((k % columns) * cellWidth, workspace.width() - size.width()));
        const int top = std::max(0, std::min((k / columns) * cellHeight, workspace.height() - size.height()));
        rects.append(QRect(QPoint(left, top), size));
    }
    return rects;
}

void tileWindows(QMdiArea &workspace)
{
    const QList<QMdiSubWindow *> windows = arrangedWindows(workspace, QMdiArea::CreationOrder);
    QList<QSize> minimums;
    for (const QMdiSubWindow *window : windows)
        minimums.append(window->minimumSize());
    const QList<QRect> rects = tiledRects(workspace.viewport()->size(), minimums);
    for (qsizetype k = 0; k < windows.size(); ++k)
        windows.at(k)->setGeometry(rects.at(k));
}

void cascadeWindows(QMdiArea &workspace)
{
    // The active window is the last of its activation history: it goes last, on top.
    const QList<QMdiSubWindow *> windows = arrangedWindows(workspace, QMdiArea::ActivationHistoryOrder);
    const QSize visible = workspace.viewport()->size();
    for (qsizetype k = 0; k < windows.size(); ++k) {
        QMdiSubWindow *window = windows.at(k);
        // The minimum is applied last, so it wins where the workspace is smaller than it.
        window->resize(window->size().boundedTo(visible).expandedTo(window->minimumSize()));
        const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        // k is the number of windows already cascaded, so the first goes to the corner.
        window->move(cascadedPlace(visible, window->size(), int(k), step));
        window->raise();
    }
}

} // namespace vexmire::gui
