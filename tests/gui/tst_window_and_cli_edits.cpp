// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Main.h"
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"
#include "gui/identify/FolderCommands.h"

#include "core/definition/DefinitionFile.h"

#include "support/ModalDialog.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include "gui/definition/GameListView.h"
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

// One step in the window: "select N" (as show numbers it), a button ("Delete", "Up", "Down"),
// or "Edit" followed by what is done in the editor before OK, in order: "rom=PATH" (chosen
// with the ROM "..." button), "manual=PATH" (the manual's "..."), "menu=", "romname=",
// "bank=", "startup=" (typed into the field).
void runStep(frmVXMDefinition &window, const QString &step)
{
    // The step counts rows from one and the list from zero: "select 3" loses its first seven
    // characters, leaves 3 and sets row 2. ClearAndSelect drops the earlier selection, so a
    // following Delete, Up, Down or Edit works on this row alone.
    if (step.startsWith(u"select ")) {
        window.lstGameList->setCurrentRow(step.mid(7).toInt() - 1, QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (step == u"Delete")
        return window.cmdDelete->click();
    if (step == u"Up")
        return window.cmdUp->click();
    if (step == u"Down")
        return window.cmdDown->click();
    // A failed check here returns from runStep only, not from the test that called it. The caller
    // therefore has to ask QTest::currentTestFailed() after each step.
    QVERIFY2(step.startsWith(u"Edit"), qPrintable(step));
    // The first four characters are the word "Edit". A bare "Edit" leaves an empty text, and
    // skipping empty parts turns that into no actions, so the editor is closed with OK as it
    // opened. "Edit|menu=x|bank=Y" gives two actions.
    const QStringList actions = step.mid(4).split(u'|', Qt::SkipEmptyParts);
    // The click that opens the editor does not return while the modal dialog runs, so the work
    // inside it is handed over as a second function. The third one deals with an editor that OK
    // did not close.
    const bool shown = test::withModalDialog<frmEdit>(
        [&window] { window.cmdEdit->click(); },
        [&actions](frmEdit &editor) {
            for (const QString &action : actions) {
                // The key ends at the first '=' and the value is the whole rest, so a value may
                // hold '=' itself: "menu=a=b" gives "menu" and "a=b".
                const QString key = action.section(u'=', 0, 0);
                const QString value = action.section(u'=', 1);
                if (key == u"rom" || key == u"manual") {
                    // The name is queued before the click, because the button asks for a file
                    // while the click is still being handled.
                    DialogSeam::pushFileName(value);
                    (key == u"rom" ? editor.cmdBrowse : editor.cmdBrowseManual)->click();
                } else if (key == u"menu") {
                    editor.txtMenuEntry->setText(value);
                } else if (key == u"romname") {
                    editor.txtROMName->setText(value);
                } else if (key == u"bank") {
                    editor.cboBankswitching->setEditText(value);
                } else if (key == u"startup") {
                    editor.cboStartup->setEditText(value);
                }
            }
            editor.cmdOK->click();
        },
        [](frmEdit &editor) {
            // The editor is closed before the failure is recorded. QFAIL returns at once, and an
            // editor left open would keep the click that opened it from coming back.
            editor.done(QDialog::Rejected);
            QFAIL("the editor stayed open after OK");
        });
    QVERIFY(shown);
}

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so a row gets a new folder
// and program folder and cannot see what the one before it saved. A slot ending in _data only
// fills the table for the slot of the same name.
class TestWindowAndCliEdits : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the temporary folder, set by init(). Relative names are appended to it directly, so
    // it has to end with a slash.
    QString m_root;

    // Qt Test calls the _data slot before init(), when the folder for the row does not exist yet.
    // The rows therefore write "<r>/" and the test swaps it for the real path: "<r>/roms/Moon.bin"
    // becomes m_root followed by "roms/Moon.bin". The text is taken by value because replace()
    // changes it in place.
    QString expand(QString text) const { return text.replace(u"<r>/"_s, m_root); }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        m_root = test::folder(m_dir->path());
        // AppFolder is shared by the whole process and is given to the command line run too, so
        // both sides look up the same master list and modules.
        Module1::AppFolder = m_root + u"program/"_s;
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s,
            "Skyrace Deluxe\tSKYRACE\tx\tSCHEMEA\tSTARTA\nMoonbase\tMOON\tx\tSCHEMEB\tSTARTB\n");
        // These four are the modules the master list above names. With them in place, a module
        // reported as missing can only be one that a test made up.
        for (const char *module : { "banking/SCHEMEA.bnk", "banking/SCHEMEB.bnk", "startup/STARTA.str",
                 "startup/STARTB.str" })
            test::writeFile(Module1::AppFolder + QString::fromLatin1(module), "module");
        test::writeFile(m_root + u"roms/Skyrace.bin"_s, "sky");
        test::writeFile(m_root + u"roms/Moon.bin"_s, "moon");
        test::writeFile(m_root + u"docs/moon.txt"_s, "manual");
    }

    void cleanup()
    {
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    // remove, move and edit are the window's Delete, Up, Down and Edit: the same definition
    // changed either way is saved byte for byte the same.
    void cliSavesWhatTheWindowSaves_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("Delete") << QStringList { u"select 2"_s, u"Delete"_s }
                                << QStringList { u"remove"_s, u"2"_s };
        // Each Delete renumbers the entries behind it. Taking 4 first leaves 1 where it was, so
        // both steps use the original numbers. The command line gets the two original numbers in
        // one call, here in rising order.
        QTest::newRow("Delete of two, the later first")
            << QStringList { u"select 4"_s, u"Delete"_s, u"select 1"_s, u"Delete"_s }
            << QStringList { u"remove"_s, u"1"_s, u"4"_s };
        QTest::newRow("Up") << QStringList { u"select 3"_s, u"Up"_s } << QStringList { u"move"_s, u"3"_s, u"2"_s };
        QTest::newRow("Down") << QStringList { u"select 1"_s, u"Down"_s }
                              << QStringList { u"move"_s, u"1"_s, u"2"_s };
        // Down goes one place at a time, 1 to 2 to 3 to 4, whereas the second number of move is
        // the place where the entry ends up.
        QTest::newRow("Down three times")
            << QStringList { u"select 1"_s, u"Down"_s, u"Down"_s, u"Down"_s }
            << QStringList { u"move"_s, u"1"_s, u"4"_s };
        QTest::newRow("Up twice") << QStringList { u"select 4"_s, u"Up"_s, u"Up"_s }
                                  << QStringList { u"move"_s, u"4"_s, u"2"_s };
        // The menu text has 42 characters, and its two Japanese ones have no Windows-1252 code
        // while the é has one. The row does not say what becomes of them, only that both ways must
        // come to the same bytes.
        QTest::newRow("Edit, fields typed, one too long, one beyond Windows-1252")
            << QStringList { u"select 2"_s,
                   u"Edit|menu=Café 日本, a menu text longer than its forty|romname=newname1x|bank=SCHEMEB"_s }
            << QStringList { u"edit"_s, u"2"_s, u"--menu-entry"_s, u"Café 日本, a menu text longer than its forty"_s,
                   u"--rom-name"_s, u"newname1x"_s, u"--bankswitching"_s, u"SCHEMEB"_s };
        QTest::newRow("Edit, the ROM chosen")
            << QStringList { u"select 3"_s, u"Edit|rom=<r>/roms/Moon.bin"_s }
            << QStringList { u"edit"_s, u"3"_s, u"--rom"_s, u"<r>/roms/Moon.bin"_s };
        // The actions run in the order written, so the startup module and the menu text are typed
        // after the ROM was chosen and have the last word. The blanks around "Padded" reach the
        // field, as the step is split at '|' only.
        QTest::newRow("Edit, the ROM chosen, then typed over, a manual chosen")
            << QStringList { u"select 1"_s,
                   u"Edit|rom=<r>/roms/Skyrace.bin|startup=STARTB|menu=  Padded  |manual=<r>/docs/moon.txt"_s }
            << QStringList { u"edit"_s, u"1"_s, u"--rom"_s, u"<r>/roms/Skyrace.bin"_s, u"--startup"_s, u"STARTB"_s,
                   u"--menu-entry"_s, u"  Padded  "_s, u"--manual"_s, u"<r>/docs/moon.txt"_s };
        // No field is touched, so the row compares an untouched OK with an edit that is given no
        // options.
        QTest::newRow("Edit, OK at once") << QStringList { u"select 4"_s, u"Edit"_s }
                                          << QStringList { u"edit"_s, u"4"_s };
    }
    void cliSavesWhatTheWindowSaves()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, args);
        GameTable table;
        // The rows count these entries from one: 1 Skyrace Deluxe, 2 Divider, 3 homebrew, 4 the
        // Greek one. The divider has a menu text and no ROM. The ROM and manual of entry 3 are not
        // among the files init() writes.
        table.Games = {
            test::entry(u"Skyrace Deluxe"_s, m_root + u"roms/Skyrace.bin"_s, QString(), u"SKYRACE"_s, u"SCHEMEA"_s,
                u"STARTA"_s),
            test::entry(u"Divider"_s),
            // Stored as an older version left it: lower case and its fields padded.
            test::entry(u"  homebrew"_s, m_root + u"roms/hb.bin"_s, m_root + u"docs/hb.txt"_s, u"hb"_s,
                u"SCHEMEA"_s, u"startb"_s),
            test::entry(u"Ελληνικά"_s, m_root + u"roms/Moon.bin"_s, QString(), u"MOON"_s, u"SCHEMEB"_s,
                u"STARTB"_s),
        };
        const QString byWindow = m_root + u"window.vxn"_s;
        const QString byCli = m_root + u"cli.vxn"_s;
        // Both files come from the same table through the same writer, so they start out equal and
        // a difference at the end comes from the edits.
        QVERIFY(writeDefinitionFile(byWindow, table).ok());
        QVERIFY(writeDefinitionFile(byCli, table).ok());
        {
            // The frame lives in a block of its own, so the window has saved and is gone before
            // the command line starts.
            frmMain frame;
            frame.show();
            frmVXMDefinition *window = frame.openDefinitionWindow(byWindow);
            QVERIFY(window);
            for (const QString &step : steps) {
                runStep(*window, expand(step));
                // Without this the next steps would go on in a window whose state is no longer
                // known, and bury the first failure.
                if (QTest::currentTestFailed())
                    return;
            }
            window->cmdSave->click();
            QCOMPARE(DialogSeam::messages(), QStringList());
        }
        QStringList cliArgs = args;
        for (QString &arg : cliArgs)
            arg = expand(arg);
        // The file goes behind the command word and before the command's own arguments: "remove 2"
        // becomes "remove", the path, "2".
        cliArgs.insert(1, byCli);
        const auto run = test::runCli(Module1::AppFolder, cliArgs, m_root);
        // The exit code is compared first, so a refused command shows up as that and not as a
        // difference between two files.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(test::readFile(byCli), test::readFile(byWindow));
    }

    // The window's burn and check say which modules the program folder lacks, inside the
    // message that ends the work.
    void burnAndCheckNameMissingModules()
    {
        const QString card = m_root + u"card/"_s;
        QVERIFY(QDir().mkpath(card));
        frmMain frame;
        frame.show();
        // Entry 2 alone names a module that init() did not write, so exactly one note is expected,
        // and it counts entries from one.
        frmVXMDefinition *window = test::openWindowWith(frame, u"Untitled"_s,
            { { test::entry(u"Skyrace Deluxe"_s, m_root + u"roms/Skyrace.bin"_s, QString(), u"SKYRACE"_s,
                    u"SCHEMEA"_s, u"STARTA"_s),
                test::entry(u"Homebrew"_s, m_root + u"roms/Moon.bin"_s, QString(), u"HB"_s, u"NOPE"_s,
                    u"STARTA"_s) } });
        QVERIFY(window);
        const QString note
            = u"Entry 2 (\"Homebrew\") names the bankswitching module \"NOPE\", which the program folder does not hold."_s;
        // Messages pile up until reset, so each run clears them first and the comparison after it
        // sees that run alone.
        const auto onCard = [&](QAction *item) {
            DialogSeam::reset();
            return test::withDestinationDialog([item] { item->trigger(); }, [&](frmBurnTo &dialog) {
                dialog.cboBurnLocation->lineEdit()->setText(card);
                dialog.cmdOK->click();
            });
        };
        QVERIFY(onCard(frame.mnuBurn));
        // The missing module does not stop the burn. The check that follows needs the card this
        // burn has filled, so the order of the two matters.
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete.\n\n"_s + note });
        QVERIFY(onCard(frame.mnuCheckCard));
        QCOMPARE(DialogSeam::messages(), QStringList { u"The card matches the definition.\n\n"_s + note });
        // A card that differs: the report begins with it.
        QVERIFY(QFile::remove(card + u"GAMES/HB.BIN"_s));
        QVERIFY(onCard(frame.mnuCheckCard));
        // A difference is told in the report window instead of a message, which is why the message
        // list stays empty here.
        QCOMPARE(DialogSeam::messages(), QStringList());
        // The note comes first, then one line for the file, its fields parted by a tab. The file
        // on the card is named after the entry's ROM name HB and not after its image, Moon.bin.
        QCOMPARE(ReportText(), note + u"\r\nmissing\t"_s + card + u"GAMES/HB.BIN\r\n"_s);
    }

    // Add all of a folder whose images the definition holds already says how many.
    void addAllSaysHowManyWereHeld()
    {
        frmMain frame;
        frame.show();
        frmVXMDefinition *window = test::openWindowWith(frame, u"Untitled"_s, GameTable());
        QVERIFY(window);
        // One file stands for its folder: choosing Moon.bin adds Skyrace.bin beside it as well,
        // which makes the two games counted below.
        DialogSeam::pushFileName(m_root + u"roms/Moon.bin"_s);
        window->cmdAddAll->click();
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(window->table().GameCount(), 2);
        DialogSeam::pushFileName(m_root + u"roms/Moon.bin"_s);
        window->cmdAddAll->click();
        // Images held already are added again and merely counted: 2 games and 2 more make 4.
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Added 2 games; the definition now holds 4. 2 of them were already in the definition."_s });
        DialogSeam::reset();
        // One image named directly gives the singular wording, "1 game" and "was", and 4 games
        // become 5.
        runAddImagesCommand(*window, { m_root + u"roms/Moon.bin"_s });
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Added 1 game; the definition now holds 5. 1 of them was already in the definition."_s });
    }

    // A program folder named by the environment that is no folder is kept, and said once.
    void aNamedProgramFolderThatIsNoneIsSaidAtStart()
    {
        const QString named = m_root + u"no such folder"_s;
        qputenv("VEXMIRE_PROGRAM_FOLDER", named.toLocal8Bit());
        {
            // The variable is taken back right after the start and before the first comparison. A
            // failed comparison leaves the test at once, and the variable would then still be set
            // for whatever runs later in this process.
            const std::unique_ptr<frmMain> frame = Main(QString(), m_root);
            qunsetenv("VEXMIRE_PROGRAM_FOLDER");
            // The folder is kept with a slash added, while the message shows the name as it was
            // given.
            QCOMPARE(Module1::AppFolder, named + u'/');
            QCOMPARE(DialogSeam::messages(), QStringList { u"The program folder \"%1\" does not exist."_s.arg(named) });
        }
        // Its settings file, which cannot be written there, is not said again when the frame closes.
        QCOMPARE(DialogSeam::messages().size(), 1);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
VEXMIRE_TEST_MAIN(TestWindowAndCliEdits)
#include "tst_window_and_cli_edits.moc"
