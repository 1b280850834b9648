// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogButton.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace vexmire::gui {

namespace {

// Enter and Return on the button it watches press that button.
class EnterPressesButton : public QObject
{
public:
    using QObject::QObject;

protected:
    // Runs before the button's own key handling. A key press other than Enter or Return falls
    // through to the base class, which lets it pass.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            auto *button = qobject_cast<QPushButton *>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                // Marks the key as handled, so that it does not travel on to the button and its
                // dialog.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPushButton *addDialogButton(QDialog *dialog, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a dialog a QPushButton is auto-default from the start, and Enter in a field could
    // then press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    // The button is the filter's parent as well as its target, so the filter is deleted with it.
    button->installEventFilter(new EnterPressesButton(button));
    return button;
}

} // namespace vexmire::gui
