// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QProgressDialog>

class QLabel;

namespace vexmire::gui {

// The dialog of a long command: a child of the window it works for, titled by its command,
// application modal. At its first showing it takes the width its text then needs (within
// the screen) and is centred over its window; a later, longer text does not widen it but is
// elided in the middle, so that the start and the end of a name stay in view.
class ProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ProgressDialog(QWidget *over, const QString &title);

    // The label's text as it shows: whole, or elided in the middle.
    QString shownLabelText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitAndCentre();

    QLabel *m_label = nullptr;
    bool m_placed = false;
};

} // namespace vexmire::gui
