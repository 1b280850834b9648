// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmBurnTo.h"

#include "gui/common/AnsweredInTime.h"
#include "gui/common/DialogButton.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Fonts.h"
#include "gui/common/Module1.h"
#include "gui/common/SingleLineBox.h"
#include "gui/common/Twips.h"

#include "gui/common/UserSettings.h"

#include "drives/UDisks2.h"

#include "core/burn/plan/BurnDestination.h"
#include "core/common/Detached.h"
#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>


namespace vexmire::gui {

namespace {
constexpr qreal kFontSize = 9.75;

// The window's caption and the caption of its field.
struct Captions
{
    QString window;
    QString field;
};

Captions captionsFor(frmBurnTo::Purpose purpose)
{
    switch (purpose) {
    case frmBurnTo::Purpose::Update:
        return { QStringLiteral("Update card"), QStringLiteral("Update the card in:") };
    case frmBurnTo::Purpose::Check:
        return { QStringLiteral("Check card"), QStringLiteral("Check the card in:") };
    case frmBurnTo::Purpose::Burn:
        break;
    }
    return { QStringLiteral("Burn"), QStringLiteral("Burn files to:") };
}

QString notAnsweringMessage(const QString &location)
{
    return QStringLiteral("Could not look at \"%1\": its drive does not answer.").arg(escapeControls(location));
}

const QString EjectKey = QStringLiteral("burn/ejectWhenDone");

// Starts `work` on a thread of its own, which may outlive the dialog (a drive that does not
// answer holds it); it hands its result back through the event loop, to the dialog if it is
// still there.
template<typename Work, typename Deliver>
void beside(frmBurnTo *dialog, Work work, Deliver deliver)
{
    auto run = [work = std::move(work), deliver = std::move(deliver), dialog = QPointer<frmBurnTo>(dialog)]() {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [deliver, dialog, result = std::move(result)] {
                if (dialog)
                    deliver(dialog.data(), result);
            },
            Qt::QueuedConnection);
    };
    runDetached(std::move(run));
}

frmBurnTo::DriveSource &driveSource()
{
    static frmBurnTo::DriveSource source;
    return source;
}
} // namespace

void frmBurnTo::setDriveSource(DriveSource source)
{
    driveSource() = std::move(source);
}

frmBurnTo::frmBurnTo(QWidget *parent, Purpose purpose)
    // A fixed dialog without control box: no close button, no system menu, no minimise or
    // maximise button.
    : QDialog(
        parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmBurnTo"));
    m_purpose = purpose;
    const Captions captions = captionsFor(purpose);
    setWindowTitle(captions.window);
    // Taller than the form of old by the drive's line and, where the card is written, the
    // check box; what lies above them stays where it was.
    setFixedSize(twipsSize(5385, purpose == Purpose::Check ? 1740 : 2085, this));
    const QFont font = msSansSerifFont(kFontSize);

    Label1 = new QLabel(captions.field, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(font);
    Label1->move(twipsToPixelsX(240, this), twipsToPixelsY(285, this));
    Label1->adjustSize();

    cboBurnLocation = new QComboBox(this);
    cboBurnLocation->setObjectName(QStringLiteral("cboBurnLocation"));
    cboBurnLocation->setFont(font);
    cboBurnLocation->setEditable(true);
    // A text field with a list: Enter adds nothing to the list and nothing is completed.
    cboBurnLocation->setInsertPolicy(QComboBox::NoInsert);
    cboBurnLocation->setCompleter(nullptr);
    // A path pasted with its line's end would burn into a folder whose name ends in it.
    keepOnOneLine(cboBurnLocation->lineEdit());
    cboBurnLocation->setGeometry(twipsRect(1560, 240, 3615, 360, this));
    placeFieldAfterCaption();

    const auto button = [&](const char *name, const QString &caption, int left) {
        QPushButton *b = addDialogButton(this, name, caption, twipsRect(left, 840, 1095, 375, this));
        b->setFont(font);
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("OK"), 2760);
    cmdCancel = button("cmdCancel", QStringLiteral("Cancel"), 4080);
    cmdBrowse = button("cmdBrowse", QStringLiteral("Browse"), 240);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setVisible(false);

    lblDrive = new QLabel(this);
    lblDrive->setObjectName(QStringLiteral("lblDrive"));
    lblDrive->setFont(font);
    lblDrive->setGeometry(twipsRect(240, 1320, 4935, 255, this));

    chkEject = new QCheckBox(QStringLiteral("Eject the card when done"), this);
    chkEject->setObjectName(QStringLiteral("chkEject"));
    chkEject->setFont(font);
    chkEject->setGeometry(twipsRect(240, 1650, 4935, 300, this));
    chkEject->setChecked(ejectWhenDone());
    chkEject->setVisible(purpose != Purpose::Check);

    setTabOrder(cboBurnLocation, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdBrowse);
    setTabOrder(cmdBrowse, chkEject);
    cboBurnLocation->setFocus();

    connect(cmdBrowse, &QPushButton::clicked, this, &frmBurnTo::cmdBrowse_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmBurnTo::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBurnTo::cmdCancel_Click);
    // A drive chosen from the list puts its root in the field, without the words after it.
    connect(cboBurnLocation, &QComboBox::activated, this, [this](int index) {
        cboBurnLocation->setEditText(cboBurnLocation->itemData(index).toString());
    });
    connect(cboBurnLocation, &QComboBox::editTextChanged, this, &frmBurnTo::showDestinationDrive);
}

bool frmBurnTo::ejectWhenDone()
{
    return userSettings().value(EjectKey, false).toBool();
}

void frmBurnTo::setEjectWhenDone(bool eject)
{
    userSettings().setValue(EjectKey, eject);
}

void frmBurnTo::placeFieldAfterCaption()
{
    const int left = Label1->geometry().right() + 1 + twipsToPixelsX(120, this);
    const QRect field = cboBurnLocation->geometry();
    if (left > field.left())
        cboBurnLocation->setGeometry(QRect(QPoint(left, field.top()), field.bottomRight()));
}

void frmBurnTo::showDialog(QWidget *over, Purpose purpose)
{
    {
        // Owned by the frame only so that it stays above it and out of the task bar; it is
        // placed on the screen, not on the frame.
        frmBurnTo dialog(over ? over->window() : nullptr, purpose);
        if (const QScreen *screen = dialog.screen())
            dialog.move(QStyle::alignedRect(
                Qt::LeftToRight, Qt::AlignCenter, dialog.size(), screen->availableGeometry())
                            .topLeft());
        dialog.exec();
    }
    // The work that follows holds the event loop: the closed dialog must leave the screen,
    // and what it covered be drawn again, before that.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmBurnTo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Form_Activate();
}

void frmBurnTo::Form_Activate()
{
    cboBurnLocation->setEditText(Module1::BurnLocation);
    // Read afresh at every showing, so a drive attached since the last burn is offered; beside
    // the window's thread, as a drive may take seconds to answer, or never do.
    DriveSource source = driveSource() ? driveSource() : [] { return machineDrives(); };
    beside(this, std::move(source), [](frmBurnTo *dialog, const QList<Drive> &drives) {
        dialog->listDrives(drives);
        // The drives' labels and room come after, so that the list never waits for them.
        beside(dialog, [drives] { return udisks2::knownDrives(drives); },
            [](frmBurnTo *described, const QList<DriveInfo> &info) { described->describeDrives(info); });
    });
}

void frmBurnTo::listDrives(const QList<Drive> &drives)
{
    // What was typed meanwhile stays in the field.
    const QString typed = cboBurnLocation->currentText();
    cboBurnLocation->clear();
    for (const Drive &drive : drives)
        cboBurnLocation->addItem(drive.caption(), drive.root);
    cboBurnLocation->setEditText(typed);
    m_drivesListed = true;
}

void frmBurnTo::describeDrives(const QList<DriveInfo> &drives)
{
    m_driveInfo = drives;
    m_drivesDescribed = true;
    showDestinationDrive();
}

void frmBurnTo::showDestinationDrive()
{
    const auto drive = driveHolding(m_driveInfo, TrimField(cboBurnLocation->currentText()));
    lblDrive->setText(drive ? describeDrive(*drive) : QString());
}

void frmBurnTo::cmdBrowse_Click()
{
    const QString chosen = TrimField(DialogSeam::saveFileName(this, QString(), QStringLiteral("MENU.VXM")));
    if (chosen.isEmpty())
        return;
    cboBurnLocation->setEditText(FolderOf(chosen));
}

void frmBurnTo::cmdOK_Click()
{
    // Assigned before the checks: a refused location stays in BurnLocation while the dialog
    // is open, and Cancel clears it.
    Module1::BurnLocation = TrimField(cboBurnLocation->currentText());
    // The check looks at the folder's identity: on a volume that does not answer, that look
    // would hold the window.
    const auto answered = answeredInTime(
        [location = Module1::BurnLocation, appFolder = Module1::AppFolder] {
            return acceptBurnLocation(location, appFolder);
        },
        DrivePatience);
    if (!answered) {
        DialogSeam::message(this, notAnsweringMessage(Module1::BurnLocation));
        return;
    }
    const Expected<QString> &accepted = *answered;
    if (!accepted) {
        DialogSeam::message(this, accepted.message());
        return;
    }
    Module1::BurnLocation = *accepted;
    if (m_purpose != Purpose::Check)
        setEjectWhenDone(chkEject->isChecked());
    done(QDialog::Accepted);
}

void frmBurnTo::cmdCancel_Click()
{
    Module1::BurnLocation.clear();
    done(QDialog::Rejected);
}

void frmBurnTo::reject()
{
    cmdCancel_Click();
}

} // namespace vexmire::gui
