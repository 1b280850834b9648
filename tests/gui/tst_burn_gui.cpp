// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"

#include "core/app/SettingsFile.h"
#include "core/definition/DefinitionFile.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"

#include "../core/tst_burn_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <source_location>
#include <tuple>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// Also the answer for a folder inside the program folder, not just for the folder itself.
const QString kSameFolder = u"You cannot burn to the same folder as the program."_qs;
// Blanks alone count as no location and get this message too.
const QString kEmpty = u"Please specify a location to burn the files to."_qs;

// Presses the window's burn button and runs `act` on the destination dialog once it shows.
// `act` is expected to close it; a dialog left open is cancelled and fails the test.
bool withBurnDialog(frmVXMDefinition &window, const std::function<void(frmBurnTo &)> &act,
    std::source_location caller = std::source_location::current())
{
    // `caller` is a default argument, so it is evaluated where the test calls this helper, and a
    // failure can be reported at the test's line.
    return test::withDestinationDialog([&window] { window.cmdBurn->click(); }, act, caller);
}

// Replaces the field's text by key strokes, so the dialog sees the same edits as from a person.
// Clearing first matters because the field opens with the last destination in it.
void type(frmBurnTo &dialog, const QString &text)
{
    dialog.cboBurnLocation->lineEdit()->clear();
    QTest::keyClicks(dialog.cboBurnLocation->lineEdit(), text);
}

} // namespace

// Runs the burn dialog from a real definition window against a temporary folder that holds a
// program folder, one ROM image and an empty card. A test opens the dialog through its window,
// acts inside the callback, and then checks the messages, Module1::BurnLocation and the files on
// the card. Module1, DialogSeam and the dialog's drive source are shared by the whole process, so
// init() and cleanup() have to put them back between tests.
class TestBurnGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    // Belongs to m_frame and goes with it; not to be used after the frame is reset.
    frmVXMDefinition *m_window = nullptr;

    QString root() const { return test::folder(m_dir->path()); }
    // Ends in a separator, the form an accepted destination takes, so it can be compared with
    // BurnLocation directly.
    QString card() const { return root() + u"card/"_qs; }

private Q_SLOTS:
    // Runs once, before any test touches the settings.
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        // First of all, since it clears the shared state that the lines below fill in.
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before the frame is made, so the frame never works with another program folder.
        Module1::AppFolder = root() + u"program/"_qs;
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        // The text serves as a marker: tests look for it in GAMES/PIT.BIN to prove that this image
        // was copied.
        test::writeFile(root() + u"roms/pit.bin"_qs, "pitfall");
        QVERIFY(QDir().mkpath(card()));
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        // One game is enough for a burn. Its codes F8 and ST name the two module files written
        // above, and its ROM name PIT becomes the file name on the card.
        m_window = test::openWindowWith(*m_frame, u"Untitled"_qs,
            { { test::entry(
                u"Pitfall"_qs, root() + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs) } });
        QVERIFY(m_window);
    }

    void cleanup()
    {
        // The frame goes first, together with its windows, or the check below would find them.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        // Still on if a test switched it on, and it would cancel the burns of later tests.
        DialogSeam::cancelLongCommands(false);
        // A test's drive source may refer to its own local variables, which are gone by now, so it
        // must not be asked again.
        frmBurnTo::setDriveSource({});
        m_dir.reset();
    }

    // The drives are read afresh at every showing: a card attached since the last one is
    // offered.
    void opensWithDrivesAndTheLastDestination()
    {
        // The first value is the drive's root. The second, left out here, says whether the drive
        // answers.
        QList<Drive> drives { { u"/"_qs }, { u"/media/ann/CARD ONE/"_qs } };
        // Holds the list by reference, so a drive appended later in this test shows at the next
        // opening without a new source.
        frmBurnTo::setDriveSource([&drives] { return drives; });
        const auto items = [](const QComboBox &box) {
            QStringList texts;
            for (int i = 0; i < box.count(); ++i)
                texts.append(box.itemText(i));
            return texts;
        };
        Module1::BurnLocation = u"/media/previous/"_qs;
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            QCOMPARE(dialog.windowTitle(), u"Burn"_qs);
            QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
            QCOMPARE(dialog.cboBurnLocation->currentText(), u"/media/previous/"_qs);
            // The drives arrive some time after the dialog shows, so this waits. The field is
            // compared before and after, because filling the list must not replace the destination
            // in it.
            QTRY_VERIFY(dialog.drivesListed());
            QCOMPARE(dialog.cboBurnLocation->currentText(), u"/media/previous/"_qs);
            QCOMPARE(items(*dialog.cboBurnLocation), QStringList({ u"/"_qs, u"/media/ann/CARD ONE/"_qs }));
            QVERIFY(!dialog.Drive1->isVisible());
            dialog.cmdCancel->click();
        }));

        // Marked as not answering; it is still offered, with a note in its caption.
        drives.append({ u"/run/media/ann/SECOND/"_qs, false });
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            QTRY_VERIFY(dialog.drivesListed());
            QCOMPARE(items(*dialog.cboBurnLocation),
                QStringList({ u"/"_qs, u"/media/ann/CARD ONE/"_qs, u"/run/media/ann/SECOND/ (not answering)"_qs }));
            // Chosen from the list, a drive puts its root in the field, not its caption.
            dialog.cboBurnLocation->setCurrentIndex(2);
            // Setting the index from code does not emit activated(), which a choice by a person
            // does, so the signal is sent by hand.
            Q_EMIT dialog.cboBurnLocation->activated(2);
            QCOMPARE(dialog.cboBurnLocation->currentText(), u"/run/media/ann/SECOND/"_qs);
            dialog.cmdCancel->click();
        }));
    }

    // The dialog as a person meets it: its size, the places and captions of its controls,
    // their font, no default button, the focus in the field and Tab walking field, OK, Cancel,
    // Browse, the eject's check box and back. Below the controls of old, the drive's line and
    // the check box.
    void dialogLayout()
    {
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel, and 5385 by
            // 2085 comes to 359 by 139.
            QCOMPARE(dialog.size(), twipsSize(5385, 2085, &dialog));
            QCOMPARE(dialog.lblDrive->geometry(), twipsRect(240, 1320, 4935, 255, &dialog));
            QCOMPARE(dialog.chkEject->geometry(), twipsRect(240, 1650, 4935, 300, &dialog));
            QCOMPARE(dialog.chkEject->text(), u"Eject the card when done"_qs);
            QVERIFY(dialog.chkEject->isVisible());
            // Equal limits mean that the dialog cannot be resized.
            QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
            // The test against all three flags at once holds only if none of them is set.
            QVERIFY(!(dialog.windowFlags()
                & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
            QCOMPARE(dialog.Label1->text(), u"Burn files to:"_qs);
            // Only the corner is compared; the zero width and height are fillers.
            QCOMPARE(dialog.Label1->pos(), twipsRect(240, 285, 0, 0, &dialog).topLeft());
            QCOMPARE(dialog.cboBurnLocation->geometry(), twipsRect(1560, 240, 3615, 360, &dialog));
            QVERIFY(dialog.cboBurnLocation->isEditable());
            // The buttons differ in their left edge and share top, width and height. Cancel ends
            // at 4080 + 1095 = 5175, the same right edge as the field at 1560 + 3615 and the
            // drive's line at 240 + 4935.
            const QList<std::tuple<QPushButton *, QString, int>> buttons = {
                { dialog.cmdOK, u"OK"_qs, 2760 },
                { dialog.cmdCancel, u"Cancel"_qs, 4080 },
                { dialog.cmdBrowse, u"Browse"_qs, 240 },
            };
            for (const auto &[button, caption, left] : buttons) {
                QCOMPARE(button->text(), caption);
                QCOMPARE(button->geometry(), twipsRect(left, 840, 1095, 375, &dialog));
                // Qt turns autoDefault on for push buttons in a dialog, so checking isDefault()
                // alone would not rule out that Enter presses one.
                QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(caption));
            }
            // The casts give the list one element type; without them the mixed pointer types could
            // not be deduced.
            for (QWidget *control : { static_cast<QWidget *>(dialog.Label1),
                     static_cast<QWidget *>(dialog.cboBurnLocation), static_cast<QWidget *>(dialog.cmdOK),
                     static_cast<QWidget *>(dialog.cmdCancel), static_cast<QWidget *>(dialog.cmdBrowse),
                     static_cast<QWidget *>(dialog.lblDrive), static_cast<QWidget *>(dialog.chkEject) }) {
                QCOMPARE(control->font().family(), u"MS Sans Serif"_qs);
                QCOMPARE(control->font().pointSizeF(), 9.75);
            }

            // The field's own line edit stands for the field.
            const auto focused = [&dialog]() -> QWidget * {
                QWidget *widget = dialog.focusWidget();
                return widget == dialog.cboBurnLocation->lineEdit() ? dialog.cboBurnLocation : widget;
            };
            QCOMPARE(focused(), dialog.cboBurnLocation);
            const QList<QWidget *> expected
                = { dialog.cmdOK, dialog.cmdCancel, dialog.cmdBrowse, dialog.chkEject, dialog.cboBurnLocation };
            QList<QWidget *> walked;
            // As many Tabs as there are stops. The walk starts in the field, so the first Tab
            // lands on OK and the fifth is back in the field, which proves that the circle closes
            // and skips the label and the drive's line.
            for (qsizetype i = 0; i < expected.size(); ++i) {
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
                walked.append(focused());
            }
            QCOMPARE(walked, expected);
            dialog.cmdCancel->click();
        }));
    }

    // Without a list of the test's own the dialog offers the machine's drives.
    void offersTheMachinesDrivesByDefault()
    {
        // No drive source is set here, and cleanup() has dropped that of any earlier test.
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            QTRY_VERIFY(dialog.drivesListed());
            // The other drives depend on the machine, so the test asks for no more than the root,
            // in first place.
            QVERIFY(dialog.cboBurnLocation->count() >= 1);
            QCOMPARE(dialog.cboBurnLocation->itemText(0), u"/"_qs);
            dialog.cmdCancel->click();
        }));
    }

    // A refused OK leaves the dialog open with the text as typed; each refusal has its
    // message; a corrected location is then accepted, gets its separator and is burned.
    void okChecksInTheirOrder()
    {
        // Both folders are also needed without their closing slash, the way people tend to type
        // them.
        QString programWithoutSeparator = Module1::AppFolder;
        programWithoutSeparator.chop(1);
        QString cardWithoutSeparator = card();
        cardWithoutSeparator.chop(1);
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            // No earlier destination after the reset, so the first OK meets an empty field.
            QCOMPARE(dialog.cboBurnLocation->currentText(), QString());
            dialog.cmdOK->click();
            QCOMPARE(DialogSeam::messages(), QStringList { kEmpty });
            QVERIFY(dialog.isVisible());

            // Texts and the message each must bring. The program folder has to be recognized in
            // other letter case, between blanks, without its slash and with "./" at its end, so
            // comparing the plain strings would not do.
            const QList<QPair<QString, QString>> refused = {
                { u"    "_qs, kEmpty },
                { u"  "_qs + Module1::AppFolder.toUpper() + u" "_qs, kSameFolder },
                { programWithoutSeparator, kSameFolder },
                { Module1::AppFolder + u"./"_qs, kSameFolder },
                // Inside it: a burn there would reach every later card through the modules.
                { Module1::AppFolder + u"banking"_qs, kSameFolder },
                { Module1::AppFolder + u"startup/new/"_qs, kSameFolder },
            };
            for (const auto &[text, message] : refused) {
                // Clears the messages of the row before, so that the comparison sees exactly one.
                DialogSeam::reset();
                type(dialog, text);
                dialog.cmdOK->click();
                QCOMPARE(DialogSeam::messages(), QStringList { message });
                QVERIFY(dialog.isVisible());
                // The text stays as typed, blanks and case included, so it can be corrected rather
                // than entered again.
                QCOMPARE(dialog.cboBurnLocation->currentText(), text);
            }
            DialogSeam::reset();
            type(dialog, cardWithoutSeparator);
            dialog.cmdOK->click();
        }));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });
        // Typed without the slash, stored with it.
        QCOMPARE(Module1::BurnLocation, card());
        QCOMPARE(test::readFile(card() + u"GAMES/PIT.BIN"_qs), QByteArray("pitfall"));
        QCOMPARE(QFileInfo(card() + u"MENU.VXM"_qs).size(), 64);
        // None of the refused attempts may have burned into the program folder.
        QVERIFY(!QFileInfo::exists(Module1::AppFolder + u"MENU.VXM"_qs));
    }

    void cancelRestoresThePreviousDestination_data()
    {
        // Whether an OK was refused before, and whether the dialog is left by Esc instead of the
        // button.
        QTest::addColumn<bool>("refuseFirst");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("refused OK, then Cancel") << true << false;
        QTest::newRow("Esc") << false << true;
    }
    void cancelRestoresThePreviousDestination()
    {
        QFETCH(bool, refuseFirst);
        QFETCH(bool, byEscape);
        Module1::BurnLocation = u"/media/previous/"_qs;
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            if (refuseFirst) {
                // The leading blank is typed on purpose: the location held after the refusal is
                // compared without it.
                type(dialog, u" "_qs + Module1::AppFolder);
                dialog.cmdOK->click();
                QCOMPARE(DialogSeam::messages(), QStringList { kSameFolder });
                // The refused location is held while the dialog is open.
                QCOMPARE(Module1::BurnLocation, Module1::AppFolder);
            } else {
                type(dialog, card());
            }
            if (byEscape)
                QTest::keyClick(dialog.cboBurnLocation->lineEdit(), Qt::Key_Escape);
            else
                dialog.cmdCancel->click();
            QVERIFY(!dialog.isVisible());
            // Cancelling empties the location at once, while the callback is still running. The
            // previous one is back only after the window's command has returned, which the
            // comparison below the callback checks.
            QCOMPARE(Module1::BurnLocation, QString());
        }));
        QCOMPARE(Module1::BurnLocation, u"/media/previous/"_qs);
        QCOMPARE(DialogSeam::messages(), refuseFirst ? QStringList { kSameFolder } : QStringList());
        // A cancelled dialog must lead to no burn, whatever was typed or refused in it.
        QVERIFY(QDir(card()).isEmpty());
        QVERIFY(!QFileInfo::exists(Module1::AppFolder + u"MENU.VXM"_qs));
    }

    // A folder of the user's own, chosen as the card: the window asks before the burn or
    // update deletes its files; No (also the keyboard's way out) touches nothing. A fresh
    // card and a card burned before are not asked about.
    void aDestinationThatIsNotACardAsksFirst_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("card"); // "user files", "fresh", "burned before"
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("message");
        QTest::newRow("user files, No") << false << u"user files"_qs << false << true << QString();
        QTest::newRow("user files, Yes") << false << u"user files"_qs << true << true << u"Burn complete."_qs;
        QTest::newRow("user files, update, No") << true << u"user files"_qs << false << true << QString();
        // The 2 deleted files are the letter and the photo, the only ones on the card before the
        // update.
        QTest::newRow("user files, update, Yes") << true << u"user files"_qs << true << true
                                                 << u"Update complete: 3 copied, 0 kept, 2 deleted."_qs;
        QTest::newRow("fresh card") << false << u"fresh"_qs << false << false << u"Burn complete."_qs;
        QTest::newRow("burned before")
            << false << u"burned before"_qs << false << false << u"Burn complete."_qs;
    }
    void aDestinationThatIsNotACardAsksFirst()
    {
        QFETCH(bool, update);
        QFETCH(QString, card);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(QString, message);
        // The data column `card` hides the method of that name, hence this->.
        const QString d = this->card();
        // An empty folder has nothing to lose, so no question is due. "Games" is spelled unlike
        // the "GAMES" of other tests, so the burn has to use the folder that is there and not make
        // a second one.
        if (card == u"fresh") {
            QVERIFY(QDir().mkpath(d + u"Games"_qs));
        } else {
            test::writeFile(d + u"Games/letter.doc"_qs, "the user's letter");
            test::writeFile(d + u"Games/photo.jpg"_qs, "the user's photo");
            // The menu file marks the folder as a card, so the same two files are deleted without
            // a question.
            if (card == u"burned before")
                test::writeFile(d + u"MENU.VXM"_qs, "an earlier burn's menu");
        }
        const auto before = test::snapshot(d);
        // Queued for every row, also where no question is expected; the list of questions below
        // shows whether one was asked.
        DialogSeam::pushAnswer(yes);
        // Burn and Update lead to the same destination dialog, so one callback serves both.
        QVERIFY(test::withDestinationDialog(
            [&] {
                if (update)
                    m_window->run(RoutedCommand::Update);
                else
                    m_window->cmdBurn->click();
            },
            [&](frmBurnTo &dialog) {
                type(dialog, d);
                dialog.cmdOK->click();
            }));
        // The question gives the number of files and their names. arg() applies to the literal
        // alone, before the folder is put in front, so the path is not searched for placeholders.
        QCOMPARE(DialogSeam::questions(),
            asked ? QStringList(d
                + u" holds no menu file, but its folders hold 2 files that the %1 would delete: "
                  u"\"Games/letter.doc\" and \"Games/photo.jpg\". %2 anyway?"_qs.arg(
                      update ? u"update"_qs : u"burn"_qs, update ? u"Update"_qs : u"Burn"_qs))
                  : QStringList());
        QCOMPARE(DialogSeam::messages(), message.isEmpty() ? QStringList() : QStringList(message));
        // An empty message stands for No: the card must be exactly as in the snapshot. After a
        // burn or update the new image is there and the letter is not.
        if (message.isEmpty()) {
            QCOMPARE(test::snapshot(d), before);
        } else {
            QCOMPARE(test::readFile(d + u"Games/PIT.BIN"_qs), QByteArray("pitfall"));
            QVERIFY(!QFileInfo::exists(d + u"Games/letter.doc"_qs));
        }
    }

    // The window's own definition file in a folder that the burn empties: refused, as on the
    // command line, whatever the window holds.
    void aDefinitionInsideTheCardIsRefused()
    {
        // With a menu file the folder passes for a card, so no question comes up and the refusal
        // is seen on its own.
        test::writeFile(card() + u"MENU.VXM"_qs, "an earlier burn's menu");
        const QString definition = card() + u"GAMES/mine.vxn"_qs;
        QVERIFY(QDir().mkpath(card() + u"GAMES"_qs));
        QVERIFY(writeDefinitionFile(definition, m_window->table()).ok());
        // A second window, because the one from init() is untitled and has no file that could lie
        // on the card.
        frmVXMDefinition *window = m_frame->openDefinitionWindow(definition);
        QVERIFY(window);
        // Taken after the definition was written and opened, so that any difference comes from the
        // burn.
        const auto before = test::snapshot(card());
        QVERIFY(test::withDestinationDialog([&] { window->cmdBurn->click(); },
            [&](frmBurnTo &dialog) {
                type(dialog, card());
                dialog.cmdOK->click();
            }));
        // The message names the definition and the folder; the unchanged snapshot proves that the
        // refusal came before the first deletion.
        QCOMPARE(DialogSeam::messages(),
            QStringList(u"The definition \"%1\" lies in the card's \"GAMES\" folder, which the burn empties; "
                        u"move it out first."_qs.arg(definition)));
        QCOMPARE(test::snapshot(card()), before);
    }

    // A path copied with its line's end (from a terminal or a file manager) and pasted into
    // the field: the field shows no line break, so none may reach the destination.
    void aPastedLineBreakIsNoPartOfTheDestination()
    {
        QString cardWithoutSeparator = card();
        cardWithoutSeparator.chop(1);
        QApplication::clipboard()->setText(cardWithoutSeparator + u"\n"_qs);
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            // The field may already hold text, and paste() would insert the clipboard into it.
            dialog.cboBurnLocation->lineEdit()->clear();
            dialog.cboBurnLocation->lineEdit()->paste();
            QVERIFY(!dialog.cboBurnLocation->currentText().contains(u'\n'));
            dialog.cmdOK->click();
        }));
        // The stored location ends in the slash that was left off, with no line break before it.
        QCOMPARE(Module1::BurnLocation, card());
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });
        QCOMPARE(test::readFile(card() + u"GAMES/PIT.BIN"_qs), QByteArray("pitfall"));
    }

    void browseSetsTheChosenFilesFolder()
    {
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            type(dialog, u"typed"_qs);
            dialog.cmdBrowse->click(); // cancelled: nothing queued
            QCOMPARE(dialog.cboBurnLocation->currentText(), u"typed"_qs);

            // Just the folder of the chosen name is taken. The file itself does not exist and need
            // not.
            DialogSeam::pushFileName(card() + u"any name.txt"_qs);
            dialog.cmdBrowse->click();
            QCOMPARE(dialog.cboBurnLocation->currentText(), card());
            const auto requests = DialogSeam::fileRequests();
            // The cancelled request counts as well. Both ask for a name to save under, with no
            // filter and the menu's file name offered.
            QCOMPARE(requests.size(), 2);
            for (const auto &request : requests) {
                QCOMPARE(request.kind, DialogSeam::FileDialogKind::Save);
                QCOMPARE(request.filter, QString());
                QCOMPARE(request.initialName, u"MENU.VXM"_qs);
            }
            dialog.cmdOK->click();
        }));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });
        QCOMPARE(Module1::BurnLocation, card());
    }

    void newDestinationIsRememberedWhenTheFrameCloses()
    {
        // A different value to start from, so the later comparisons prove a change.
        Module1::BurnLocation = u"/media/previous/"_qs;
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            type(dialog, card());
            dialog.cmdOK->click();
        }));
        // The next burn offers it.
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            QCOMPARE(dialog.cboBurnLocation->currentText(), card());
            dialog.cmdCancel->click();
        }));
        // Closing the frame writes the settings; until then the new destination lives in Module1
        // alone.
        m_frame->close();
        const auto stored = readBurnLocation(Module1::AppFolder);
        // Checked before the result is dereferenced, and a failure shows the reader's own message.
        QVERIFY2(stored.ok(), qPrintable(stored.message()));
        QCOMPARE(*stored, card());
    }

    void failedAndCancelledBurnsSaySo()
    {
        // A folder that was never made: the burn has to report it and not create it.
        const QString missing = root() + u"no card/"_qs;
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            type(dialog, missing);
            dialog.cmdOK->click();
        }));
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not burn to \"%1\": No such file or directory."_qs.arg(missing) });
        // Accepted, so kept for the next burn although the burn failed.
        QCOMPARE(Module1::BurnLocation, missing);

        // Drops the first burn's message, so the next comparison sees that of the cancelled burn
        // alone.
        DialogSeam::reset();
        // From here on the long command is cancelled as if by the user; cleanup() switches this
        // off again.
        DialogSeam::cancelLongCommands(true);
        QVERIFY(withBurnDialog(*m_window, [&](frmBurnTo &dialog) {
            type(dialog, card());
            dialog.cmdOK->click();
        }));
        QCOMPARE(
            DialogSeam::messages(), QStringList { u"The burn was cancelled before it wrote anything."_qs });
        QVERIFY(QDir(card()).isEmpty());
        // The busy cursor has to be taken back on the cancelled path too, or it would stay on the
        // whole application.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

VEXMIRE_TEST_MAIN(TestBurnGui)
#include "tst_burn_gui.moc"
