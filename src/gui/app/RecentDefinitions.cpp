// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentDefinitions.h"

#include "gui/common/UserSettings.h"

namespace vexmire::gui {

namespace {

const QString kKey = QStringLiteral("recentDefinitions");

void store(const QStringList &paths)
{
    auto settings = userSettings();
    settings.setValue(kKey, paths);
}

} // namespace

QStringList RecentDefinitions::paths()
{
    QStringList paths = userSettings().value(kKey).toStringList();
    paths.removeAll(QString());
    paths.removeDuplicates();
    return paths.mid(0, Capacity);
}

void RecentDefinitions::add(const QString &path)
{
    QStringList recent = paths();
    recent.removeAll(path);
    recent.prepend(path);
    store(recent.mid(0, Capacity));
}

void RecentDefinitions::remove(const QString &path)
{
    QStringList recent = paths();
    if (recent.removeAll(path) > 0)
        store(recent);
}

} // namespace vexmire::gui
