// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved changes: what marks a definition window modified, and the question before a
// modified window, the frame or the program closes.

#include "gui/app/WindowMenu.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"

#include "core/definition/DefinitionFile.h"

#include "support/ModalDialog.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

using Choice = DialogSeam::SaveChoice;

// Compared with the dialog's text as a whole, so a change of wording there has to be made here
// too. The name is the window's DefinitionName(): the path for an opened file, or "Untitled",
// which gives: Save the changes to "Untitled"?
QString questionFor(const QString &name)
{
    return u"Save the changes to \"%1\"?"_s.arg(name);
}

// Rows count from 0. ClearAndSelect makes the row both the current and the only selected one, so a
// button finds the same row whichever of the two it goes by.
void select(frmVXMDefinition &window, int row)
{
    window.lstGameList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// The Window menu's entry for the active window, as the menu shows it when opened.
QString activeWindowMenuText(frmMain &frame)
{
    // The menu is never popped up here, so refresh() has to be called by hand before its entries
    // are read. If no entry is checked the result is an empty string, which makes the caller's
    // comparison with a file name fail.
    WindowMenu &menu = *frame.mnuWindow;
    menu.refresh();
    const QList<QAction *> actions = menu.actions();
    for (QAction *action : actions) {
        if (action->isCheckable() && action->isChecked())
            return action->text();
    }
    return QString();
}

// Plays a drag from outside: enter, then drop, both at the centre of the widget and delivered
// before sendEvent() returns. The drop is sent whether or not the enter was accepted, so the
// caller has to check the game count to know that the file was taken.
void dropFile(QWidget *target, const QString &path)
{
    // Lives on the stack and is only pointed to by both events, so it has to stay in scope until
    // the drop has been handled.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint place = target->rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(place), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The dropped files are taken once the drop has ended.
    QCoreApplication::processEvents();
}

bool isOpen(QPointer<frmVXMDefinition> window)
{
    // A closed window may still be waiting for its deleteLater(). Delivering those deletions now
    // turns the QPointer null, so pointers to a closed window must not be used after this call
    // without a check. isHidden() asks about the subwindow's own state: a hidden frame alone does
    // not make its windows count as closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window && window->parentWidget() && !window->parentWidget()->isHidden();
}

} // namespace

// The cases act as the user does, by clicking the window's own buttons. Answers for the save
// question and the file dialogs are queued in DialogSeam before the click or close that needs
// them, in the order they will be asked for; afterwards the questions and messages it recorded are
// compared. init() gives each case a new folder and frame, so nothing carries over but the static
// state it resets or sets again.
class TestUnsavedChanges : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder, so it is destroyed before it even without cleanup(), which keeps
    // the same order by hand.
    std::unique_ptr<frmMain> m_frame;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Good only once init() has set AppFolder. The name is joined on directly, so AppFolder has to
    // end in a slash.
    QString settingsFile() const { return Module1::AppFolder + u"settings.dat"_s; }

    frmVXMDefinition *openFile(const QString &name, const QStringList &menus)
    {
        // The definition is written to disk first, so the window has a file behind it and starts
        // unmodified; a later Save then has a name and need not ask for one.
        return m_frame->openDefinitionWindow(test::writeDefinitionOf(path(name), menus));
    }

    // A window whose games are out of order, sorted: modified.
    QPointer<frmVXMDefinition> openModified(const QString &name, const QStringList &unsorted)
    {
        // A null window is passed on as a null QPointer for the caller's QVERIFY to catch. The
        // QPointer also lets the caller see a later close, since it turns null when the window is
        // deleted.
        frmVXMDefinition *window = openFile(name, unsorted);
        if (window)
            window->cmdSort->click();
        return window;
    }

    // Each change the table can have, made to the window as the user makes it.
    void change(const QString &kind, frmVXMDefinition &window)
    {
        // Counts on the three games C, A, B: the kinds that add a game check for 4. A failed check
        // in here returns from this helper only; the test is marked as failed, but its caller
        // carries on.
        if (kind == u"Add") {
            QVERIFY(test::withModalDialog<frmEdit>([&] { window.cmdAdd->click(); },
                [](frmEdit &editor) {
                    editor.txtMenuEntry->setText(u"Added"_s);
                    editor.txtROMFileName->setText(u"/roms/added.bin"_s);
                    editor.txtROMName->setText(u"ADDED"_s);
                    // F8 and std match the files init() puts under banking/ and startup/, so the
                    // editor is given names that exist in the program folder.
                    editor.cboBankswitching->setEditText(u"F8"_s);
                    editor.cboStartup->setEditText(u"std"_s);
                    editor.cmdOK->click();
                },
                [](frmEdit &editor) { editor.cmdCancel->click(); }));
            QCOMPARE(window.table().GameCount(), 4);
        } else if (kind == u"Edit's OK") {
            select(window, 1);
            // No field is touched before OK: confirming the editor is enough to mark the window,
            // even with the same values. The check below makes sure that OK went through without a
            // message.
            QVERIFY(test::withModalDialog<frmEdit>([&] { window.cmdEdit->click(); },
                [](frmEdit &editor) { editor.cmdOK->click(); },
                [](frmEdit &editor) { editor.cmdCancel->click(); }));
            QVERIFY(DialogSeam::messages().isEmpty());
        } else if (kind == u"Delete") {
            select(window, 0);
            window.cmdDelete->click();
        } else if (kind == u"Up") {
            // Row 1 is the middle one of three, so it has room to move both ways: C, A, B becomes
            // A, C, B with Up and C, B, A with Down. Row 0 would have nowhere to go up.
            select(window, 1);
            window.cmdUp->click();
        } else if (kind == u"Down") {
            select(window, 1);
            window.cmdDown->click();
        } else if (kind == u"Sort") {
            window.cmdSort->click();
        } else if (kind == u"Add all") {
            // Queued before the click, because the command asks for the file while the click is
            // being handled. init() puts a.bin alone in roms/ and its game in the master list, so
            // one game joins the three.
            DialogSeam::pushFileName(path(u"roms/a.bin"_s));
            window.cmdAddAll->click();
            QCOMPARE(window.table().GameCount(), 4);
        } else if (kind == u"a drop") {
            dropFile(&window, path(u"roms/a.bin"_s));
            QCOMPARE(window.table().GameCount(), 4);
        } else {
            // A kind that is spelled differently in the data rows ends here instead of passing as
            // a change that did nothing.
            QFAIL("no such change");
        }
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        // Ends in a slash because file names are joined straight on to it. The files below go in
        // before the frame is made, so the frame finds a complete program folder when it starts.
        Module1::AppFolder = path(u"program/"_s);
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s, "Game A\tA\t\tF8\tstd\n");
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_s, QByteArray());
        test::writeFile(Module1::AppFolder + u"startup/std.str"_s, QByteArray());
        test::writeFile(path(u"roms/a.bin"_s), QByteArray());
        // The frame reads the destination it started with; a close that writes it is seen.
        test::writeFile(settingsFile(), "/media/before/\r\n");
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // Set after the frame has read the settings, so memory and file now differ: a file that
        // still says /media/before/ was not written, and one that says /media/after/ was.
        Module1::BurnLocation = u"/media/after/"_s;
    }

    void cleanup()
    {
        // Deleting the frame closes nothing: no question.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        // The folder goes last, once the frame and its windows are gone, so nothing that still
        // lives loses its files.
        m_dir.reset();
    }

    void eachChangeMarksTheWindowUntilSaved_data()
    {
        QTest::addColumn<QString>("kind");
        // The text is both the row's name and the value change() compares, so a new kind needs a
        // branch there as well.
        for (const char *kind : { "Add", "Edit's OK", "Delete", "Up", "Down", "Sort", "Add all", "a drop" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void eachChangeMarksTheWindowUntilSaved()
    {
        QFETCH(QString, kind);
        frmVXMDefinition *window = openFile(u"three.vxn"_s, { u"C"_s, u"A"_s, u"B"_s });
        QVERIFY(window);
        const QString file = window->DefinitionName();
        QVERIFY(!window->isModified());
        QCOMPARE(window->windowTitle(), file);

        // From here the mark has to show in three places that could drift apart: isModified(), the
        // star in the title and the entry in the Window menu. Save has to clear it from all three.
        change(kind, *window);
        QVERIFY(window->isModified());
        QCOMPARE(window->windowTitle(), file + u" *"_s);
        QCOMPARE(activeWindowMenuText(*m_frame), file + u" *"_s);

        window->cmdSave->click();
        QVERIFY(!window->isModified());
        QCOMPARE(window->windowTitle(), file);
        QCOMPARE(activeWindowMenuText(*m_frame), file);
        // Clearing the mark is not enough: the file has to hold the table as it is now. Saving to
        // a file that already has a name raises no question either.
        QCOMPARE(test::readFile(file), serializeDefinition(window->table()));
        QVERIFY(DialogSeam::questions().isEmpty());
    }

    void anImportedCardIsModifiedFromTheStart()
    {
        const QString card = path(u"card/"_s);
        test::writeFile(card + u"MENU.VXM"_s, test::menuRecord("Pitfall!", "PIT", "F8", "std"));
        DialogSeam::pushFileName(card);
        m_frame->mnuOpenCard->trigger();
        frmVXMDefinition *window = m_frame->activeDefinition();
        QVERIFY(window);
        // The games came from a card and have no definition file yet, so closing the window would
        // lose them although the user changed nothing.
        QVERIFY(window->isModified());
        QCOMPARE(window->windowTitle(), u"Untitled *"_s);
    }

    void aChangeThatChangesNothingLeavesTheWindowAsItWas()
    {
        frmVXMDefinition *window = openFile(u"one.vxn"_s, { u"A"_s });
        QVERIFY(window);
        // Cancelled editor; Add all of a folder the master list knows nothing of.
        QVERIFY(test::withModalDialog<frmEdit>([&] { window->cmdAdd->click(); },
            [](frmEdit &editor) { editor.cmdCancel->click(); }, [](frmEdit &) {}));
        // The master list holds Game A only, so z.bin matches nothing and the count stays at 1.
        // With no game added, the window must not be marked.
        test::writeFile(path(u"unknown/z.bin"_s), QByteArray());
        DialogSeam::pushFileName(path(u"unknown/z.bin"_s));
        window->cmdAddAll->click();
        QCOMPARE(window->table().GameCount(), 1);
        QVERIFY(!window->isModified());
    }

    void closingAModifiedWindowAsks_data()
    {
        QTest::addColumn<bool>("untitled");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("savedAs"); // the name dialog's answer for an untitled one
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("Save") << false << Choice::Save << QString() << true << true;
        QTest::newRow("Save, untitled, named") << true << Choice::Save << u"named.vxn"_s << true << true;
        // An empty savedAs means that no name is queued, which the name dialog takes as cancelled.
        // A Save that got no name must not close the window, or the changes would be lost.
        QTest::newRow("Save, untitled, name cancelled")
            << true << Choice::Save << QString() << false << false;
        // no-folder is never created, so the write fails after the user has chosen Save and given
        // a name. The window has to stay, with one message.
        QTest::newRow("Save that fails") << true << Choice::Save << u"no-folder/x.vxn"_s << false << false;
        QTest::newRow("Discard") << false << Choice::Discard << QString() << true << false;
        QTest::newRow("Cancel") << false << Choice::Cancel << QString() << false << false;
    }

    void closingAModifiedWindowAsks()
    {
        QFETCH(bool, untitled);
        QFETCH(Choice, choice);
        QFETCH(QString, savedAs);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        QPointer<frmVXMDefinition> window = untitled
            ? test::openWindowWith(*m_frame, u"Untitled"_s, test::tableOf({ u"B"_s, u"A"_s }))
            : openFile(u"kept.vxn"_s, { u"B"_s, u"A"_s });
        QVERIFY(window);
        // Name, old file content and sorted table are all taken before the close, because the
        // window may be gone after it. For kept.vxn the file holds B, A and the sorted table A, B,
        // so the two can be told apart.
        const QString name = window->DefinitionName();
        const QByteArray before = untitled ? QByteArray() : test::readFile(name);
        window->cmdSort->click();
        const QByteArray sorted = serializeDefinition(window->table());

        DialogSeam::pushSaveChoice(choice);
        if (!savedAs.isEmpty())
            DialogSeam::pushFileName(path(savedAs));
        // The frame around the definition window is what the user closes, so close() goes to the
        // parent. It returns false when the close was refused.
        const bool closed = window->parentWidget()->close();

        // The question carries the name from before the save: "Untitled" even where the window is
        // then saved as named.vxn.
        QCOMPARE(DialogSeam::questions(), QStringList { questionFor(name) });
        QCOMPARE(closed, closes);
        QCOMPARE(isOpen(window), !closes);
        const QString target = untitled ? path(savedAs) : name;
        // With no name given, target is the temporary folder itself, which does exist; that is why
        // savedAs is tested before the file is looked for.
        if (written)
            QCOMPARE(test::readFile(target), sorted);
        else if (!untitled)
            QCOMPARE(test::readFile(target), before);
        else
            QVERIFY(savedAs.isEmpty() || !QFileInfo::exists(target));
        if (!closes) {
            // Still modified: the next close asks again.
            QVERIFY(window->isModified());
            QCOMPARE(window->windowTitle(), name + u" *"_s);
        }
        const bool failed = savedAs.startsWith(u"no-folder"_s);
        QCOMPARE(DialogSeam::messages().size(), failed ? 1 : 0);
    }

    void anUnmodifiedWindowClosesWithoutAQuestion()
    {
        QPointer<frmVXMDefinition> window = openFile(u"plain.vxn"_s, { u"A"_s });
        QVERIFY(window);
        QVERIFY(window->parentWidget()->close());
        QVERIFY(!isOpen(window));
        QVERIFY(DialogSeam::questions().isEmpty());
    }

    void frameCloseAndExitAskForEachModifiedWindow_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::addColumn<QList<Choice>>("choices");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("ends");
        // Both ways out run through the same answers. With two modified windows, a Cancel at the
        // first question leaves the second unasked, so asked is 1; any other first answer leads on
        // to the second question.
        for (const bool exit : { false, true }) {
            const char *how = exit ? "Exit" : "frame close";
            QTest::addRow("%s, Cancel first", how) << exit << QList { Choice::Cancel } << 1 << false;
            QTest::addRow("%s, Discard then Cancel", how)
                << exit << QList { Choice::Discard, Choice::Cancel } << 2 << false;
            QTest::addRow("%s, Save then Cancel", how)
                << exit << QList { Choice::Save, Choice::Cancel } << 2 << false;
            QTest::addRow("%s, Save then Discard", how)
                << exit << QList { Choice::Save, Choice::Discard } << 2 << true;
        }
    }

    void frameCloseAndExitAskForEachModifiedWindow()
    {
        QFETCH(bool, exit);
        QFETCH(QList<Choice>, choices);
        QFETCH(int, asked);
        QFETCH(bool, ends);
        // The unmodified window is opened between the two modified ones, so the questions must
        // skip it and still come in the order of opening.
        QPointer<frmVXMDefinition> first = openModified(u"first.vxn"_s, { u"B"_s, u"A"_s });
        QPointer<frmVXMDefinition> unmodified = openFile(u"plain.vxn"_s, { u"A"_s });
        QPointer<frmVXMDefinition> second = openModified(u"second.vxn"_s, { u"D"_s, u"C"_s });
        QVERIFY(first && unmodified && second);
        const QByteArray settingsBefore = test::readFile(settingsFile());
        for (Choice choice : choices)
            DialogSeam::pushSaveChoice(choice);

        bool ended = false;
        if (exit) {
            // Exit leaves the event loop: run one, and end it here if Exit does not.
            QTimer::singleShot(0, m_frame.get(), [this] { m_frame->mnuExit->trigger(); });
            // Ends the loop with 7 when Exit was cancelled, so ended is true only for Exit's own
            // 0. The timer is tied to the frame: if it is still pending after a successful Exit,
            // it goes with the frame in cleanup() and cannot end a later loop.
            QTimer::singleShot(500, m_frame.get(), [] { QCoreApplication::exit(7); });
            ended = QCoreApplication::exec() == 0;
        } else {
            ended = m_frame->close();
        }

        const QStringList expected
            = QStringList { questionFor(first->DefinitionName()), questionFor(second->DefinitionName()) };
        // The first asked entries of the full list: for asked = 1 only the question for first.vxn,
        // for 2 both in order.
        QCOMPARE(DialogSeam::questions(), expected.mid(0, asked));
        QCOMPARE(ended, ends);
        if (!ends) {
            // Every window stays; a Discard given before the Cancel no longer holds.
            QVERIFY(isOpen(first) && isOpen(unmodified) && isOpen(second));
            QVERIFY(second->isModified());
            // A Save given before the Cancel has already been carried out, so first is clean in
            // that row; after Discard or Cancel it is still modified.
            QCOMPARE(first->isModified(), choices.first() != Choice::Save);
            QCOMPARE(test::readFile(settingsFile()), settingsBefore);
            return;
        }
        // These reads have to stay ahead of the isOpen() calls at the end, which carry out pending
        // deletions and can leave the pointers null.
        QCOMPARE(test::readFile(first->DefinitionName()), serializeDefinition(first->table()));
        // second was discarded: its file still holds D, C while its table is sorted to C, D.
        QVERIFY(test::readFile(second->DefinitionName()) != serializeDefinition(second->table()));
        // The frame's close writes the destination; Exit writes nothing.
        QCOMPARE(test::readFile(settingsFile()), exit ? settingsBefore : QByteArray("/media/after/\r\n"));
        if (!exit)
            QVERIFY(!isOpen(first) && !isOpen(unmodified) && !isOpen(second));
    }

    // The desktop session ending is a close of the frame: where it may ask, Cancel keeps
    // the session going, and nothing is written; where it may not, the destination is kept.
    void sessionEndAsksWhereItMay_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<QList<Choice>>("choices");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Cancel") << true << QList { Choice::Cancel } << 1 << false;
        QTest::newRow("Discard then Cancel") << true << QList { Choice::Discard, Choice::Cancel } << 2 << false;
        QTest::newRow("Save then Discard") << true << QList { Choice::Save, Choice::Discard } << 2 << true;
        // Both windows are modified here too, yet no question may appear and the session end has
        // to go ahead.
        QTest::newRow("no asking allowed") << false << QList<Choice>() << 0 << true;
    }
    void sessionEndAsksWhereItMay()
    {
        QFETCH(bool, mayAsk);
        QFETCH(QList<Choice>, choices);
        QFETCH(int, asked);
        QFETCH(bool, ends);
        QPointer<frmVXMDefinition> first = openModified(u"first.vxn"_s, { u"B"_s, u"A"_s });
        QPointer<frmVXMDefinition> second = openModified(u"second.vxn"_s, { u"D"_s, u"C"_s });
        QVERIFY(first && second);
        const QByteArray settingsBefore = test::readFile(settingsFile());
        for (Choice choice : choices)
            DialogSeam::pushSaveChoice(choice);

        QCOMPARE(m_frame->endSession(mayAsk), ends);
        QCOMPARE(DialogSeam::questions().size(), asked);
        // Unlike a close of the frame, this leaves the windows open even when the answer is yes;
        // only the destination is written.
        QVERIFY(isOpen(first) && isOpen(second));
        QCOMPARE(test::readFile(settingsFile()), ends ? QByteArray("/media/after/\r\n") : settingsBefore);
        // first() must not be called on an empty list, which is what the row without asking has.
        if (!choices.isEmpty() && choices.first() == Choice::Save)
            QCOMPARE(test::readFile(first->DefinitionName()), serializeDefinition(first->table()));
    }

    // What the platform's session manager is told: released once asked, and told to cancel
    // the logout exactly when the user cancelled; never asked to wait where it may not ask.
    void sessionManagerToldTheAnswer_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<QList<Choice>>("choices");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Cancel") << true << QList { Choice::Cancel } << true;
        QTest::newRow("Discard both") << true << QList { Choice::Discard, Choice::Discard } << false;
        QTest::newRow("no asking allowed") << false << QList<Choice>() << false;
    }
    void sessionManagerToldTheAnswer()
    {
        QFETCH(bool, mayAsk);
        QFETCH(QList<Choice>, choices);
        QFETCH(bool, cancelled);
        // Has the three calls of QSessionManager that matter here and counts two of them. A local
        // type can be passed because answerSessionEnd() accepts the manager's type as a template.
        struct Manager
        {
            bool interaction = false;
            int releases = 0;
            int cancels = 0;
            bool allowsInteraction() const { return interaction; }
            void release() { ++releases; }
            void cancel() { ++cancels; }
        } manager { mayAsk };
        QPointer<frmVXMDefinition> first = openModified(u"first.vxn"_s, { u"B"_s, u"A"_s });
        QPointer<frmVXMDefinition> second = openModified(u"second.vxn"_s, { u"D"_s, u"C"_s });
        QVERIFY(first && second);
        for (Choice choice : choices)
            DialogSeam::pushSaveChoice(choice);

        m_frame->answerSessionEnd(manager);
        // As many questions as queued answers: 1 for Cancel, 2 for both discards, 0 where asking
        // is not allowed.
        QCOMPARE(DialogSeam::questions().size(), qsizetype(choices.size()));
        QCOMPARE(manager.releases, mayAsk ? 1 : 0);
        QCOMPARE(manager.cancels, cancelled ? 1 : 0);
    }

    void aWindowWithADiscardWithdrawnAsksAgain()
    {
        QPointer<frmVXMDefinition> first = openFile(u"first.vxn"_s, { u"B"_s, u"A"_s });
        QPointer<frmVXMDefinition> second = openFile(u"second.vxn"_s, { u"D"_s, u"C"_s });
        first->cmdSort->click();
        second->cmdSort->click();
        DialogSeam::pushSaveChoice(Choice::Discard);
        DialogSeam::pushSaveChoice(Choice::Cancel);
        // The Discard is spent on first, then the Cancel on second stops the close. The first
        // answer must not be remembered, or first could later close without a word.
        QVERIFY(!m_frame->close());
        // Closing the first alone asks again, and Cancel keeps it.
        QVERIFY(!first->parentWidget()->close());
        // Two questions from the frame's close and one from the window's own. Both queued answers
        // are used up by then, so the third is answered without one, and the window has to stay.
        QCOMPARE(DialogSeam::questions().size(), 3);
        QVERIFY(isOpen(first));
    }
};

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included below or its
// meta-object would be missing at link time.
VEXMIRE_TEST_MAIN(TestUnsavedChanges)
#include "tst_unsaved_changes.moc"
