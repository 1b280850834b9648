// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>

class QMdiArea;

namespace vexmire::gui {

// The "Window" menu: Cascade, Tile, and the open child windows of the workspace in the order
// they were opened, the active one checked; choosing one activates it.
class WindowMenu : public QMenu
{
    Q_OBJECT

public:
    WindowMenu(QMdiArea *workspace, QWidget *parent = nullptr);

    QAction *mnuCascade = nullptr;
    QAction *mnuTile = nullptr;

    // Rebuilds the list of windows; runs each time the menu opens.
    void refresh();

private:
    QMdiArea *m_workspace;
    QList<QAction *> m_windowItems;
};

} // namespace vexmire::gui
