// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMenu.h"

#include "gui/common/WindowArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace vexmire::gui {

namespace {

// The caption as the window shows it: doubled placeholders shown once, '&' kept as text.
QString itemText(const QMdiSubWindow &window)
{
    QString caption = window.windowTitle();
    caption.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
    // The report window has no caption of its own; it shows a scan or a card check.
    if (caption.isEmpty())
        caption = QStringLiteral("Report");
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

WindowMenu::WindowMenu(QMdiArea *workspace, QWidget *parent)
    : QMenu(QStringLiteral("&Window"), parent)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("mnuWindow"));
    mnuCascade = addAction(QStringLiteral("&Cascade"));
    mnuCascade->setObjectName(QStringLiteral("mnuCascade"));
    mnuTile = addAction(QStringLiteral("&Tile"));
    mnuTile->setObjectName(QStringLiteral("mnuTile"));
    addSeparator();
    // Not the workspace's own arrangements: its tiling grows the frame until windows of their
    // least size fit side by side, and its cascade leaves the workspace.
    connect(mnuCascade, &QAction::triggered, m_workspace, [this] { cascadeWindows(*m_workspace); });
    connect(mnuTile, &QAction::triggered, m_workspace, [this] { tileWindows(*m_workspace); });
    connect(this, &QMenu::aboutToShow, this, &WindowMenu::refresh);
}

void WindowMenu::refresh()
{
    qDeleteAll(m_windowItems);
    m_windowItems.clear();
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        // A closed window is hidden until its deletion is processed: it counts as gone.
        if (window->isHidden())
            continue;
        QAction *item = addAction(itemText(*window));
        item->setCheckable(true);
        item->setChecked(window == m_workspace->activeSubWindow());
        connect(item, &QAction::triggered, m_workspace, [this, window] {
            if (!m_workspace->subWindowList().contains(window))
                return;
            if (window->isMinimized())
                window->showNormal();
            m_workspace->setActiveSubWindow(window);
        });
        m_windowItems.append(item);
    }
}

} // namespace vexmire::gui
