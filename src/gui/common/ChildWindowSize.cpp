// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildWindowSize.h"

#include "Twips.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace vexmire::gui {

// Finds the window drawn around a child and holds that outer window, rather than the child, to a
// minimum size given in twips.
QWidget *outerWindowOf(QWidget *child)
{
    return qobject_cast<QMdiSubWindow *>(child->parentWidget()) ? child->parentWidget() : child;
}

QWidget *keepMinimumOuterSize(QWidget *child, int minimumWidthTwips, int minimumHeightTwips)
{
    QWidget *outer = outerWindowOf(child);
    if (outer->isMinimized())
        return nullptr;
    const QSize minimum = twipsSize(minimumWidthTwips, minimumHeightTwips, child);
    if (outer->minimumSize() != minimum)
        outer->setMinimumSize(minimum);
    // Only the dimension that falls short grows: 300 by 500 against a minimum of 400 by 300
    // becomes 400 by 500.
    if (outer->width() < minimum.width() || outer->height() < minimum.height())
        outer->resize(outer->size().expandedTo(minimum));
    return outer;
}

} // namespace vexmire::gui
