// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentDefinitions.h"

#include "gui/common/UserSettings.h"

#include <QThreadPool>

namespace vexmire::gui {

namespace {

// Keeps the recent list in QSettings alone: add and remove read it through paths(), which tidies
// it, then change it and write it back.
const QString kKey = QStringLiteral("recentDefinitions");

void store(const QStringList &paths)
{
    auto settings = userSettings();
    settings.setValue(kKey, paths);
}

// One thread writes what addLater() hands it, in the order handed. Never destroyed: a
// write may still be going on as the program's statics go.
QThreadPool &writer()
{
    static QThreadPool *const pool = [] {
        auto *one = new QThreadPool;
        one->setMaxThreadCount(1);
        return one;
    }();
    return *pool;
}

void putFirst(const QString &path)
{
    QStringList recent = RecentDefinitions::paths();
    recent.removeAll(path);
    recent.prepend(path);
    store(recent.mid(0, RecentDefinitions::Capacity));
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
    waitForWrites();
    putFirst(path);
}

void RecentDefinitions::remove(const QString &path)
{
    waitForWrites();
    QStringList recent = paths();
    if (recent.removeAll(path) > 0)
        store(recent);
}

void RecentDefinitions::addLater(const QString &path)
{
    writer().start([path] { putFirst(path); });
}

void RecentDefinitions::waitForWrites()
{
    writer().waitForDone();
}

} // namespace vexmire::gui
