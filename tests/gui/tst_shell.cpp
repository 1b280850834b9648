// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Main.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/frmText.h"

#include "core/definition/DefinitionFile.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

using test::menuTexts;
using test::tableOf;

// The declared count and the number of entries are independent, so that tests can make them
// disagree. An entry is six lines: name, path, an empty one, GAME, F8 and std. With a count of 0
// the first line is the three bytes "0\r\n", which callers cut off with mid(3) to put another
// first line before the entries.
QByteArray definitionBytes(int declared, int entries)
{
    QByteArray bytes = QByteArray::number(declared) + "\r\n";
    for (int k = 0; k < entries; ++k)
        bytes += "Game " + QByteArray::number(k) + "\r\n/roms/g.bin\r\n\r\nGAME\r\nF8\r\nstd\r\n";
    return bytes;
}

// The caption is that of the QMdiSubWindow around the definition window, which is its parent
// widget. The window must not be null and must be inside the workspace.
QString captionOf(frmVXMDefinition *window)
{
    return window->parentWidget()->windowTitle();
}

// The four hidden buttons run other commands (the burn opens its own modal dialog): here only
// the press is under test, so their actions are cut off and the presses counted.
struct ButtonSpies
{
    // Cuts the real commands off for the rest of the window's life, so a window given to this
    // struct can no longer save, burn, sort or add.
    explicit ButtonSpies(frmVXMDefinition *window)
    {
        for (QPushButton *button : { window->cmdSave, window->cmdBurn, window->cmdSort, window->cmdAddAll }) {
            // Disconnects every receiver of the signal, so it has to come before the spy is made:
            // the other way round the spy would be cut off too and count nothing.
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            spies.emplace_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            names.append(button->objectName());
        }
    }
    // Names of the buttons pressed so far, each once per press.
    QStringList pressed() const
    {
        // The names come in the order of the buttons, not of the presses: Burn twice and then Save
        // gives cmdSave, cmdBurn, cmdBurn.
        QStringList result;
        for (std::size_t i = 0; i < spies.size(); ++i) {
            for (int n = 0; n < spies[i]->size(); ++n)
                result.append(names.at(int(i)));
        }
        return result;
    }
    // Held by pointer because a QSignalSpy can be neither copied nor moved. The spy at an index
    // belongs to the name at the same index.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList names;
};

} // namespace

// Each test makes its own frmMain, drives it through its actions, keys or buttons, and reads the
// outcome from the windows, from the files in a temporary folder and from what DialogSeam
// recorded. File dialogs take their answers from a queue filled beforehand. Module1 and DialogSeam
// hold state shared by the whole program, which init() resets. Qt Test runs the slots in the order
// of their declaration, which the last test relies on.
class TestShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The working folder belongs to the process, not to a test. It is noted in init() and restored
    // in cleanup(), as the command line test changes it.
    QString m_workingFolder;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    QString writeDefinition(const QString &name, const QStringList &menus)
    {
        return test::writeDefinitionOf(path(name), menus);
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        // The folder of the test before is removed here, when the new one takes its place.
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        // File names are appended straight to this folder, so it has to end in a slash.
        Module1::AppFolder = m_dir->path() + u'/';
        m_workingFolder = QDir::currentPath();
        // This variable overrides the program folder given to Main(), so a value from the user's
        // own environment would lead the tests elsewhere.
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
    }

    void cleanup()
    {
        // Leaves the temporary folder before the next init() removes it. The frames need no care
        // here: those on a test's stack are gone by now.
        QDir::setCurrent(m_workingFolder);
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
    }

    // --- the frame ---

    void menus_data()
    {
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("caption");
        // "name=caption", "name=caption=keys" for an item with a shortcut, or "-" for a separator
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << u"mnuFile"_s << u"&File"_s
                              << QStringList { u"mnuNew=&New=Ctrl+N"_s, u"mnuOpen=&Open=Ctrl+O"_s,
                                     u"mnuOpenRecent=Open &recent"_s, u"mnuOpenCard=Open &card"_s, u"-"_s,
                                     u"mnuSave=&Save=Ctrl+S"_s, u"mnuSaveAs=Save &as"_s, u"-"_s,
                                     u"mnuExit=E&xit=Ctrl+Q"_s };
        QTest::newRow("Tools") << u"mnuTools"_s << u"&Tools"_s
                               << QStringList { u"mnuBurn=&Burn to folder"_s, u"mnuUpdate=&Update card"_s,
                                      u"mnuCheckCard=&Check card"_s, u"-"_s,
                                      u"mnuSort=&Sort game list by description"_s, u"-"_s,
                                      u"mnuAddAll=&Add all games from a folder"_s,
                                      u"mnuScanGames=Sca&n games in a folder"_s };
        // The separator at the end has nothing below it, as the frame in this test has no child
        // windows.
        QTest::newRow("Window") << u"mnuWindow"_s << u"&Window"_s
                                << QStringList { u"mnuCascade=&Cascade"_s, u"mnuTile=&Tile"_s, u"-"_s };
        QTest::newRow("Help") << u"mnuHelp"_s << u"&Help"_s << QStringList { u"mnuAbout=&About=F1"_s };
    }

    // Writes the real menu out in the notation of the rows and compares the whole list, so a
    // missing, added or moved item or separator fails as well as a wrong caption or key.
    void menus()
    {
        QFETCH(QString, menuName);
        QFETCH(QString, caption);
        QFETCH(QStringList, items);
        frmMain frame;
        auto *menu = frame.menuBar()->findChild<QMenu *>(menuName);
        QVERIFY(menu);
        QCOMPARE(menu->title(), caption);
        // The menus open by their Alt letter, so the menu itself must not have a shortcut besides.
        QVERIFY(menu->menuAction()->shortcut().isEmpty());
        QStringList found;
        QSet<QChar> accessKeys;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                found.append(u"-"_s);
                continue;
            }
            QString line = action->objectName() + u'=' + action->text();
            // The portable form reads "Ctrl+N" on each platform and in each language, as the rows
            // have it.
            if (!action->shortcut().isEmpty())
                line += u'=' + action->shortcut().toString(QKeySequence::PortableText);
            found.append(line);
            // Every item of the menu has an access key of its own.
            const qsizetype amp = action->text().indexOf(u'&');
            // In the Window menu an item without an access key is let through. In the other menus
            // a missing "&" fails on the next line, before the letter after it is read.
            if (menuName != u"mnuWindow"_s || amp >= 0) {
                QVERIFY2(amp >= 0, qPrintable(action->text()));
                // Letters are compared in lower case: "E&xit" gives x and "Sca&n games" gives n.
                // The set is made anew for each row, so two menus may use the same letter.
                const QChar key = action->text().at(amp + 1).toLower();
                QVERIFY2(!accessKeys.contains(key), qPrintable(action->text()));
                accessKeys.insert(key);
            }
        }
        QCOMPARE(found, items);
    }

    void menuBarHoldsTheFourMenus()
    {
        frmMain frame;
        QStringList titles;
        for (QAction *action : frame.menuBar()->actions())
            titles.append(action->text());
        QCOMPARE(titles, QStringList({ u"&File"_s, u"&Tools"_s, u"&Window"_s, u"&Help"_s }));
    }

    // The keys pressed in the window on the screen, as a user presses them.
    void shortcutsRunTheirCommands()
    {
        frmMain frame;
        frame.show();
        // Shortcuts are matched for the active window, so being shown is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(frame.activeDefinition());
        QCOMPARE(captionOf(frame.activeDefinition()), u"Untitled"_s);

        const QString file = writeDefinition(u"keys.vxn"_s, { u"A"_s });
        // The answer has to be queued before the key is pressed, since the open command asks for
        // it while the key is being handled.
        DialogSeam::pushFileName(file);
        QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(captionOf(frame.activeDefinition()), file);

        QSignalSpy saved(frame.mnuSave, &QAction::triggered);
        QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.size(), 1);

        // Ctrl+W is the workspace's own: it closes the active window.
        QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier);
        // There were two windows, the untitled one and keys.vxn, which was active. One is left,
        // and the next line shows that it is the right one.
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(captionOf(frame.activeDefinition()), u"Untitled"_s);

        // Counted from here, so that only the message of F1 matters.
        const qsizetype messages = DialogSeam::messages().size();
        QTest::keyClick(&frame, Qt::Key_F1);
        QCOMPARE(DialogSeam::messages().size(), messages + 1);
        QVERIFY(DialogSeam::messages().last().contains(u"Program folder"_s));

        // Only the key is under test: the application's exit would end later tests' loops.
        QObject::disconnect(frame.mnuExit, &QAction::triggered, nullptr, nullptr);
        // Made after the disconnection, which would have cut the spy off as well.
        QSignalSpy exited(frame.mnuExit, &QAction::triggered);
        QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(exited.size(), 1);
        frame.mdiArea()->closeAllSubWindows();
    }

    void altFOpensTheFileMenu()
    {
        frmMain frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        auto *file = frame.menuBar()->findChild<QMenu *>(u"mnuFile"_s);
        QTest::keyClick(&frame, Qt::Key_F, Qt::AltModifier);
        // The menu opens through the event loop, so the check is repeated until it shows or the
        // time is up.
        QTRY_VERIFY(file->isVisible());
        // And N there is New.
        QTest::keyClick(file, Qt::Key_N);
        QTRY_VERIFY(frame.activeDefinition());
    }

    void frameCaptionAndClientArea()
    {
        frmMain frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.windowTitle(), u"Vexmire Commander"_s);
        // A twip is 1/1440 inch, so at 96 dots per inch 15 of them make a pixel and the workspace
        // is 619 by 527 pixels. The size is that of the workspace alone, without the menu bar and
        // the window frame.
        QCOMPARE(frame.mdiArea()->size(), twipsSize(9285, 7905, &frame));
        QCOMPARE(frame.centralWidget(), frame.mdiArea());
    }

    void newNamesRunOnWhateverHappens()
    {
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        QCOMPARE(captionOf(frame.activeDefinition()), u"Untitled"_s);
        // Closing it, or opening a file, does not give a number back.
        frame.mdiArea()->activeSubWindow()->close();
        // Opening a file takes no number: the count is 1 after the first New and still 1 when the
        // next New raises it to 2.
        DialogSeam::pushFileName(writeDefinition(u"a.vxn"_s, { u"A"_s }));
        frame.mnuOpen->trigger();
        frame.mnuNew->trigger();
        QCOMPARE(captionOf(frame.activeDefinition()), u"Untitled 2"_s);
        frame.mnuNew->trigger();
        QCOMPARE(captionOf(frame.activeDefinition()), u"Untitled 3"_s);
        QCOMPARE(frame.activeDefinition()->table().GameCount(), 0);
        QCOMPARE(Module1::UntitledCount, 3);
        // The windows are a.vxn, "Untitled 2" and "Untitled 3". That the count of names is 3 too
        // is chance, as the first untitled window was closed.
        QCOMPARE(test::shownDefinitionWindows(frame).size(), 3);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void untitledCountIsNotLimited()
    {
        frmMain frame;
        // New raises the count and uses the result in the name, so 32767 has to give 32768, with
        // no wrap and no error.
        Module1::UntitledCount = 32767;
        frame.mnuNew->trigger();
        QCOMPARE(frame.activeDefinition()->DefinitionName(), u"Untitled 32768"_s);
    }

    void openReadsIntoANewWindowEachTime()
    {
        const QString file = writeDefinition(u"two.vxn"_s, { u"First"_s, u"Second"_s });
        frmMain frame;
        frame.show();
        // The blanks around the name must be removed before the file is opened, and must not show
        // in the definition's name or caption.
        DialogSeam::pushFileName(u"  "_s + file + u" "_s);
        frame.mnuOpen->trigger();
        QCOMPARE(DialogSeam::fileRequests().size(), 1);
        QCOMPARE(DialogSeam::fileRequests().first().kind, DialogSeam::FileDialogKind::Open);
        QCOMPARE(DialogSeam::fileRequests().first().filter, u"Vexmire definition (*.vxn)|*.vxn"_s);
        frmVXMDefinition *first = frame.activeDefinition();
        QVERIFY(first);
        QCOMPARE(first->DefinitionName(), file);
        QCOMPARE(captionOf(first), file);
        QCOMPARE(menuTexts(first->table()), QStringList({ u"First"_s, u"Second"_s }));

        // The same file again: a second window, independent of the first.
        DialogSeam::pushFileName(file);
        frame.mnuOpen->trigger();
        frmVXMDefinition *second = frame.activeDefinition();
        QVERIFY(second && second != first);
        // A change in the second window must not reach the first, so each has to hold a table of
        // its own even though both read the same file.
        second->lstGameList->setCurrentRow(0);
        second->cmdDelete->click();
        QCOMPARE(menuTexts(second->table()), QStringList({ u"Second"_s }));
        QCOMPARE(menuTexts(first->table()), QStringList({ u"First"_s, u"Second"_s }));
        // Opening a file leaves the numbering of new windows alone.
        QCOMPARE(Module1::UntitledCount, 0);
    }

    void cancelledOpenDoesNothing()
    {
        // One file is opened first, so that the test can see that a cancelled dialog leaves both
        // the window and the remembered name as they were.
        const QString file = writeDefinition(u"earlier.vxn"_s, { u"A"_s });
        frmMain frame;
        frame.show();
        DialogSeam::pushFileName(file);
        frame.mnuOpen->trigger();
        QCOMPARE(test::shownDefinitionWindows(frame).size(), 1);

        frame.mnuOpen->trigger(); // no answer queued: the dialog is cancelled
        // A name of blanks alone is empty once trimmed, and has to end like a cancelled dialog,
        // without a message.
        DialogSeam::pushFileName(u"   "_s);
        frame.mnuOpen->trigger();
        // A cancelled dialog is recorded like an answered one: one opened the file, one had no
        // answer and one got blanks.
        QCOMPARE(DialogSeam::fileRequests().size(), 3);
        QCOMPARE(test::shownDefinitionWindows(frame).size(), 1);
        QVERIFY(DialogSeam::messages().isEmpty());
        // The last name really opened stays, and neither of the two cancelled dialogs may clear
        // it.
        QCOMPARE(Module1::NextFileName, file);
    }

    void openFailureGivesMessageAndNoWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The reason is the part of the message after the file name. A missing folder reads like a
        // missing file, while a folder in place of a file has a text of its own.
        QTest::newRow("missing file") << u"missing.vxn"_s << u"No such file or directory"_s;
        QTest::newRow("missing folder") << u"gone/x.vxn"_s << u"No such file or directory"_s;
        QTest::newRow("a folder") << u"folder.vxn"_s << u"It is a folder"_s;
    }

    void openFailureGivesMessageAndNoWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Made in each row but needed by the last alone, where the name to open is this folder.
        QDir(m_dir->path()).mkdir(u"folder.vxn"_s);
        const QString file = path(name);
        frmMain frame;
        frame.show();
        DialogSeam::pushFileName(file);
        frame.mnuOpen->trigger();
        // Compares the whole list, so a second message about the same failure would fail too.
        QCOMPARE(DialogSeam::messages(), QStringList(u"Could not read \"%1\": %2."_s.arg(file, reason)));
        QVERIFY(frame.mdiArea()->subWindowList().isEmpty());
        QVERIFY(frame.isVisible());
    }

    void badInputNeverCrashes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<QStringList>("expectedNotes"); // %1 is the file

        QByteArray binary(64 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes on each run. The expected counts and line numbers of
        // both binary rows depend on it and on the size of the array, so changing either means
        // working them out again.
        QRandomGenerator random(20240607);
        for (char &byte : binary)
            byte = char(random.bounded(256));
        // The "%1" stays in these texts until the test puts the file's path in, as the path is not
        // known when the rows are made.
        const QString ended = u"The definition \"%1\" ended early: it declared "_s;
        const QString notWhole = u"The definition \"%1\" was not read whole: "_s;

        QTest::newRow("empty file") << QByteArray() << 0 << QStringList();
        // The seeded bytes' first line is no count; after a count of 40 their line breaks
        // make 38 whole entries and the start of one more.
        QTest::newRow("binary") << binary << 0
                                << QStringList(notWhole + u"line 2 holds text past the 0 games read."_s);
        QTest::newRow("binary after a count")
            << QByteArray("40\r\n") + binary << 39
            << QStringList(ended
                   + u"40 games but held 38 whole games and the start of one more, kept with its missing "
                     "fields empty."_s);
        // Four games are declared, two are whole and the third has two of its six lines. The
        // started one is kept, which makes 3.
        QTest::newRow("truncated in an entry")
            << definitionBytes(4, 2) + "Third\r\n/roms/3.bin\r\n"
            << 3
            << QStringList(ended
                   + u"4 games but held 2 whole games and the start of one more, kept with its missing "
                     "fields empty."_s);
        // The count counts even without a line end after it. Nothing follows, so there are 0 whole
        // games.
        QTest::newRow("count line only")
            << QByteArray("2") << 0 << QStringList(ended + u"2 games but held 0 whole games."_s);
        // The limit is 5000 entries: of 5003 the first 5000 are kept and the message names the 3
        // left out. Here the declared count is true, so nothing is said about an early end.
        QTest::newRow("over 5000 entries")
            << definitionBytes(5003, 5003) << 5000
            << QStringList(
                   u"The definition \"%1\" holds 5003 games; only the first 5000 were read, 3 were left out."_s);
        // A count too large for an integer must neither overflow nor reserve memory for itself.
        // The message gives it rounded, as 1e+26, and the one entry there is gets read.
        QTest::newRow("absurd count")
            << QByteArray("99999999999999999999999999\r\n") + definitionBytes(0, 1).mid(3) << 1
            << QStringList(ended + u"1e+26 games but held 1 whole game."_s);
        // 1e999 is beyond the largest double, about 1.8e308, so there is no number to print and
        // the message says so in words. The entries are read to the end of the file all the same.
        QTest::newRow("count beyond any number")
            << QByteArray("1e999\r\n") + definitionBytes(0, 2).mid(3) << 2
            << QStringList(ended + u"an uncountable number of games but held 2 whole games."_s);
        QTest::newRow("negative count") << definitionBytes(
            -3, 2) << 0 << QStringList(notWhole + u"line 2 holds text past the 0 games read."_s);
        // A first line that is no number at all has its own message, apart from that of a count
        // which is merely too low.
        QTest::newRow("no number")
            << QByteArray("many\r\n") + definitionBytes(0, 2).mid(3) << 0
            << QStringList(
                   notWhole + u"its first line holds no count of games, so none of its text was read."_s);
    }

    void badInputNeverCrashes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expectedCount);
        QFETCH(QStringList, expectedNotes);
        const QString file = path(u"bad.vxn"_s);
        test::writeFile(file, bytes);
        QStringList notes;
        // Puts the path where the rows have "%1". A row without notes leaves the list empty, and
        // then no message at all may appear.
        for (const QString &note : expectedNotes)
            notes.append(note.arg(file));

        frmMain frame;
        frame.show();
        DialogSeam::pushFileName(file);
        frame.mnuOpen->trigger();
        frmVXMDefinition *window = frame.activeDefinition();
        // Damaged content still opens a window with whatever could be read, unlike a file that
        // cannot be read at all, which gives a message and no window.
        QVERIFY(window);
        const int count = window->table().GameCount();
        QCOMPARE(count, expectedCount);
        // The list on the screen has to hold as many rows as the table has games.
        QCOMPARE(window->lstGameList->count(), count);
        // The reader's notes, each shown once.
        QCOMPARE(DialogSeam::messages(), notes);

        // What was read can be worked on and saved again.
        window->cmdSort->click();
        window->cmdSave->click();
        // The messages must be the same as before, so neither sorting nor saving the rest may
        // complain or repeat the notes of the reading.
        QVERIFY2(DialogSeam::messages() == notes, qPrintable(DialogSeam::messages().join(u'\n')));
        // Read back from the disk: the save went over the damaged file, and the new one must hold
        // the games kept. After 5003 entries that is 5000.
        QCOMPARE(readDefinitionFile(file)->table.GameCount(), count);
    }

    // --- routing to the active child ---

    void routedItemsPressTheActiveChildsButton_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("button");
        // The left name is the menu action in the frame, the right one the button in the
        // definition window that it has to press.
        QTest::newRow("Save") << u"mnuSave"_s << u"cmdSave"_s;
        QTest::newRow("Burn to folder") << u"mnuBurn"_s << u"cmdBurn"_s;
        QTest::newRow("Sort game list by description") << u"mnuSort"_s << u"cmdSort"_s;
        QTest::newRow("Add all games from a folder") << u"mnuAddAll"_s << u"cmdAddAll"_s;
    }

    void routedItemsPressTheActiveChildsButton()
    {
        QFETCH(QString, item);
        QFETCH(QString, button);
        frmMain frame;
        frame.show();
        auto *action = frame.findChild<QAction *>(item);
        QVERIFY(action);

        action->trigger(); // no child window: nothing to press
        // The real buttons are still connected here, so a command that ran without a window could
        // show itself by asking for a file name.
        QVERIFY(DialogSeam::fileRequests().isEmpty());

        frame.mnuNew->trigger();
        frmVXMDefinition *first = frame.activeDefinition();
        frame.mnuNew->trigger();
        frmVXMDefinition *second = frame.activeDefinition();
        // Both windows get spies, so that a press which goes to the wrong window is seen and not
        // just missed.
        const ButtonSpies firstSpies(first);
        const ButtonSpies secondSpies(second);

        action->trigger();
        // The list holds one name, so this checks the right button, a single press and no other
        // button at once.
        QCOMPARE(secondSpies.pressed(), QStringList(button));
        QCOMPARE(firstSpies.pressed(), QStringList());

        // The workspace activates sub windows, not the widgets inside them, hence the step to the
        // parent.
        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
        action->trigger();
        QCOMPARE(firstSpies.pressed(), QStringList(button));
        // The counts add up over the test: this is still the one press from before, so the second
        // window got nothing new.
        QCOMPARE(secondSpies.pressed(), QStringList(button));

        // The report window has none of the four buttons: nothing happens.
        auto *report = new frmText;
        // From here on the workspace owns the sub window and this in turn the report, so nothing
        // is deleted by hand.
        QMdiSubWindow *reportSub = frame.mdiArea()->addSubWindow(report);
        reportSub->show();
        frame.mdiArea()->setActiveSubWindow(reportSub);
        // Without this check a report that failed to become active would let the lines below test
        // the wrong window.
        QCOMPARE(frame.mdiArea()->activeSubWindow(), reportSub);
        action->trigger();
        QCOMPARE(firstSpies.pressed(), QStringList(button));
        QCOMPARE(secondSpies.pressed(), QStringList(button));
        QVERIFY(DialogSeam::fileRequests().isEmpty());
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void routedItemsAreGreyedWhileNoDefinitionIsActive()
    {
        frmMain frame;
        frame.show();
        // Gathers the enabled commands by name. Separators, entries that open a submenu and
        // actions without the "mnu" prefix are left out, and the names are sorted so that the
        // order in which they are found does not matter.
        const auto enabled = [&frame] {
            QStringList names;
            for (QAction *action : frame.findChildren<QAction *>()) {
                if (!action->isSeparator() && !action->menu() && action->isEnabled()
                    && action->objectName().startsWith(u"mnu"_s))
                    names.append(action->objectName());
            }
            names.sort();
            return names;
        };
        // Written in sorted order, as it is compared entry by entry with the sorted result.
        const QStringList always { u"mnuAbout"_s, u"mnuCascade"_s, u"mnuExit"_s, u"mnuNew"_s, u"mnuOpen"_s,
            u"mnuOpenCard"_s, u"mnuScanGames"_s, u"mnuTile"_s };
        // The eight commands from above and seven that need a definition: Add all, Burn, Check
        // card, Save, Save as, Sort and Update.
        const QStringList withDefinition { u"mnuAbout"_s, u"mnuAddAll"_s, u"mnuBurn"_s, u"mnuCascade"_s,
            u"mnuCheckCard"_s, u"mnuExit"_s, u"mnuNew"_s, u"mnuOpen"_s, u"mnuOpenCard"_s, u"mnuSave"_s,
            u"mnuSaveAs"_s, u"mnuScanGames"_s, u"mnuSort"_s, u"mnuTile"_s, u"mnuUpdate"_s };
        QCOMPARE(enabled(), always);

        frame.mnuNew->trigger();
        QCOMPARE(enabled(), withDefinition);
        QMdiSubWindow *definitionSub = frame.mdiArea()->activeSubWindow();

        auto *report = new frmText;
        QMdiSubWindow *reportSub = frame.mdiArea()->addSubWindow(report);
        reportSub->show();
        frame.mdiArea()->setActiveSubWindow(reportSub);
        // A report window is active but is no definition, so the seven have to be grey again
        // although a definition is still open.
        QCOMPARE(enabled(), always);

        frame.mdiArea()->setActiveSubWindow(definitionSub);
        QCOMPARE(enabled(), withDefinition);
        definitionSub->close();
        reportSub->close();
        // A closed sub window is deleted later, by an event. Sending these events at once removes
        // both windows before the last check, which has to hold for an empty workspace.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(enabled(), always);
    }

    void sortAndSaveActOnTheActiveChildOnly()
    {
        const QString fileA = writeDefinition(u"a.vxn"_s, { u"b"_s, u"a"_s });
        const QString fileB = writeDefinition(u"b.vxn"_s, { u"y"_s, u"x"_s });
        // Kept from before any command, to prove at the end that the file of the other window was
        // not touched.
        const QByteArray bytesB = test::readFile(fileB);
        frmMain frame;
        frame.show();
        frmVXMDefinition *a = frame.openDefinitionWindow(fileA);
        frmVXMDefinition *b = frame.openDefinitionWindow(fileB);
        QVERIFY(a && b);
        // The window opened last is the active one, so the first has to be activated for the menu
        // to reach it.
        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(a->parentWidget()));

        frame.mnuSort->trigger();
        QCOMPARE(menuTexts(a->table()), QStringList({ u"a"_s, u"b"_s }));
        QCOMPARE(menuTexts(b->table()), QStringList({ u"y"_s, u"x"_s }));
        b->cmdSort->click(); // changed, but never saved: the menu's Save goes to a only

        frame.mnuSave->trigger();
        QCOMPARE(menuTexts(readDefinitionFile(fileA)->table), QStringList({ u"a"_s, u"b"_s }));
        QCOMPARE(test::readFile(fileB), bytesB);
        // The window already has a file, so Save must write there without asking for a name.
        QVERIFY(DialogSeam::fileRequests().isEmpty());
    }

    void saveAsAlwaysAsks()
    {
        const QString fileA = writeDefinition(u"a.vxn"_s, { u"A"_s });
        const QByteArray bytesA = test::readFile(fileA);
        frmMain frame;
        frame.show();
        frame.mnuSaveAs->trigger(); // no child: nothing, not even a dialog
        QVERIFY(DialogSeam::fileRequests().isEmpty());

        frmVXMDefinition *window = frame.openDefinitionWindow(fileA);
        QVERIFY(window);
        frame.mnuSaveAs->trigger(); // cancelled
        // The request is recorded although nothing was queued to answer it, so the cancelled
        // dialog counts as the first.
        QCOMPARE(DialogSeam::fileRequests().size(), 1);
        QCOMPARE(DialogSeam::fileRequests().first().kind, DialogSeam::FileDialogKind::Save);
        QCOMPARE(DialogSeam::fileRequests().first().filter, u"Vexmire definition (*.vxn)|*.vxn"_s);
        // The name may change only when a file was chosen: a cancelled dialog leaves the window
        // tied to its old file.
        QCOMPARE(window->DefinitionName(), fileA);

        const QString fileB = path(u"b.vxn"_s);
        DialogSeam::pushFileName(fileB);
        frame.mnuSaveAs->trigger();
        // Nothing was edited in between, so the copy must match the first file byte for byte.
        QCOMPARE(test::readFile(fileB), bytesA);
        QCOMPARE(window->DefinitionName(), fileB);
        // Then as Save: the next Save goes to the new file without asking.
        window->lstGameList->setCurrentRow(0);
        window->cmdDelete->click();
        frame.mnuSave->trigger();
        // Still the two requests of Save as: the Save just now asked for nothing.
        QCOMPARE(DialogSeam::fileRequests().size(), 2);
        // The only entry was deleted, so what remains is the count line, and the first file keeps
        // its game.
        QCOMPARE(test::readFile(fileB), QByteArray("0\r\n"));
        QCOMPARE(test::readFile(fileA), bytesA);

        // The report window has nothing to save.
        auto *report = new frmText;
        QMdiSubWindow *reportSub = frame.mdiArea()->addSubWindow(report);
        reportSub->show();
        frame.mdiArea()->setActiveSubWindow(reportSub);
        frame.mnuSaveAs->trigger();
        QCOMPARE(DialogSeam::fileRequests().size(), 2);
    }

    void aboutNamesProgramVersionAndFolder()
    {
        frmMain frame;
        frame.mnuAbout->trigger();
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QString text = DialogSeam::messages().first();
        QVERIFY2(text.contains(u"Vexmire Commander"_s), qPrintable(text));
        // The version is a string literal defined for the build, so the text is compared with what
        // the program was really built as.
        QVERIFY2(text.contains(QStringLiteral(VEXMIRE_VERSION)), qPrintable(text));
        QVERIFY2(text.contains(Module1::AppFolder), qPrintable(text));
    }

    // --- settings.dat ---

    void settingsReadAtLoad_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // An empty file name means that no file is written at all, unlike the next row, where the
        // file exists but is empty. Both give an empty destination.
        QTest::newRow("no file") << QString() << QByteArray() << QString();
        QTest::newRow("empty file") << u"settings.dat"_s << QByteArray() << QString();
        QTest::newRow("CR LF alone") << u"settings.dat"_s << QByteArray("\r\n") << QString();
        QTest::newRow("one line") << u"settings.dat"_s << QByteArray("/media/ann/CARD/\r\n")
                                  << u"/media/ann/CARD/"_s;
        QTest::newRow("first of several lines")
            << u"settings.dat"_s << QByteArray("/mnt/a/\r\n/mnt/b/\r\n") << u"/mnt/a/"_s;
        // A carriage return alone ends the line too, so the second folder must not become part of
        // the first.
        QTest::newRow("lone CR") << u"settings.dat"_s << QByteArray("/mnt/a/\r/mnt/b/") << u"/mnt/a/"_s;
        QTest::newRow("no line end") << u"settings.dat"_s << QByteArray("/mnt/c/") << u"/mnt/c/"_s;
        // The byte E9 is é in Windows-1252. Alone before a slash it is not valid UTF-8, so the
        // reader has to fall back to the code page.
        QTest::newRow("Windows-1252")
            << u"settings.dat"_s << QByteArray("/media/Ren\xe9/\r\n") << u"/media/Ren\u00e9/"_s;
        // The name has to be found whatever its letter case, also on a file system that tells the
        // cases apart.
        QTest::newRow("name in other letter case")
            << u"SETTINGS.DAT"_s << QByteArray("/mnt/d/\r\n") << u"/mnt/d/"_s;
    }

    void settingsReadAtLoad()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        if (!fileName.isEmpty())
            test::writeFile(path(fileName), content);
        // Filled in beforehand, so that an empty result shows that the frame cleared the value and
        // did not just leave it alone.
        Module1::BurnLocation = u"left over"_s;
        // The settings are read in the constructor: the frame is neither shown nor run here.
        frmMain frame;
        QCOMPARE(Module1::BurnLocation, expected);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void settingsWrittenWhenTheFrameCloses_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<QString>("burnLocation");
        QTest::addColumn<QByteArray>("after");
        // Even an empty destination is written, as an empty line, so the file exists after the
        // first closing.
        QTest::newRow("no file, no destination") << QByteArray() << QString() << QByteArray("\r\n");
        QTest::newRow("destination of a burn")
            << QByteArray() << u"/media/ann/CARD/"_s << QByteArray("/media/ann/CARD/\r\n");
        QTest::newRow("several lines become one")
            << QByteArray("/mnt/a/\r\n/mnt/b/\r\n") << u"/mnt/a/"_s << QByteArray("/mnt/a/\r\n");
        // The two characters have no place in Windows-1252, so the line is written in UTF-8, three
        // bytes for each: E6 97 A5 and E6 9C AC.
        QTest::newRow("beyond the code page") << QByteArray() << u"/media/\u65e5\u672c/"_s
                                              << QByteArray("/media/\xe6\x97\xa5\xe6\x9c\xac/\r\n");
    }

    void settingsWrittenWhenTheFrameCloses()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, burnLocation);
        QFETCH(QByteArray, after);
        const QString settings = path(u"settings.dat"_s);
        if (!before.isEmpty())
            test::writeFile(settings, before);
        auto *frame = new frmMain;
        // The frame deletes itself after closing, so it is made with new and must not be used once
        // close() has returned.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        frame->mnuNew->trigger();
        // Set after the frame was made, because its constructor replaces the value with what the
        // file holds.
        Module1::BurnLocation = burnLocation; // as a burn would leave it
        QVERIFY(frame->close());
        // The file is complete when close() returns, without any further events being handled.
        QCOMPARE(test::readFile(settings), after);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void unwritableSettingsStillClose()
    {
        // The folder does not exist, so the settings cannot be written there.
        Module1::AppFolder = path(u"no such folder"_s) + u'/';
        auto *frame = new frmMain;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        frame->mnuNew->trigger();
        // The failed write is reported but must not hold the frame open, or the user could never
        // leave the program.
        QVERIFY(frame->close());
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QString settings = Module1::AppFolder + u"settings.dat"_s;
        // Only the beginning is compared, as the reason after it comes from the system.
        QVERIFY2(DialogSeam::messages().first().startsWith(u"Could not write \""_s + settings + u"\": "_s),
            qPrintable(DialogSeam::messages().first()));
    }

    // --- start-up ---

    void commandLine_data()
    {
        QTest::addColumn<QString>("argumentText");
        QTest::addColumn<QString>("expectedName"); // empty: no window; relative: within the working folder
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("expectMessage");
        // An "@" stands for the temporary folder, which is unknown when the rows are made. A name
        // like "Untitled 7" without a file of that name opens an empty window so called, but an
        // existing Untitled.vxn is read as a file. The number is that of the games in the window.
        QTest::newRow("empty") << QString() << QString() << 0 << false;
        QTest::newRow("absolute path") << u"@/defs/one.vxn"_s << u"@/defs/one.vxn"_s << 1 << false;
        QTest::newRow("relative path") << u"defs/one.vxn"_s << u"@/defs/one.vxn"_s << 1 << false;
        QTest::newRow("spaces in the name") << u"my games.vxn"_s << u"@/my games.vxn"_s << 2 << false;
        QTest::newRow("untitled name") << u"Untitled 7"_s << u"Untitled 7"_s << 0 << false;
        QTest::newRow("existing file named Untitled")
            << u"Untitled.vxn"_s << u"@/Untitled.vxn"_s << 3 << false;
        QTest::newRow("missing file") << u"missing.vxn"_s << QString() << 0 << true;
    }

    void commandLine()
    {
        QFETCH(QString, argumentText);
        QFETCH(QString, expectedName);
        QFETCH(int, expectedCount);
        QFETCH(bool, expectMessage);
        const QString root = m_dir->path();
        QDir(root).mkdir(u"defs"_s);
        writeDefinition(u"defs/one.vxn"_s, { u"One"_s });
        writeDefinition(u"my games.vxn"_s, { u"One"_s, u"Two"_s });
        writeDefinition(u"Untitled.vxn"_s, { u"One"_s, u"Two"_s, u"Three"_s });
        // A relative argument is resolved against the folder passed to or current for the start,
        // so both are set to the same one here.
        QDir::setCurrent(root);
        argumentText.replace(u"@"_s, root);
        expectedName.replace(u"@"_s, root);
        // Any value but 0 would do: Main() has to start the numbering afresh.
        Module1::UntitledCount = 5;

        const std::unique_ptr<frmMain> frame = Main(argumentText, root);
        QVERIFY(frame->isVisible());
        QCOMPARE(Module1::UntitledCount, 0);
        const QList<frmVXMDefinition *> windows = test::shownDefinitionWindows(*frame);
        if (expectedName.isEmpty()) {
            QVERIFY(windows.isEmpty());
        } else {
            // The argument opens one window, and it must be known by the full path even where a
            // relative one was given.
            QCOMPARE(windows.size(), 1);
            QCOMPARE(windows.first()->DefinitionName(), expectedName);
            QCOMPARE(captionOf(windows.first()), expectedName);
            QCOMPARE(windows.first()->table().GameCount(), expectedCount);
        }
        if (expectMessage)
            QCOMPARE(DialogSeam::messages(),
                QStringList(
                    u"Could not read \"%1/%2\": No such file or directory."_s.arg(root, argumentText)));
        else
            QVERIFY(DialogSeam::messages().isEmpty());
        // The untitled name of the command line does not count as a New.
        frame->mnuNew->trigger();
        // The name is "Untitled" even in the row where "Untitled 7" is open, so the number in the
        // argument had no influence on the count.
        QCOMPARE(frame->activeDefinition()->DefinitionName(), u"Untitled"_s);
    }

    void mainTakesTheProgramFolder()
    {
        const QString programFolder = path(u"program"_s);
        QDir(m_dir->path()).mkdir(u"program"_s);
        test::writeFile(programFolder + u"/settings.dat"_s, "/media/ann/CARD/\r\n");
        // The executable's folder counts only when it holds a master list or a "banking" folder.
        test::writeFile(programFolder + u"/vxmmasterlist.txt"_s, "");
        // Emptied, so that the folder checked below can only have come from Main().
        Module1::AppFolder.clear();
        {
            const std::unique_ptr<frmMain> frame = Main(QString(), programFolder);
            // The folder was passed without a slash at its end, and Main() has to add it, as file
            // names are appended directly.
            QCOMPARE(Module1::AppFolder, programFolder + u'/');
            QCOMPARE(Module1::BurnLocation, u"/media/ann/CARD/"_s);
        }
        // The environment names another folder.
        const QString other = path(u"other"_s);
        QDir(m_dir->path()).mkdir(u"other"_s);
        // The new folder is empty, without a master list or a "banking" folder: one named by the
        // environment is taken all the same. cleanup() removes the variable even if a check fails.
        qputenv("VEXMIRE_PROGRAM_FOLDER", other.toLocal8Bit());
        const std::unique_ptr<frmMain> frame = Main(QString(), programFolder);
        QCOMPARE(Module1::AppFolder, other + u'/');
        // The folder has no settings file, so the destination read by the first frame must not
        // live on.
        QCOMPARE(Module1::BurnLocation, QString());
    }

    void mainShowsTheProgramIconAndNamesTheDesktopFile()
    {
        const QString programFolder = path(u"program"_s);
        test::writeFile(programFolder + u"/vxmmasterlist.txt"_s, "");
        const std::unique_ptr<frmMain> frame = Main(QString(), programFolder);
        // The desktop uses this name to match the windows with the program's desktop entry.
        QCOMPARE(QGuiApplication::desktopFileName(), u"org.vexmire.commander"_s);
        // Here no icon theme has the program's icon: the built-in one stands in.
        QVERIFY(!frame->windowIcon().isNull());
        // An icon can be set and still have no picture to give, for instance when its resource
        // cannot be loaded, so a pixmap is asked for as well.
        QVERIFY(!frame->windowIcon().pixmap(32).isNull());
        frame->mnuNew->trigger();
        frmVXMDefinition *window = frame->activeDefinition();
        QVERIFY(window);
        QVERIFY(!window->windowIcon().pixmap(32).isNull());
        // The sub window shows an icon of its own in its title bar, so it is checked apart from
        // the definition window inside it.
        QVERIFY(!window->parentWidget()->windowIcon().pixmap(16).isNull());
    }

    // --- long commands ---

    void longCommandKeepsWaitCursorAndCancels()
    {
        // No override cursor gives a null pointer. Checked first, so that a cursor left by an
        // earlier test is not taken for this command's.
        QVERIFY(!QApplication::overrideCursor());
        {
            // A command may have no parent window. The block ends its life, and the destructor has
            // to take the wait cursor away again.
            LongCommand command(nullptr, u"Scanning"_s);
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            const ProgressCallback progress = command.callback();
            // True tells the worker to go on and false to stop. The worker learns of a
            // cancellation only from its next report.
            QVERIFY(progress({ u"Reading"_s, 1, 10 }));
            QVERIFY(!command.wasCancelled());
            DialogSeam::cancelLongCommands(true);
            QVERIFY(!progress({ u"Reading"_s, 2, 10 }));
            QVERIFY(command.wasCancelled());
            // Once cancelled, it stays so.
            DialogSeam::cancelLongCommands(false);
            QVERIFY(!progress({ u"Reading"_s, 3, 10 }));
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void longCommandShowsProgressAfterHalfASecond()
    {
        DialogSeam::setScripted(false);
        // Restores scripting for the later tests even if a check below ends this one early.
        const auto scriptedAgain = qScopeGuard([] { DialogSeam::setScripted(true); });
        frmMain frame;
        frame.show();
        const auto progressDialogs = [] {
            QList<QProgressDialog *> dialogs;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
                    dialogs.append(dialog);
            }
            return dialogs;
        };
        {
            // The command reads this variable as the milliseconds since its start, so the test can
            // stand just before and on the limit without waiting.
            qint64 now = 0;
            LongCommand command(&frame, u"Burning"_s, [&now] { return now; });
            const ProgressCallback progress = command.callback();
            QVERIFY(progress({ u"Copying"_s, 1, 20 }));
            // The limit itself counts: at 499 there is no dialog yet, and at 500 the next report
            // opens it.
            now = 499;
            QVERIFY(progress({ u"Copying"_s, 6, 20 }));
            QVERIFY(progressDialogs().isEmpty());
            now = 500;
            QVERIFY(progress({ u"Copying"_s, 7, 20 }));
            const QList<QProgressDialog *> dialogs = progressDialogs();
            QCOMPARE(dialogs.size(), 1);
            // Seven done: the eighth is the one worked on.
            QCOMPARE(dialogs.first()->labelText(), u"Copying (8 of 20)"_s);
            // Application modal, so that no other window of the program takes input while the work
            // runs.
            QCOMPARE(dialogs.first()->windowModality(), Qt::ApplicationModal);
            // Cancelling only marks the dialog. The next report then returns false, and the
            // command remembers it.
            dialogs.first()->cancel();
            QVERIFY(!progress({ u"Copying"_s, 8, 20 }));
            QVERIFY(command.wasCancelled());
        }
        // The command is gone with the block, and must have taken its dialog and its cursor along.
        QVERIFY(progressDialogs().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Last: the application's exit leaves a quit flag that would end any later local event loop.
    void exitEndsAtOnceAndWritesNothing()
    {
        const QString settings = path(u"settings.dat"_s);
        test::writeFile(settings, "/mnt/old/\r\n");
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        // A normal closing would write this value, so the old one in the file shows at the end
        // that no settings were saved.
        Module1::BurnLocation = u"/mnt/new/"_s;

        QEventLoop loop;
        // Fires only once the loop below is running, as an exit asked for earlier would not end
        // it.
        QTimer::singleShot(0, frame.mnuExit, &QAction::trigger);
        // Ends the wait after ten seconds if the exit does nothing. The code 99 then tells this
        // apart from the real exit, which gives 0.
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QCOMPARE(test::readFile(settings), QByteArray("/mnt/old/\r\n"));
        // No closing step ran: the frame and its window are as they were.
        QVERIFY(frame.isVisible());
        QCOMPARE(test::shownDefinitionWindows(frame).size(), 1);
    }
};

// The moc output is included after the class, since a class with Q_OBJECT in a source file needs
// it there.
VEXMIRE_TEST_MAIN(TestShell)
#include "tst_shell.moc"
