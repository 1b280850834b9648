// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"

#include "core/definition/DefinitionFile.h"

#include "support/ModalDialog.h"
#include "support/ShellFixture.h"
#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include "gui/definition/GameListView.h"
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <source_location>

using namespace vexmire;
using namespace vexmire::gui;
using vexmire::test::entry;

namespace {

// Drives the entry editor dialog through the definition window's Add and Edit buttons and a double
// click on the game list, and checks what reaches the game table, the edit buffer and the recorded
// messages. A test hands withEditor a trigger and an action: the trigger blocks while the editor
// is modal, the action works the editor's boxes and closes it, and the checks after the call see
// the finished result. File dialogs and archive picks are answered from DialogSeam, so answers
// must be queued before the click that asks for them. init builds a new program folder, frame and
// window for each test, and cleanup tears them down in the reverse order.
const QString kMenuMessage = u"Please enter a menu entry name."_qs;
// Compared whole with what DialogSeam recorded, so a changed wording in the editor has to be
// changed here too.
const QString kBankMessage = u"Please enter a bankswitching scheme for this ROM."_qs;
const QString kStartupMessage = u"Please enter a startup code module for this ROM."_qs;
const QString kRomNameMessage = u"Please enter a ROM name for this ROM."_qs;

// Runs `trigger`, which may open the entry editor modally, and `act` on the editor once it
// shows. `act` is expected to close it; an editor left open is closed and fails the test at
// the caller's line. Returns whether the editor showed.
bool withEditor(const std::function<void()> &trigger, const std::function<void(frmEdit &)> &act,
    std::source_location caller = std::source_location::current())
{
    // A failing QCOMPARE inside `act` returns from `act` alone and leaves the editor open, which
    // would keep the modal trigger from returning. This handler ends the dialog first and then
    // reports. The default argument is evaluated where withEditor is called, which is why add()
    // and edit() take a location of their own and pass it on: without that, failures would point
    // at the helpers.
    return test::withModalDialog<frmEdit>(trigger, act, [&caller](frmEdit &editor) {
        editor.done(QDialog::Rejected);
        QTest::qFail("the editor was left open", caller.file_name(), int(caller.line()));
    });
}

// The six texts the editor shows, in file order.
QStringList shownTexts(const frmEdit &editor)
{
    // Tests index into this order: 0 is the menu entry, 1 the ROM file, 3 the ROM name. For the
    // combo boxes currentText() is the text in the edit line, whether or not it is in the list.
    return { editor.txtMenuEntry->text(), editor.txtROMFileName->text(), editor.txtManualFileName->text(),
        editor.txtROMName->text(), editor.cboBankswitching->currentText(), editor.cboStartup->currentText() };
}

using test::fieldsOf;

// Replaces the box's text by key events, so the editor sees the signals and the length limit a
// user's typing meets. An empty `text` leaves the box empty, which the data-driven tests use for
// fields without a value.
void type(QLineEdit *box, const QString &text)
{
    // Without this the keys would be added to the text already shown.
    box->clear();
    QTest::keyClicks(box, text);
}

void type(QComboBox *box, const QString &text)
{
    // Clears the edit line alone; QComboBox::clear() would also drop the listed modules.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one and the `_data`
// slots supplying rows to the slot of the same name. The helpers stand outside the slots section,
// so they are not taken for tests.
class TestEntryEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it: the folder outlives the windows that may
    // use its files.
    std::unique_ptr<frmMain> m_frame;
    // Not owned here. It comes from m_frame and must not be used after the frame is reset.
    frmVXMDefinition *m_window = nullptr;

    // The window's live table, not a copy: writes through it change what the window edits.
    GameTable &table() { return m_window->table(); }

    // Puts entries straight into the table, past the editor and its checks. The list widget knows
    // nothing of that until RefreshGameList, so a select() without it would find no such line.
    void addGames(const QList<GameEntry> &games)
    {
        table().Games.append(games);
        m_window->RefreshGameList();
    }

    // A failed comparison here returns from select() alone: the test is marked as failed, but its
    // remaining lines still run.
    void select(int line)
    {
        m_window->lstGameList->setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(m_window->selectedIndex(), line);
    }

    // Returns false when the click opened no editor, as on a full definition.
    bool add(const std::function<void(frmEdit &)> &act,
        std::source_location caller = std::source_location::current())
    {
        // The click does not return until the modal editor has closed, so the caller can check the
        // table right after add().
        return withEditor([this] { m_window->cmdAdd->click(); }, act, caller);
    }
    // Returns false when no line is selected, since the click then opens nothing.
    bool edit(const std::function<void(frmEdit &)> &act,
        std::source_location caller = std::source_location::current())
    {
        return withEditor([this] { m_window->cmdEdit->click(); }, act, caller);
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        // QVERIFY needs the folder before anything is written: all paths below are built from it.
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        // File names are appended to AppFolder without a separator, so it has to end in one.
        Module1::AppFolder = test::folder(m_dir->path());
        // Tab-separated. Choosing a file called Skyrace.bin fills the editor from this line: menu
        // entry "Skyrace Deluxe", ROM name "SKYRACE", then the scheme and the startup module in
        // the last two columns.
        test::writeFile(
            Module1::AppFolder + u"vxmmasterlist.txt"_qs, "Skyrace Deluxe\tSKYRACE\tx\tSCHEMEA\tSTARTA\n");
        // Empty files are enough, because the lists are made from the names. The mixed case and
        // the unsorted order give the upper-casing and the sorting something to do.
        for (const char *name : { "banking/mx.bnk", "banking/B2.bnk", "banking/b2x.bnk", "banking/9z.bnk",
                 "startup/STARTA.str", "startup/startlongname.str" })
            test::writeFile(Module1::AppFolder + QString::fromLatin1(name), QByteArray());
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        m_window = m_frame->openDefinitionWindow(u"Untitled"_qs);
        QVERIFY(m_window);
    }

    void cleanup()
    {
        // Dropped first, as the frame's destruction leaves it dangling.
        m_window = nullptr;
        m_frame.reset();
        // Objects given to deleteLater() go away when their deferred delete event is handled.
        // Sending those events here keeps widgets that merely wait for deletion out of the check
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hidden top-level widgets may remain; a visible one means a test did not close its
        // window.
        const QWidgetList left = QApplication::topLevelWidgets();
        QVERIFY2(std::none_of(left.begin(), left.end(), [](QWidget *w) { return w->isVisible(); }),
            "a window was left open");
        // A failed check above returns before this line; the next init() then replaces the folder.
        m_dir.reset();
    }

    void dialogLayout()
    {
        // The checks run while the editor is shown, as focus and Tab order have no meaning on a
        // hidden dialog.
        QVERIFY(add([](frmEdit &editor) {
            // Sizes are in twips, 1440 to the inch. At 96 dots per inch that is 15 to the pixel,
            // so 6570 by 4170 makes 438 by 278 pixels.
            QCOMPARE(editor.size(), twipsSize(6570, 4170, &editor));
            // Equal minimum and maximum sizes mean the user cannot resize the dialog.
            QCOMPARE(editor.minimumSize(), editor.maximumSize());
            QVERIFY(editor.windowTitle().trimmed().isEmpty());
            QVERIFY(editor.windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(!(editor.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(editor.windowModality(), Qt::ApplicationModal);
            QCOMPARE(editor.cmdOK->geometry(), twipsRect(3960, 3600, 1095, 375, &editor));
            QCOMPARE(editor.cboStartup->geometry(), twipsRect(4920, 3000, 1455, 360, &editor));
            // Only the position is compared, so the width and height passed are zeros that
            // topLeft() discards.
            QCOMPARE(editor.Label6->pos(), twipsRect(240, 2445, 0, 0, &editor).topLeft());
            QCOMPARE(editor.Label3->text(), u"Bankswitching:"_qs);
            QCOMPARE(editor.txtMenuEntry->maxLength(), 40);
            QCOMPARE(editor.txtROMFileName->maxLength(), 255);
            QCOMPARE(editor.txtManualFileName->maxLength(), 255);
            QCOMPARE(editor.txtROMName->maxLength(), 8);
            QCOMPARE(editor.Label1->font().family(), u"MS Sans Serif"_qs);
            QCOMPARE(editor.cmdCancel->font().pointSizeF(), 9.75);
            QCOMPARE(editor.cmdBrowse->font(), editor.font());
            // QDialog gives its push buttons autoDefault unless told otherwise, and Enter in a
            // text box would then press one of them.
            QVERIFY(!editor.cmdOK->isDefault() && !editor.cmdOK->autoDefault());
            QVERIFY(!editor.cmdCancel->isDefault() && !editor.cmdCancel->autoDefault());

            // Cancel has the focus, and Tab walks the controls in the editor's order.
            QCOMPARE(editor.focusWidget(), editor.cmdCancel);
            // Starts with OK because the focus starts on Cancel. Cancel comes last, so ten Tabs
            // also show that the order closes into a ring.
            const QList<QWidget *> expected = { editor.cmdOK, editor.txtMenuEntry, editor.txtROMFileName,
                editor.cmdBrowse, editor.cboBankswitching, editor.cboStartup, editor.cmdBrowseManual,
                editor.txtManualFileName, editor.txtROMName, editor.cmdCancel };
            QList<QWidget *> walked;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                // The key goes to whichever widget has the focus now; sending it to a fixed one
                // would not walk on.
                QTest::keyClick(editor.focusWidget(), Qt::Key_Tab);
                walked.append(editor.focusWidget());
            }
            QCOMPARE(walked, expected);
            editor.cmdCancel->click();
        }));
    }

    void addOpensBlankWithTheModuleLists()
    {
        // Whatever an earlier use left in the buffer.
        Module1::EditBuffer = entry(u"Old"_qs, u"/old.bin"_qs, u"/old.txt"_qs, u"OLD"_qs, u"OB"_qs, u"OS"_qs);
        // None of the old texts may show: Add has to blank the buffer before the boxes are filled
        // from it.
        QVERIFY(add([](frmEdit &editor) {
            // Six null strings; Qt compares a null and an empty QString as equal.
            QCOMPARE(shownTexts(editor), QStringList(6));
            // Digits before letters, a name before its continuations, all upper case.
            const QStringList banks { u"9Z"_qs, u"B2"_qs, u"B2X"_qs, u"MX"_qs };
            // From the files written in init(): "mx.bnk" becomes "MX", the extension gone. "B2"
            // precedes "B2X" although "b2x.bnk" and "B2.bnk" differ in case.
            QCOMPARE(editor.BankNames(), banks);
            QStringList listed;
            for (int i = 0; i < editor.cboBankswitching->count(); ++i)
                listed.append(editor.cboBankswitching->itemText(i));
            // The names the editor reports and the lines the combo box offers have to agree.
            QCOMPARE(listed, banks);
            QCOMPARE(editor.StartupNames(), (QStringList { u"STARTA"_qs, u"STARTLONGNAME"_qs }));
            editor.cmdCancel->click();
        }));
        QCOMPARE(table().GameCount(), 0);
    }

    // Adds a module file between two showings of the editor. A list kept from the first would
    // still have two startup modules at the second.
    void modulesAreListedAtEveryShowing()
    {
        QVERIFY(add([](frmEdit &editor) {
            QCOMPARE(editor.cboStartup->count(), 2);
            editor.cmdCancel->click();
        }));
        test::writeFile(Module1::AppFolder + u"startup/Added.str"_qs, QByteArray());
        QVERIFY(add([](frmEdit &editor) {
            // "Added.str" sorts before "STARTA" and "STARTLONGNAME", so the new module is the
            // first of three.
            QCOMPARE(editor.StartupNames().first(), u"ADDED"_qs);
            QCOMPARE(editor.cboStartup->count(), 3);
            editor.cmdCancel->click();
        }));
    }

    void waysOutThatKeepNothing_data()
    {
        // The number picks the branches in the test: 0 just cancels, 1 and 2 do something before
        // Cancel, 3 uses the close box instead.
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("failed OK, then Cancel") << 1;
        QTest::newRow("ROM chosen, then Cancel") << 2;
        QTest::newRow("close box before anything") << 3;
    }
    void waysOutThatKeepNothing()
    {
        QFETCH(int, way);
        addGames({ entry(u"First"_qs), entry(u"Second"_qs) });
        select(1);
        // A copy, so that the whole table can be compared afterwards and not just its count.
        const GameTable before = table();
        // Taken by row 2 alone; the other rows never open the file dialog.
        DialogSeam::pushFileName(u"/roms/Skyrace.bin"_qs);
        QVERIFY(add([way](frmEdit &editor) {
            type(editor.txtMenuEntry, u"Typed"_qs);
            if (way == 1) {
                // A ROM path without a bankswitching scheme makes OK refuse, which keeps the
                // editor open for the Cancel below.
                type(editor.txtROMFileName, u"/roms/x.bin"_qs);
                editor.cmdOK->click();
                QVERIFY(editor.isVisible());
            }
            // The chosen ROM goes into the buffer, so this row shows that Cancel drops what a file
            // choice has stored, not just what was typed.
            if (way == 2)
                editor.cmdBrowse->click();
            if (way == 3) {
                // Nothing has been stored in the buffer at this point, neither by OK nor by a ROM
                // choice, so closing has no entry to hand back.
                editor.txtMenuEntry->clear();
                editor.close();
            } else {
                editor.cmdCancel->click();
            }
        }));
        QCOMPARE(table(), before);
        // The list was not rebuilt: the selection kept.
        QCOMPARE(m_window->selectedIndex(), 1);
        // Trimmed because the field has a fixed width: an empty menu entry may be 40 spaces.
        QVERIFY(Module1::EditBuffer.MenuEntry.trimmed().isEmpty());
        // After Cancel the field must be exactly its 40 blanks. For the close box the check above,
        // blank after trimming, is all that is asked.
        if (way != 3)
            QCOMPARE(Module1::EditBuffer.MenuEntry.raw(), QString(40, u' '));
    }

    // Presses OK five times, filling in one more requirement before each new press. The recorded
    // messages add up, so after four refusals the list shows both the order of the checks and that
    // each press gave one message.
    void checksOneAtATimeInOrder()
    {
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdOK->click();
            // The other boxes are empty too, yet one message comes: checking stops at the first
            // failure.
            QCOMPARE(DialogSeam::messages(), QStringList { kMenuMessage });

            type(editor.txtMenuEntry, u"Skyrace"_qs);
            type(editor.txtROMFileName, u"/roms/Skyrace.bin"_qs);
            // The ROM name has to be empty here for its check, the last of the four, to be
            // reached.
            editor.txtROMName->clear();
            editor.cmdOK->click();
            type(editor.cboBankswitching, u"SCHEMEA"_qs);
            editor.cmdOK->click();
            type(editor.cboStartup, u"STARTA"_qs);
            editor.cmdOK->click();
            QCOMPARE(DialogSeam::messages(),
                (QStringList { kMenuMessage, kBankMessage, kStartupMessage, kRomNameMessage }));
            // A failed OK keeps the dialog open with the typed texts, and stores them.
            QVERIFY(editor.isVisible());
            QCOMPARE(shownTexts(editor),
                (QStringList { u"Skyrace"_qs, u"/roms/Skyrace.bin"_qs, QString(), QString(), u"SCHEMEA"_qs,
                    u"STARTA"_qs }));
            // Stored although OK refused: the texts are copied to the buffer before the checks
            // decide.
            QCOMPARE(Module1::EditBuffer.ROMFileName.trimmed(), u"/roms/Skyrace.bin"_qs);

            type(editor.txtROMName, u"SKYRACE"_qs);
            editor.cmdOK->click();
            QVERIFY(!editor.isVisible());
        }));
        // Still four, so the accepted OK said nothing.
        QCOMPARE(DialogSeam::messages().size(), 4);
        QCOMPARE(table().GameCount(), 1);
        QCOMPARE(fieldsOf(table().Games.first()),
            (QStringList { u"Skyrace"_qs, u"/roms/Skyrace.bin"_qs, QString(), u"SKYRACE"_qs, u"SCHEMEA"_qs,
                u"STARTA"_qs }));
        QCOMPARE(m_window->lstGameList->count(), 1);
        // The list shows the stored field at its full width: "Skyrace" and 33 spaces.
        QCOMPARE(m_window->lstGameList->lineText(0), u"Skyrace"_qs.leftJustified(40, u' '));
        // Accepting rebuilds the list, which clears the selection.
        QCOMPARE(m_window->selectedIndex(), -1);
    }

    void okOnCompleteFields_data()
    {
        // In shownTexts() order, one text for each box; an empty one leaves its box empty.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("menu entry of spaces, the rest complete")
            << QStringList { u"   "_qs, u"/roms/a.bin"_qs, u"/a.txt"_qs, u"A"_qs, u"B2"_qs, u"STARTA"_qs }
            << kMenuMessage;
        // Scheme, startup module and ROM name are asked for when there is a ROM path. Without one,
        // a menu entry is enough, as for a divider line.
        QTest::newRow("a menu entry alone") << QStringList { u"Divider"_qs, {}, {}, {}, {}, {} } << QString();
        QTest::newRow("a ROM path of spaces counts as none")
            << QStringList { u"Divider"_qs, u"    "_qs, {}, {}, {}, {} } << QString();
    }
    void okOnCompleteFields()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QVERIFY(add([&](frmEdit &editor) {
            type(editor.txtMenuEntry, typed.at(0));
            type(editor.txtROMFileName, typed.at(1));
            type(editor.txtManualFileName, typed.at(2));
            type(editor.txtROMName, typed.at(3));
            type(editor.cboBankswitching, typed.at(4));
            type(editor.cboStartup, typed.at(5));
            editor.cmdOK->click();
            // A refused OK leaves the editor open, and leaving it so would count as a failure in
            // withEditor.
            if (editor.isVisible())
                editor.cmdCancel->click();
        }));
        // An empty `message` stands for an accepted entry: no message and one game. Otherwise
        // there is that one message and the table stays empty.
        QCOMPARE(DialogSeam::messages(), message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(table().GameCount(), message.isEmpty() ? 1 : 0);
    }

    // Pasted text keeps each box on one line; otherwise the entry is taken and only Save
    // finds that a definition cannot store it.
    void pastedLineBreaksBecomeSpaces_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown"); // "AB" typed, the text pasted between A and B
        // Position after the paste: one for the "A" plus the length of the pasted text.
        // "Two\r\nlines" goes in as "Two lines", nine characters because CR LF becomes a single
        // space, so the cursor is at 10.
        QTest::addColumn<int>("cursor");
        QTest::newRow("CR LF") << u"Two\r\nlines"_qs << u"ATwo linesB"_qs << 10;
        QTest::newRow("LF and a lone CR") << u"x\ny\rz"_qs << u"Ax y zB"_qs << 6;
        QTest::newRow("a line break last") << u"end\r\n"_qs << u"Aend B"_qs << 5;
        QTest::newRow("none") << u"plain"_qs << u"AplainB"_qs << 6;
    }
    void pastedLineBreaksBecomeSpaces()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, cursor);
        QApplication::clipboard()->setText(pasted);
        QVERIFY(add([&](frmEdit &editor) {
            const QList<QLineEdit *> boxes
                = { editor.txtMenuEntry, editor.txtROMFileName, editor.txtManualFileName, editor.txtROMName,
                      editor.cboBankswitching->lineEdit(), editor.cboStartup->lineEdit() };
            // All six boxes, the ROM name included: it keeps lower case while being edited and is
            // upper-cased on storing.
            for (QLineEdit *box : boxes) {
                box->setMaxLength(300); // the paste itself, not the field's width, is under test
                type(box, u"AB"_qs);
                // Between "A" and "B", so the test sees that the text behind the cursor survives
                // the paste.
                box->setCursorPosition(1);
                box->paste();
                QCOMPARE(box->text(), shown);
                QCOMPARE(box->cursorPosition(), cursor);
            }
            // Without a ROM path OK asks for the menu entry alone. The remaining four boxes keep
            // their pasted text and go into the entry.
            editor.txtROMFileName->clear();
            editor.txtManualFileName->clear();
            editor.cmdOK->click();
        }));
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(table().GameCount(), 1);
        // Both sides are trimmed, as the stored field is padded to its width.
        QCOMPARE(table().Games.first().MenuEntry.trimmed(), shown.trimmed());
        const QString saved = m_dir->path() + u"/pasted.vxn"_qs;
        // Writing is where a line break left in a field would be refused, so the test goes on from
        // the accepted entry to a real file.
        const Status written = writeDefinitionFile(saved, table());
        QVERIFY2(written.ok(), qPrintable(written.message()));
    }

    void storedCaseAndWidths()
    {
        QVERIFY(add([](frmEdit &editor) {
            type(editor.txtMenuEntry, u"Sky"_qs);
            type(editor.txtROMFileName, u"/roms/sky.bin"_qs);
            type(editor.txtROMName, u"skyrace9"_qs);
            // Typed in lower case: Enter neither swaps it for the listed B2X, nor adds it to
            // the list, nor presses a button.
            type(editor.cboBankswitching, u"b2x"_qs);
            // The combo box gets the focus first, as Enter is handled for a box being edited.
            editor.cboBankswitching->setFocus();
            QTest::keyClick(editor.cboBankswitching->lineEdit(), Qt::Key_Return);
            // Moving the focus away is part of the check: the typed text must survive leaving the
            // box as well as Enter.
            editor.cboStartup->setFocus();
            QCOMPARE(editor.cboBankswitching->currentText(), u"b2x"_qs);
            // The four schemes from init(), with nothing inserted.
            QCOMPARE(editor.cboBankswitching->count(), 4);
            // Typed longer than the field.
            type(editor.cboBankswitching, u"b2x-and-more"_qs);
            // Picked from the list and longer than the field.
            editor.cboStartup->setCurrentIndex(editor.cboStartup->findText(u"STARTLONGNAME"_qs));
            // Enter has neither closed the editor nor run OK's checks, which would have spoken up.
            QVERIFY(editor.isVisible());
            QVERIFY(DialogSeam::messages().isEmpty());
            editor.cmdOK->click();
        }));
        QCOMPARE(table().GameCount(), 1);
        const GameEntry &stored = table().Games.first();
        // Typed as "skyrace9". It fills all eight characters, so raw() has no padding.
        QCOMPARE(stored.ROMName.raw(), u"SKYRACE9"_qs);
        // Cut to eight characters, "b2x-and-more" to "b2x-and-", and kept in lower case: unlike
        // the ROM name, the scheme is not upper-cased.
        QCOMPARE(stored.Bankswitching.raw(), u"b2x-and-"_qs);
        // The same cut applies to a name picked from the list.
        QCOMPARE(stored.Startup.raw(), u"STARTLON"_qs);
    }

    void editShowsTheSelectedEntry()
    {
        // As read from a file: a lower-case ROM name.
        addGames({ entry(u"First"_qs),
            entry(u"Second"_qs, u"/r/s.bin"_qs, u"/m/s.txt"_qs, u"second"_qs, u"b2"_qs, u"s1"_qs) });
        select(1);
        QVERIFY(edit([](frmEdit &editor) {
            // The ROM name shows in upper case, while "b2" and "s1" stay as they are, although
            // neither appears in the lists in that form.
            QCOMPARE(shownTexts(editor),
                (QStringList {
                    u"Second"_qs, u"/r/s.bin"_qs, u"/m/s.txt"_qs, u"SECOND"_qs, u"b2"_qs, u"s1"_qs }));
            type(editor.txtMenuEntry, u"Second, edited"_qs);
            editor.cmdOK->click();
        }));
        // Still two: the edited entry replaces the selected one in place.
        QCOMPARE(table().GameCount(), 2);
        QCOMPARE(fieldsOf(table().Games.at(1)),
            (QStringList {
                u"Second, edited"_qs, u"/r/s.bin"_qs, u"/m/s.txt"_qs, u"SECOND"_qs, u"b2"_qs, u"s1"_qs }));
        QCOMPARE(m_window->lstGameList->lineText(1).trimmed(), u"Second, edited"_qs);
        QCOMPARE(m_window->selectedIndex(), -1);
    }

    void editWithoutSelectionDoesNothing()
    {
        addGames({ entry(u"Only"_qs) });
        // Filling the list selects nothing, which is the state this test needs.
        QCOMPARE(m_window->selectedIndex(), -1);
        // The action should not run. It cancels all the same, so that an editor opened by mistake
        // fails this line and does not block the test.
        QVERIFY(!edit([](frmEdit &editor) { editor.cmdCancel->click(); }));
        QCOMPARE(fieldsOf(table().Games.first()).first(), u"Only"_qs);
    }

    // Selects nothing beforehand: the line to edit must come from the mouse events themselves.
    void doubleClickEditsThatLine()
    {
        addGames({ entry(u"First"_qs), entry(u"Second"_qs), entry(u"Third"_qs) });
        GameListView *list = m_window->lstGameList;
        // In viewport coordinates, which is why the events below go to the viewport and not to the
        // list.
        const QPoint onThird = list->lineRect(2).center();
        QString shown;
        const auto doubleClick = [&] {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onThird);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onThird);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onThird);
        };
        // Calls withEditor directly, as the trigger is a run of mouse events and not one of the
        // window's buttons.
        QVERIFY(withEditor(doubleClick, [&](frmEdit &editor) {
            shown = editor.txtMenuEntry->text();
            type(editor.txtMenuEntry, u"Third, edited"_qs);
            editor.cmdOK->click();
        }));
        QCOMPARE(shown, u"Third"_qs);
        QCOMPARE(table().Games.at(2).MenuEntry.trimmed(), u"Third, edited"_qs);
        QCOMPARE(m_window->selectedIndex(), -1);
    }

    // The two "..." dialogs as they would show: two entries, each named by its own pattern,
    // the second matching every file, with or without a dot.
    void browseDialogsShowEachEntryByItsPattern()
    {
        // No file name is queued, so both dialogs count as cancelled, but their requests are
        // recorded nonetheless.
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdBrowse->click();
            editor.cmdBrowseManual->click();
            editor.cmdCancel->click();
        }));
        const QList<DialogSeam::FileRequest> requests = DialogSeam::fileRequests();
        QCOMPARE(requests.size(), 2);
        // In the order of the clicks above: the ROM dialog, then the manual's.
        const QStringList firstPatterns = { u"*.bin"_qs, u"*.txt"_qs };
        // The size check above returns from the test on a mismatch, so the indexes stay within
        // both lists.
        for (qsizetype i = 0; i < requests.size(); ++i) {
            QFileDialog dialog;
            DialogSeam::prepareFileDialog(dialog, requests.at(i).kind, requests.at(i).filter, QString());
            // The object name inside Qt's own file dialog. A native dialog would have no such
            // child, hence the check for null.
            const auto *types = dialog.findChild<QComboBox *>(u"fileTypeCombo"_qs);
            QVERIFY(types);
            QStringList shown;
            for (int k = 0; k < types->count(); ++k)
                shown.append(types->itemText(k));
            QCOMPARE(shown, (QStringList { firstPatterns.at(i), u"*.*"_qs }));
            QCOMPARE(types->currentIndex(), 0);
            const auto *files = dialog.findChild<QFileSystemModel *>();
            QVERIFY(files);
            QCOMPARE(files->nameFilters(), QStringList { firstPatterns.at(i) });
            dialog.selectNameFilter(dialog.nameFilters().at(1));
            QCOMPARE(types->currentIndex(), 1);
            // Shown as "*.*" but applied as "*": taken literally, "*.*" would hide names without a
            // dot.
            QCOMPARE(files->nameFilters(), QStringList { u"*"_qs });
        }
    }

    // The ROM dialog takes an archive: its one image, the one picked of several (or nothing
    // when the pick is cancelled), or a message when it holds none or cannot be read.
    void romDialogOpensArchives_data()
    {
        QTest::addColumn<QString>("archive");
        // Zero-based index into the names offered; -1 cancels.
        QTest::addColumn<int>("pick");
        // Path below the test's temporary folder, with the archive treated as a folder; empty when
        // nothing is taken.
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        // The -1 does no harm here: with a single image there is nothing to ask, and it is taken
        // at once.
        QTest::newRow("one image") << u"one.zip"_qs << -1 << u"one.zip/in/Skyrace.bin"_qs << none << none;
        // The prompt, then the names on offer, sorted without regard to case and not in the order
        // they were packed. The "%1" is filled in by the test, as the temporary folder does not
        // exist yet.
        const QStringList offered { u"The archive \"%1\" holds 3 ROM images. Which one?"_qs, u"a.bin"_qs,
            u"B.BIN"_qs, u"sub/Skyrace.bin"_qs };
        // Index 2 in a.bin, B.BIN, sub/Skyrace.bin.
        QTest::newRow("several, the last picked")
            << u"several.7z"_qs << 2 << u"several.7z/sub/Skyrace.bin"_qs << offered << none;
        QTest::newRow("several, cancelled") << u"several.7z"_qs << -1 << QString() << offered << none;
        QTest::newRow("none")
            << u"none.zip"_qs << -1 << QString() << none
            << QStringList {
                   u"The archive \"%1\" holds no ROM image: none of its files ends in \".bin\"."_qs
               };
        QTest::newRow("not an archive")
            << u"text.zip"_qs << -1 << QString() << none
            << QStringList { u"Could not read the archive \"%1\": It is not a ZIP or 7z archive."_qs };
    }
    void romDialogOpensArchives()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        QFETCH(QString, archive);
        QFETCH(int, pick);
        QFETCH(QString, taken);
        QFETCH(QStringList, choices);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        const QString path = dir.filePath(archive);
        test::makeArchive(
            dir.filePath(u"one.zip"_qs), test::ArchiveKind::Zip, { { u"in/Skyrace.bin"_qs, "s" } });
        // Packed out of order, with one capital extension and one text file: three of the four
        // count as ROM images.
        test::makeArchive(dir.filePath(u"several.7z"_qs), test::ArchiveKind::SevenZip,
            { { u"sub/Skyrace.bin"_qs, "s" }, { u"B.BIN"_qs, "b" }, { u"a.bin"_qs, "a" },
                { u"c.txt"_qs, "c" } });
        test::makeArchive(dir.filePath(u"none.zip"_qs), test::ArchiveKind::Zip, { { u"c.txt"_qs, "c" } });
        // Named like an archive but plain text, so the contents and not the extension must decide.
        test::writeFile(dir.filePath(u"text.zip"_qs), "text");
        test::writeFile(
            Module1::AppFolder + u"vxmmasterlist.txt"_qs, "Skyrace Deluxe\tSKYRACE\t\tSCHEMEA\tSTARTA\n");
        DialogSeam::pushFileName(path);
        DialogSeam::pushChoice(pick);
        QStringList shown;
        QVERIFY(add([&shown](frmEdit &editor) {
            editor.cmdBrowse->click();
            // Read before Cancel, while the boxes still hold the result of the choice.
            shown = shownTexts(editor);
            editor.cmdCancel->click();
        }));
        QStringList expectedChoices = choices;
        // Only the prompt carries the placeholder; the names behind it are compared as they are.
        if (!expectedChoices.isEmpty())
            expectedChoices[0] = expectedChoices[0].arg(path);
        // One inner list for each question asked; no question means an empty outer list, not a
        // list holding an empty one.
        QCOMPARE(DialogSeam::choices(),
            expectedChoices.isEmpty() ? QList<QStringList>() : QList<QStringList> { expectedChoices });
        QStringList expectedMessages;
        for (const QString &message : messages)
            expectedMessages.append(message.arg(path));
        QCOMPARE(DialogSeam::messages(), expectedMessages);
        // File order: menu entry, ROM file, manual, ROM name, ...
        if (taken.isEmpty()) {
            QCOMPARE(shown.mid(0, 2), QStringList({ QString(), QString() }));
        } else {
            // The menu entry comes from the master list, so the image inside the archive is
            // recognised by its own name and not by the archive's.
            QCOMPARE(shown.mid(0, 2), QStringList({ u"Skyrace Deluxe"_qs, dir.filePath(taken) }));
            QCOMPARE(shown.at(3), u"SKYRACE"_qs); // the box shows ROM names upper-cased
        }
    }

    // Chooses a manual, then a ROM. The ROM choice refills all boxes from the buffer, where the
    // new manual path has not arrived, so the field goes back to the stored path.
    void romChoiceRestoresTheManualField()
    {
        addGames({ entry(u"Game"_qs, QString(), u"/docs/kept.txt"_qs) });
        select(0);
        // Answers are used in the order they are queued: the manual first, then the ROM.
        DialogSeam::pushFileName(u"/docs/other.txt"_qs);
        // The spaces around the path must be gone when it appears in the box.
        DialogSeam::pushFileName(u"  /roms/Skyrace.bin  "_qs);
        QVERIFY(edit([](frmEdit &editor) {
            editor.cmdBrowseManual->click();
            QCOMPARE(editor.txtManualFileName->text(), u"/docs/other.txt"_qs);
            QCOMPARE(editor.focusWidget(), editor.txtManualFileName);
            QCOMPARE(editor.txtManualFileName->selectedText(), u"/docs/other.txt"_qs);
            // The manual path reaches the buffer only with OK.
            QCOMPARE(Module1::EditBuffer.ManualFileName.trimmed(), u"/docs/kept.txt"_qs);

            type(editor.txtROMName, u"typed"_qs);
            editor.cmdBrowse->click();
            // The "typed" ROM name is overwritten by the recognised one, and the manual is
            // "kept.txt" again instead of "other.txt".
            QCOMPARE(shownTexts(editor),
                (QStringList { u"Skyrace Deluxe"_qs, u"/roms/Skyrace.bin"_qs, u"/docs/kept.txt"_qs,
                    u"SKYRACE"_qs, u"SCHEMEA"_qs, u"STARTA"_qs }));
            editor.cmdCancel->click();
        }));
        // One dialog for both buttons: the second showing offers the path the first chose.
        const auto requests = DialogSeam::fileRequests();
        QCOMPARE(requests.size(), 2);
        // Label and pattern in pairs, separated by bars; here the label is the pattern itself.
        QCOMPARE(requests.at(0).filter, u"*.txt|*.txt|*.*|*.*"_qs);
        QCOMPARE(requests.at(0).initialName, QString());
        QCOMPARE(requests.at(1).filter, u"*.bin|*.bin|*.*|*.*"_qs);
        QCOMPARE(requests.at(1).initialName, u"/docs/other.txt"_qs);
        QCOMPARE(table().Games.first().ManualFileName.trimmed(), u"/docs/kept.txt"_qs);
    }

    void fileDialogStateLastsOneShowing()
    {
        // The one answer queued. Later dialogs in this test find none left and count as cancelled.
        DialogSeam::pushFileName(u"/roms/a.bin"_qs);
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdBrowse->click();
            editor.cmdBrowseManual->click(); // cancelled: nothing changes
            QCOMPARE(editor.txtManualFileName->text(), QString());
            editor.cmdBrowse->click(); // cancelled again
            QCOMPARE(editor.txtROMFileName->text(), u"/roms/a.bin"_qs);
            editor.cmdCancel->click();
        }));
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdBrowse->click();
            editor.cmdCancel->click();
        }));
        QStringList initialNames;
        for (const auto &request : DialogSeam::fileRequests())
            initialNames.append(request.initialName);
        // Four requests. The first starts empty; the second and third offer a.bin, since a
        // cancelled dialog does not forget it; the fourth belongs to a new showing and starts
        // empty again.
        QCOMPARE(initialNames, (QStringList { QString(), u"/roms/a.bin"_qs, u"/roms/a.bin"_qs, QString() }));
    }

    void closeBoxHandsBackTheIdentifiedEntry()
    {
        // Unrecognised: OK's checks would refuse it for want of a bankswitching scheme.
        const QString longPath = u"/roms/"_qs + QString(300, u'd') + u".bin"_qs;
        DialogSeam::pushFileName(longPath);
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdBrowse->click();
            QCOMPARE(editor.txtROMFileName->text().size(), 255);
            // Typed after the ROM choice. Closing does not read the boxes, so this text must not
            // turn up in the table.
            type(editor.txtMenuEntry, u"Typed but never stored"_qs);
            editor.close();
        }));
        QVERIFY(DialogSeam::messages().isEmpty());
        // Unlike Cancel, the close box adds the entry the ROM choice put in the buffer, and does
        // so without OK's checks.
        QCOMPARE(table().GameCount(), 1);
        const GameEntry &kept = table().Games.first();
        // Made from the file's base name and cut to the field: 40 of the 300 letters.
        QCOMPARE(kept.MenuEntry.trimmed(), QString(40, u'd'));
        QCOMPARE(kept.ROMFileName.raw(), longPath.left(255));
        // Eight letters, in the file's own case: the entry never went through OK, which stores the
        // ROM name in upper case.
        QCOMPARE(kept.ROMName.trimmed(), u"dddddddd"_qs);
        QVERIFY(kept.Bankswitching.trimmed().isEmpty());
    }

    void escAndEnterPressNothing()
    {
        QVERIFY(add([](frmEdit &editor) {
            type(editor.txtMenuEntry, u"Typed"_qs);
            editor.txtMenuEntry->setFocus();
            // Escape rejects a plain QDialog, so without special handling the editor would already
            // be gone here.
            QTest::keyClick(editor.txtMenuEntry, Qt::Key_Escape);
            QTest::keyClick(editor.txtMenuEntry, Qt::Key_Return);
            editor.cboStartup->setFocus();
            QTest::keyClick(editor.cboStartup, Qt::Key_Escape);
            QTest::keyClick(editor.cboStartup, Qt::Key_Enter);
            QVERIFY(editor.isVisible());
            QVERIFY(DialogSeam::messages().isEmpty());
            // OK stores the texts even when it refuses, so a blank buffer shows that Enter did not
            // run it.
            QCOMPARE(Module1::EditBuffer.MenuEntry.raw(), QString(40, u' '));
            // Enter on a button that has the focus presses it.
            editor.cmdOK->setFocus();
            QTest::keyClick(editor.cmdOK, Qt::Key_Return);
        }));
        QCOMPARE(table().GameCount(), 1);
        QCOMPARE(table().Games.first().MenuEntry.trimmed(), u"Typed"_qs);
    }

    // The two dialogs share their buttons: never a default one, Enter presses the focused one.
    void dialogButtonsTakeEnterOnlyWithTheFocus_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        // Object name of a field in the same dialog, where Enter must not reach the button.
        QTest::addColumn<QString>("field");
        for (const char *button : { "cmdOK", "cmdCancel", "cmdBrowse", "cmdBrowseManual" })
            QTest::addRow("frmEdit %s", button)
                << u"frmEdit"_qs << QString::fromLatin1(button) << u"txtMenuEntry"_qs;
        for (const char *button : { "cmdOK", "cmdCancel", "cmdBrowse" })
            QTest::addRow("frmBurnTo %s", button)
                << u"frmBurnTo"_qs << QString::fromLatin1(button) << u"cboBurnLocation"_qs;
    }

    void dialogButtonsTakeEnterOnlyWithTheFocus()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(QString, field);
        // Created on its own, without the frame, and shown with show(), which does not block as
        // the modal route does.
        std::unique_ptr<QDialog> shown;
        if (dialog == u"frmEdit")
            shown = std::make_unique<frmEdit>();
        else
            shown = std::make_unique<frmBurnTo>();
        shown->show();
        // Focus and key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        auto *pressed = shown->findChild<QPushButton *>(button);
        QVERIFY(pressed);
        QVERIFY(!pressed->isDefault());
        QVERIFY(!pressed->autoDefault());
        // Only the press is under test: what the buttons do stays cut off.
        const QList<QPushButton *> buttons = shown->findChildren<QPushButton *>();
        // Otherwise OK or Cancel could close the dialog and Browse open another one.
        for (QPushButton *any : buttons)
            QObject::disconnect(any, &QPushButton::clicked, nullptr, nullptr);
        // Has to come after the loop above: disconnecting all receivers of clicked would cut off
        // the spy as well.
        QSignalSpy presses(pressed, &QPushButton::clicked);

        QWidget *typed = shown->findChild<QWidget *>(field);
        QVERIFY(typed);
        typed->setFocus();
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(presses.size(), 0);
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Return);
        // Return and the keypad's Enter are different keys in Qt, and both must press the button:
        // two presses in all.
        QTest::keyClick(pressed, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(presses.size(), 2);
        QVERIFY(shown->isVisible());
        shown->hide();
    }

    void missingMasterListIsSaidOnce()
    {
        // Removed after init() has built the frame, so the message must come from the ROM choice.
        QFile::remove(Module1::AppFolder + u"vxmmasterlist.txt"_qs);
        DialogSeam::pushFileName(u"/roms/Skyrace.bin"_qs);
        QVERIFY(add([](frmEdit &editor) {
            editor.cmdBrowse->click();
            // Without the list the file name still gives a menu entry and, upper-cased, a ROM
            // name; scheme and startup module stay empty.
            QCOMPARE(shownTexts(editor),
                (QStringList { u"Skyrace"_qs, u"/roms/Skyrace.bin"_qs, QString(), u"SKYRACE"_qs, QString(),
                    QString() }));
            editor.cmdCancel->click();
        }));
        // The only message: opening the editor and listing the modules do not mention the file.
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"\"vxmmasterlist.txt\" was not found in the program folder \"%1\"."_qs.arg(
                Module1::AppFolder) });
    }

    void addOnAFullDefinition()
    {
        // Exactly at the limit, so one more entry would exceed it.
        QList<GameEntry> games(GameTable::Capacity, entry(u"Game"_qs));
        addGames(games);
        // The refusal comes before the editor opens. The action cancels in case it does open, so
        // that the test fails and does not hang.
        QVERIFY(!add([](frmEdit &editor) { editor.cmdCancel->click(); }));
        // The message spells out 5000, so it has to change along with GameTable::Capacity.
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"The definition is full: it holds at most 5000 games."_qs });
        QCOMPARE(table().GameCount(), GameTable::Capacity);
    }
};

VEXMIRE_TEST_MAIN(TestEntryEditor)
#include "tst_entry_editor.moc"
