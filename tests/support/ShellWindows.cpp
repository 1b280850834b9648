// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellWindows.h"

#include "support/ModalDialog.h"

#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"

#include "gui/definition/GameListView.h"
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace vexmire::test {

// Stands in for a user at the frame's definition windows: it opens them, fills them, reads back
// what they show, drops files on widgets and answers the dialogs that come up. Everything runs
// synchronously on the GUI thread. The two dialog helpers hand their work to withModalDialog() and
// differ only in what they do with a dialog left open.
gui::frmVXMDefinition *openWindowWith(gui::frmMain &frame, const QString &name, const GameTable &table)
{
    gui::frmVXMDefinition *window = frame.openDefinitionWindow(name);
    if (window) {
        window->table() = table;
        window->RefreshGameList();
    }
    return window;
}

bool dropFiles(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint place = target->rect().center();
    // A drop may only follow an accepted drag enter, so a refusal here ends the gesture with no
    // drop event sent. Both events point at `data` on this stack frame, which holds because
    // sendEvent() returns only after the handler has run.
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(place), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

QList<QUrl> fileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QList<gui::frmVXMDefinition *> shownDefinitionWindows(const gui::frmMain &frame)
{
    QList<gui::frmVXMDefinition *> windows;
    for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList()) {
        // Sub-windows holding another kind of widget fail the cast and are left out, as are hidden
        // ones.
        if (auto *window = qobject_cast<gui::frmVXMDefinition *>(sub->widget()); window && !sub->isHidden())
            windows.append(window);
    }
    return windows;
}

QStringList trimmedListLines(const gui::frmVXMDefinition &window)
{
    QStringList lines;
    for (int i = 0; i < window.lstGameList->count(); ++i)
        lines.append(window.lstGameList->lineText(i).trimmed());
    return lines;
}

bool withDestinationDialog(const std::function<void()> &trigger,
    const std::function<void(gui::frmBurnTo &)> &act, std::source_location caller)
{
    return withModalDialog<gui::frmBurnTo>(trigger, act, [&caller](gui::frmBurnTo &dialog) {
        // Cancelling comes first because the modal loop must end before the trigger can return.
        // qFail() only records the failure, so this function still returns true.
        dialog.cmdCancel->click();
        QTest::qFail("the destination dialog was left open", caller.file_name(), int(caller.line()));
    });
}

bool withEditorCancelledAfter(
    const std::function<void()> &trigger, const std::function<void(gui::frmEdit &)> &act)
{
    return withModalDialog<gui::frmEdit>(
        trigger, act, [](gui::frmEdit &editor) { editor.cmdCancel->click(); });
}

} // namespace vexmire::test
