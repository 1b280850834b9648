// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace vexmire::test {

// Runs `trigger`, which may open a modal dialog of type Dialog, and `act` on that dialog
// once it shows; a dialog that `act` left open is handed to `leftOpen`, which must close it.
// Returns whether the dialog showed. For the GUI tests only (needs Qt Widgets).
template<typename Dialog>
bool withModalDialog(const std::function<void()> &trigger, const std::function<void(Dialog &)> &act,
                     const std::function<void(Dialog &)> &leftOpen)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        act(*dialog);
        if (dialog->isVisible())
            leftOpen(*dialog);
    });
    trigger();
    // A trigger that opened nothing leaves the timer pending; let it find no dialog now.
    QCoreApplication::processEvents();
    return shown;
}

} // namespace vexmire::test
