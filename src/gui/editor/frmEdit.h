// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexmire::gui {

// The entry editor: a modal dialog on Module1::EditBuffer. A blank MenuEntry in EditBuffer
// after it closes means cancelled. Every showing is a new dialog, so the module lists and the
// file dialog's remembered path start afresh each time.
class frmEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmEdit(QWidget *parent = nullptr);

    // Loads a new editor and shows it modally until it closes. Returns false when the module
    // lists could not be read: the message has been shown and the editor did not open.
    static bool showEditor(QWidget *parent);

    // Builds the module lists, fills the two combo boxes and shows EditBuffer. The failure
    // names the module folder that could not be listed.
    Status Load();

    // Shows EditBuffer in the six controls; never changes it.
    void RefreshFields();

    const QStringList &BankNames() const { return m_bankNames; }
    const QStringList &StartupNames() const { return m_startupNames; }

    // Label1 to Label6: the editor's field captions, under the numbered names they have always had.
    QLabel *Label1 = nullptr;
    QLineEdit *txtMenuEntry = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtROMFileName = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *txtManualFileName = nullptr;
    QPushButton *cmdBrowseManual = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *txtROMName = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cboBankswitching = nullptr;
    QLabel *Label4 = nullptr;
    QComboBox *cboStartup = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdBrowse_Click();
    void cmdBrowseManual_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    // CommonDialog1, shared by both "..." buttons: the open dialog with the filter, offering
    // the path last chosen in it. Returns the trimmed choice, empty when cancelled.
    QString showCommonDialog(const QString &filter);
    void centreOnScreen();

    QStringList m_bankNames;
    QStringList m_startupNames;
    QString m_commonDialogFileName;
};

} // namespace vexmire::gui
