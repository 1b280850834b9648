// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"

#include "support/FaultInjection.h"
#include "support/LyingCard.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <source_location>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// Chooses the menu item and runs `act` on the destination dialog once it shows; a dialog
// left open is cancelled and fails the test.
bool withDialogOf(QAction *item, const std::function<void(frmBurnTo &)> &act,
    std::source_location caller = std::source_location::current())
{
    // The default argument is evaluated where withDialogOf() is called, and it is handed on here
    // so that a failure points to the test's line and not to this helper.
    return test::withDestinationDialog([item] { item->trigger(); }, act, caller);
}

// Clears the field first, since the dialog may already offer a destination and the keys would be
// added to it. The path is typed key by key, so it goes through the line edit as a user's input
// does.
void accept(frmBurnTo &dialog, const QString &location)
{
    dialog.cboBurnLocation->lineEdit()->clear();
    QTest::keyClicks(dialog.cboBurnLocation->lineEdit(), location);
    dialog.cmdOK->click();
}

} // namespace

// Tools > "Update card" and the read-back of both menu commands, through the dialog seam.
class TestUpdateGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    // Set again by each init(), before which the previous frame is already gone; not to be deleted
    // here.
    frmVXMDefinition *m_window = nullptr;

    QString root() const { return test::folder(m_dir->path()); }

private Q_SLOTS:
    void init()
    {
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        Module1::AppFolder = root() + u"program/"_qs;
        // The names F8 and ST are the ones the game entry below refers to, so the entry's parts
        // all exist when a command runs.
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        test::writeFile(root() + u"roms/pit.bin"_qs, QByteArray(8192, 'p'));
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        m_window = test::openWindowWith(*m_frame, u"Untitled"_qs,
            { { test::entry(
                u"Pitfall"_qs, root() + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs) } });
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        // The setting is static and outlives a test, so it is put back for the next one.
        DialogSeam::cancelLongCommands(false);
        m_dir.reset();
    }

    // The same dialog and checks as the burn; then only what changed is written.
    void updateCard()
    {
        const QString card = root() + u"card/"_qs;
        QVERIFY(QDir().mkpath(card));
        QVERIFY(withDialogOf(m_frame->mnuUpdate, [&](frmBurnTo &dialog) {
            QCOMPARE(dialog.windowTitle(), u"Update card"_qs);
            QCOMPARE(dialog.Label1->text(), u"Update the card in:"_qs);
            // The program folder in lower case and with a space in front must still be recognised
            // as the program folder. The dialog stays open after the refusal, so the same dialog
            // can be given the card next.
            accept(dialog, u" "_qs + Module1::AppFolder.toLower());
            QCOMPARE(DialogSeam::messages(),
                QStringList { u"You cannot burn to the same folder as the program."_qs });
            QVERIFY(dialog.isVisible());
            // Drops the refusal, so that the comparison after the dialog sees only the update's
            // own message.
            DialogSeam::reset();
            accept(dialog, card);
        }));
        // The card folder starts out empty, so there is nothing to keep or delete.
        QCOMPARE(DialogSeam::messages(), QStringList { u"Update complete: 3 copied, 0 kept, 0 deleted."_qs });
        QCOMPARE(test::readFile(card + u"GAMES/PIT.BIN"_qs), QByteArray(8192, 'p'));

        DialogSeam::reset();
        // Only the ROM's name on the card changes: PITFALL.BIN is new and PIT.BIN no longer
        // belongs, which makes 1 copied and 1 deleted, while the other 2 files stay.
        m_window->table().Games[0].ROMName.store(u"PITFALL"_qs);
        QVERIFY(withDialogOf(m_frame->mnuUpdate, [&](frmBurnTo &dialog) {
            QCOMPARE(dialog.cboBurnLocation->currentText(), card);
            dialog.cmdOK->click();
        }));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Update complete: 1 copied, 2 kept, 1 deleted."_qs });
        QCOMPARE(QDir(card + u"GAMES"_qs).entryList(QDir::Files), QStringList { u"PITFALL.BIN"_qs });

        // Cancel keeps the destination and touches nothing.
        DialogSeam::reset();
        // Differs from the card used above, so a Cancel that stored the dialog's destination would
        // show.
        Module1::BurnLocation = u"/media/previous/"_qs;
        QVERIFY(withDialogOf(m_frame->mnuUpdate, [&](frmBurnTo &dialog) { dialog.cmdCancel->click(); }));
        QCOMPARE(Module1::BurnLocation, u"/media/previous/"_qs);
        QCOMPARE(DialogSeam::messages(), QStringList());
    }

    // Both commands read the card back: a card that corrupts one file is not "complete".
    void bothCommandsReadTheCardBack_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("Burn to folder") << false;
        QTest::newRow("Update card") << true;
    }
    void bothCommandsReadTheCardBack()
    {
        QFETCH(bool, update);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        // Spoils what is written to this one file only, so the command can notice it just by
        // reading the card back.
        test::LyingCard card(root(), test::LyingCard::Lie::CorruptWrites, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(withDialogOf(update ? m_frame->mnuUpdate : m_frame->mnuBurn,
            [&](frmBurnTo &dialog) { accept(dialog, card.root()); }));
        // The whole list is compared: one message naming the file, and no "complete" beside it.
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"The card does not hold what was written: \"%1GAMES/PIT.BIN\" differs."_qs.arg(
                card.root()) });
    }
};

// As the class is declared in this .cpp, its moc output is included after it.
VEXMIRE_TEST_MAIN(TestUpdateGui)
#include "tst_update_gui.moc"
