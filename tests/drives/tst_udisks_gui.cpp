// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"

#include "support/CardImage.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"
#include "support/UDisksSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;

// Drives the burn dialog against a card added to a UDisks session and checks the drive line, the
// eject check box and the message that ends a burn. The session and its card are set up once and
// shared by the tests, while the program folder, the main window and a one-game definition are
// built anew for each. Since a test may leave the card ejected, the setup before each test mounts
// it again when it has no mount point.
class TestUDisksGui : public QObject
{
    Q_OBJECT

    test::UDisksSession m_session;
    // The same label is expected back in the dialog's drive line and in the messages about
    // ejecting.
    const QString m_label = test::UDisksSession::labelOfThisRun(u"VEXCARD"_qs);
    QString m_card;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    frmVXMDefinition *m_window = nullptr;

    QString root() const { return test::folder(m_dir->path()); }

    // df's size and available bytes, as the dialog's line must show them.
    QString lineBySystemTools(const QString &mountPoint)
    {
        // df prints a heading line and then one row, so value(1) is the row; simplified() folds
        // the column padding to single spaces before the split. Should df print nothing, both
        // numbers become 0 and the comparison fails without an index out of range.
        const auto df = test::runTool(u"df"_qs, { u"-B1"_qs, u"--output=size,avail"_qs, mountPoint });
        const QStringList fields = QString::fromUtf8(df.out).split(u'\n').value(1).simplified().split(u' ');
        // Decimal megabytes with one digit: 67108864 bytes gives "67.1 MB".
        const auto text = [](qint64 bytes) { return QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_qs; };
        return u"%1, %2, %3 free, removable"_qs.arg(
            m_label, text(fields.value(0).toLongLong()), text(fields.value(1).toLongLong()));
    }

    // Burns through the dialog with the check box as asked; the dialog's line is checked on the way.
    bool burnWithBox(bool eject, const QString &mountPoint)
    {
        // The first lambda opens the dialog, the second works in it. A check that fails in the
        // second returns from that lambda alone, before OK is clicked.
        return test::withDestinationDialog([this] { m_window->cmdBurn->click(); }, [&](frmBurnTo &dialog) {
            QTRY_VERIFY(dialog.drivesDescribed());
            dialog.cboBurnLocation->lineEdit()->clear();
            // Typed key by key, as a user would, into a field emptied first so that no earlier
            // location is left in front.
            QTest::keyClicks(dialog.cboBurnLocation->lineEdit(), mountPoint);
            // Compared before OK is clicked, since the burn itself changes the free space.
            QCOMPARE(dialog.lblDrive->text(), lineBySystemTools(mountPoint));
            QVERIFY(dialog.chkEject->isVisible());
            dialog.chkEject->setChecked(eject);
            dialog.cmdOK->click();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        VEXMIRE_REQUIRE_FACILITY(test::UDisksSession::missing());
        // Settings of this run's own: shared ones would carry the ticked box into another
        // program's burn, and another's reset would untick it here.
        test::keepUserSettingsApart();
        const QString problem = m_session.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QString cardProblem;
        m_card = m_session.addCard(m_label, 64, cardProblem);
        QVERIFY2(!m_card.isEmpty(), qPrintable(cardProblem));
    }

    void init()
    {
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before the main window is made; the paths below are appended directly, so it must
        // end in a slash.
        Module1::AppFolder = root() + u"program/"_qs;
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        test::writeFile(root() + u"roms/pit.bin"_qs, "pitfall");
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        // The entry's F8 and ST match the banking and startup files written above.
        m_window = test::openWindowWith(*m_frame, u"Untitled"_qs,
            { { test::entry(
                u"Pitfall"_qs, root() + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs) } });
        QVERIFY(m_window);
        if (m_session.mountPointOf(m_card).isEmpty())
            QVERIFY(m_session.mount(m_card).isEmpty());
    }

    void cleanup()
    {
        // The window goes first, so that the check after it sees only windows left behind, and the
        // folder goes last.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    // Off at first; once ticked, the next dialog offers it ticked; the card is ejected once
    // the burn is proven.
    void checkBoxEjectsTheCard()
    {
        QVERIFY(test::withDestinationDialog([this] { m_window->cmdBurn->click(); }, [](frmBurnTo &dialog) {
            QVERIFY(!dialog.chkEject->isChecked());
            dialog.cmdCancel->click();
        }));
        const QString mountPoint = m_session.mountPointOf(m_card);
        QVERIFY(burnWithBox(false, mountPoint));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });
        QCOMPARE(m_session.mountPointOf(m_card), mountPoint);

        // Drops the first burn's message, so that the list compared below holds the second burn's
        // alone.
        DialogSeam::reset();
        QVERIFY(burnWithBox(true, mountPoint));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete. \"%1\" can be removed."_qs.arg(m_label) });
        // An empty mount point shows that the card was really unmounted, not just reported so.
        QCOMPARE(m_session.mountPointOf(m_card), QString());

        QVERIFY(test::withDestinationDialog([this] { m_window->cmdBurn->click(); }, [](frmBurnTo &dialog) {
            QVERIFY(dialog.chkEject->isChecked());
            dialog.cmdCancel->click();
        }));
    }

    void busyCardSaysSo()
    {
        const QString mountPoint = m_session.mountPointOf(m_card);
        // A file held open on the card keeps its file system busy, so it cannot be unmounted; the
        // file closes when the test returns.
        QFile holder(mountPoint + u"holder.txt"_qs);
        QVERIFY(holder.open(QIODevice::WriteOnly));
        QVERIFY(burnWithBox(true, mountPoint));
        const QStringList said = DialogSeam::messages();
        QCOMPARE(said.size(), 1);
        // Only the beginning is compared: the reason for the failure follows it.
        QVERIFY2(said.first().startsWith(u"Burn complete, but \"%1\" could not be ejected: "_qs.arg(m_label)),
            qPrintable(said.first()));
        QCOMPARE(m_session.mountPointOf(m_card), mountPoint);
    }
};

VEXMIRE_TEST_MAIN(TestUDisksGui)
#include "tst_udisks_gui.moc"
