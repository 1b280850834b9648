// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace vexmire::gui {

// The report window: a child window of the frame with an empty caption, showing the last
// scan's report. One instance serves every scan; closing it discards the window, not the
// report.
class frmText : public QWidget
{
    Q_OBJECT

public:
    explicit frmText(QWidget *parent = nullptr);

    // The smallest outer size the resize rule lets the window have, frame included.
    static QSize minimumOuterSize(const QWidget *onScreen);

    QPlainTextEdit *txtField = nullptr;
    QPushButton *cmdRefresh = nullptr; // hidden; shows ReportText in txtField

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void cmdRefresh_Click();
    void applyResizeRule();
};

} // namespace vexmire::gui
