// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>

class QStyleOptionMenuItem;

namespace vexmire::gui {

// File > "Open recent": one item per recent definition, newest first. A file that no longer
// exists is shown dimmed but can still be chosen, so that choosing it can say why it does
// not open. The list is read afresh each time the menu (or the menu holding it) opens.
class RecentMenu : public QMenu
{
    Q_OBJECT

public:
    explicit RecentMenu(QWidget *parent = nullptr);

    // Rebuilds the items from RecentDefinitions; greys the menu itself when the list is empty.
    void refresh();

    // The style option an item is drawn with.
    QStyleOptionMenuItem styleOptionFor(const QAction *action) const;

Q_SIGNALS:
    void definitionChosen(const QString &path);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace vexmire::gui
