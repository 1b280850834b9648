// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drives/DriveInfo.h"

#include "core/burn/card/Drives.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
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
    // What is known of the drives (label, room, removable), once it is known (for the tests).
    bool drivesDescribed() const { return m_drivesDescribed; }

    // Whether the card is to be ejected once the work is done: the check box as OK last left
    // it, remembered from run to run.
    static bool ejectWhenDone();
    static void setEjectWhenDone(bool eject);

    QLabel *Label1 = nullptr; // the field's caption, under the name it has always had
    QComboBox *cboBurnLocation = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdBrowse = nullptr;
    // Never visible and empty: the drive list's name of old, kept for what looks it up; the
    // drives are listed in cboBurnLocation.
    QComboBox *Drive1 = nullptr;
    // The drive that holds the destination: "VEXCARD, 64.0 MB, 60.1 MB free, removable".
    QLabel *lblDrive = nullptr;
    // "Eject the card when done"; not offered when the card is only checked.
    QCheckBox *chkEject = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc and the window manager's close both land here: they count as Cancel.
    void reject() override;

private:
    // The field starts after its caption, however long the caption is.
    void placeFieldAfterCaption();
    void Form_Activate();
    void listDrives(const QList<Drive> &drives);
    void describeDrives(const QList<DriveInfo> &drives);
    void showDestinationDrive();
    void cmdBrowse_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    bool m_drivesListed = false;
    bool m_drivesDescribed = false;
    Purpose m_purpose = Purpose::Burn;
    QList<DriveInfo> m_driveInfo;
};

} // namespace vexmire::gui
