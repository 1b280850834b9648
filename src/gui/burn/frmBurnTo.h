// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/Drives.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace vexmire::gui {

// The burn destination dialog. Input and output pass through Module1::BurnLocation: it opens
// with that text, and when it has closed the global holds the accepted destination (ending
// with the separator), or the empty string for Cancel. Every showing is a new dialog.
class frmBurnTo : public QDialog
{
    Q_OBJECT

public:
    // What the card is chosen for: the dialog's caption and its field's caption say so.
    enum class Purpose { Burn, Update, Check };

    explicit frmBurnTo(QWidget *parent = nullptr, Purpose purpose = Purpose::Burn);

    // Loads a new dialog, shows it modally and returns once it has been unloaded and is off
    // the screen.
    static void showDialog(QWidget *over, Purpose purpose = Purpose::Burn);

    // Where every showing reads the drives it offers: the machine's drives (machineDrives())
    // unless a test hands a list of its own; an empty function restores the machine's. It is
    // called beside the window's thread (a drive may take seconds to answer, or never do), and
    // the list fills once it has returned; the field can be typed in meanwhile.
    using DriveSource = std::function<QList<Drive>()>;
    static void setDriveSource(DriveSource source);

    // The drives listed, once the source has answered (for the tests).
    bool drivesListed() const { return m_drivesListed; }

    QLabel *Label1 = nullptr; // the field's caption, under the name it has always had
    QComboBox *cboBurnLocation = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdBrowse = nullptr;
    // Never visible: the source of the machine's drives; Drive1 is the drive list's name of old.
    QComboBox *Drive1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc and the window manager's close both land here: they count as Cancel.
    void reject() override;

private:
    // The field starts after its caption, however long the caption is.
    void placeFieldAfterCaption();
    void Form_Activate();
    void listDrives(const QList<Drive> &drives);
    void cmdBrowse_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    bool m_drivesListed = false;
};

} // namespace vexmire::gui
