// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace vexmire::gui {

namespace {

// The windows other than this one that a user sees in the workspace.
int otherOpenWindows(const QMdiArea &workspace, const QMdiSubWindow &window)
{
    // The list may already hold the window being placed, which must not count itself. Minimised
    // windows do count.
    const QList<QMdiSubWindow *> windows = workspace.subWindowList();
    return int(std::count_if(windows.cbegin(), windows.cend(),
        [&window](const QMdiSubWindow *other) { return other != &window && !other->isHidden(); }));
}

} // namespace

QPoint cascadedPlace(const QSize &workspace, const QSize &window, int openWindows, int step)
{
    // A step of zero would divide by zero below.
    if (step <= 0 || openWindows <= 0)
        return QPoint(0, 0);
    // The offset is the same on both axes, so the tighter axis limits it.
    const int room = std::min(workspace.width() - window.width(), workspace.height() - window.height());
    if (room < 0)
        return QPoint(0, 0);
    // A window of 500 by 400 in 800 by 600 has room for 200; with a step of 30 that makes 7
    // places, at offsets 0 to 180, and with 7 windows open the next is back at 0.
    const int places = room / step + 1;
    const int offset = (openWindows % places) * step;
    return QPoint(offset, offset);
}

std::optional<QRect> besideRect(
    const QRect &workspace, const QRect &occupied, const QSize &preferred, const QSize &minimum)
{
    const int height = std::min(preferred.height(), workspace.height());
    // The height was cut to the workspace first, so the upper bound never falls below the lower
    // one. The + 1 is there because QRect's bottom() is the last row inside.
    const int top = std::clamp(occupied.top(), workspace.top(), workspace.bottom() + 1 - height);
    // right() is the last column inside: with 799 for the workspace and 499 for the occupied
    // window, the 300 columns from 500 to 799 are free.
    const int rightRoom = workspace.right() - occupied.right();
    const int leftRoom = occupied.left() - workspace.left();
    if (height >= minimum.height()) {
        if (rightRoom >= minimum.width())
            return QRect(occupied.right() + 1, top, std::min(preferred.width(), rightRoom), height);
        if (leftRoom >= minimum.width()) {
            const int width = std::min(preferred.width(), leftRoom);
            return QRect(occupied.left() - width, top, width, height);
        }
    }
    // Reached when neither side has enough width, or the workspace is too low for the minimum
    // height. Now the width is cut to the workspace and the free height decides.
    const int width = std::min(preferred.width(), workspace.width());
    const int left = std::clamp(occupied.left(), workspace.left(), workspace.right() + 1 - width);
    const int belowRoom = workspace.bottom() - occupied.bottom();
    const int aboveRoom = occupied.top() - workspace.top();
    if (width >= minimum.width()) {
        if (belowRoom >= minimum.height())
            return QRect(left, occupied.bottom() + 1, width, std::min(preferred.height(), belowRoom));
        if (aboveRoom >= minimum.height()) {
            const int lower = std::min(preferred.height(), aboveRoom);
            return QRect(left, occupied.top() - lower, width, lower);
        }
    }
    return std::nullopt;
}

void placeCascaded(QMdiArea &workspace, QMdiSubWindow &window)
{
    const QSize visible = workspace.viewport()->size();
    // The size must be final before the move, because cascadedPlace works out the room from it.
    window.resize(window.size().boundedTo(visible).expandedTo(window.minimumSize()));
    const int step = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    window.move(cascadedPlace(visible, window.size(), otherOpenWindows(workspace, window), step));
}

void placeBeside(QMdiArea &workspace, QMdiSubWindow &window, const QMdiSubWindow *occupied,
    const QSize &preferred, const QSize &minimum)
{
    // A minimised or maximised window does not show its normal geometry, so there is nothing
    // useful to stand beside.
    if (occupied && !occupied->isMinimized() && !occupied->isMaximized()) {
        if (const auto place
            = besideRect(workspace.viewport()->rect(), occupied->geometry(), preferred, minimum)) {
            window.setGeometry(*place);
            return;
        }
    }
    // placeCascaded starts from the current size, so the preferred one is set first.
    window.resize(preferred);
    placeCascaded(workspace, window);
}

} // namespace vexmire::gui
