// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellFixture.h"

#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace vexmire::test {

void keepUserSettingsApart()
{
    QStandardPaths::setTestModeEnabled(true);
    static const QTemporaryDir settings;
    if (settings.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

void resetShell()
{
    gui::Module1::reset();
    gui::DialogSeam::setScripted(true);
    gui::DialogSeam::reset();
    gui::resetIdentifySession();
    // The user's settings outlive a test program: a ticked box would eject in the next one.
    gui::frmBurnTo::setEjectWhenDone(false);
}

std::unique_ptr<QTemporaryDir> resetShellWithFolder()
{
    resetShell();
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return nullptr;
    return folder;
}

QStringList closeWindowsLeftBehind()
{
    // Runs first, so that a window already given to deleteLater() is not reported as left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList left = QApplication::topLevelWidgets();
    QStringList names;
    // A QPointer turns null when its widget dies, so a window deleted along with its owner is not
    // deleted twice.
    QList<QPointer<QWidget>> alive;
    for (QWidget *widget : left) {
        names.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->windowTitle());
        alive.append(widget);
    }
    // A window owned by another one goes with its owner.
    for (const QPointer<QWidget> &widget : alive)
        delete widget.data();
    return names;
}

} // namespace vexmire::test
