// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentMenu.h"

#include "RecentDefinitions.h"

#include "gui/common/AnsweredInTime.h"

#include "core/burn/card/Drives.h"

#include <QFileInfo>
#include <QStyleOptionMenuItem>

namespace vexmire::gui {

namespace {
// Fills a menu with the recent definitions and dims those whose file is missing. refresh() looks
// for each file and leaves the result as a property on its action. initStyleOption reads that
// property when an item is drawn, so that drawing does not touch the disk.
constexpr const char *kMissing = "vexmireMissingFile";
}

RecentMenu::RecentMenu(QWidget *parent)
    : QMenu(QStringLiteral("Open &recent"), parent)
{
    setObjectName(QStringLiteral("mnuOpenRecent"));
    menuAction()->setObjectName(QStringLiteral("mnuOpenRecent"));
    connect(this, &QMenu::aboutToShow, this, &RecentMenu::refresh);
    refresh();
}

void RecentMenu::refresh()
{
    clear();
    const QStringList paths = RecentDefinitions::paths();
    // Looked at beside the window's thread: a file on a drive that does not answer would
    // hold the menu for as long as it does not; such a file is not dimmed.
    const QList<bool> missing = answeredInTime(
        [paths] {
            QList<bool> gone;
            for (const QString &path : paths)
                gone.append(!QFileInfo::exists(path));
            return gone;
        },
        DrivePatience)
                                    .value_or(QList<bool>(paths.size(), false));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        // Doubled, a '&' in a path shows as it is instead of making an access key.
        QAction *action = addAction(QString(path).replace(u'&', QStringLiteral("&&")));
        action->setProperty(kMissing, missing.at(i));
        connect(action, &QAction::triggered, this, [this, path] { Q_EMIT definitionChosen(path); });
    }
    menuAction()->setEnabled(!paths.isEmpty());
}

QStyleOptionMenuItem RecentMenu::styleOptionFor(const QAction *action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void RecentMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // The base call comes first because it fills the palette that is changed below.
    QMenu::initStyleOption(option, action);
    if (!action->property(kMissing).toBool())
        return;
    // The item stays enabled and only borrows the disabled colour. Without a named group, setColor
    // changes the role in all colour groups.
    const QColor dimmed = option->palette.color(QPalette::Disabled, QPalette::Text);
    for (const QPalette::ColorRole role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
        option->palette.setColor(role, dimmed);
}

} // namespace vexmire::gui
