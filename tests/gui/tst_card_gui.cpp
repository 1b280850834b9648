// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/frmText.h"

#include "core/burn/operations/Burn.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <source_location>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// Every record gets the codes F8 and ST, which name the support files init() puts in the program
// folder. Only the menu text and the ROM name differ between tests.
QByteArray record(const QByteArray &menu, const QByteArray &romName)
{
    return test::menuRecord(menu, romName, "F8", "ST");
}

// The list's lines without the padding of the menu field, which the list shows.
QStringList listLines(const frmVXMDefinition &window)
{
    // The width is checked before trimming, because trimming would hide a cut or overlong field. A
    // wrong line is returned as the whole result, so the caller's comparison fails and prints that
    // line.
    QStringList lines;
    for (int i = 0; i < window.lstGameList->count(); ++i) {
        const QString line = window.lstGameList->lineText(i);
        if (line.size() != 40)
            return { u"not a whole menu field: "_qs + line };
        lines.append(line.trimmed());
    }
    return lines;
}

// The captions of a menu's items in order, without their access keys, separators as "-".
QStringList captions(const QMenu *menu)
{
    // An access key changes with the wording of a menu, so "&Open" and "O&pen" both come out as
    // "Open" and can be searched for by plain caption.
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"-"_qs : QString(action->text()).remove(u'&'));
    return texts;
}

// Triggers Check card and answers the destination dialog with `destination`, or cancels
// it when that is empty. Returns whether the dialog showed.
bool checkCardWith(
    frmMain &frame, const QString &destination, std::source_location caller = std::source_location::current())
{
    // The first callback opens the dialog and the second answers it. The default argument for the
    // caller is evaluated where checkCardWith() is called, so it holds the test's own line and not
    // this one.
    return test::withDestinationDialog([&] { frame.mnuCheckCard->trigger(); },
        [&](frmBurnTo &dialog) {
            // Since an empty destination stands for Cancel, this helper cannot press OK on an
            // empty field.
            if (destination.isEmpty()) {
                dialog.cmdCancel->click();
                return;
            }
            // The text goes into the combo box's line edit, as if typed, so the destination need
            // not be one of the listed items.
            dialog.cboBurnLocation->lineEdit()->setText(destination);
            dialog.cmdOK->click();
        },
        caller);
}

} // namespace

// The card items of the frame's menus, answered through the dialog seam.
class TestCardGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder, so that it is destroyed before it even when cleanup() has not
    // run.
    std::unique_ptr<frmMain> m_frame;

    // Callers append names without a separator, as card() does, so the path must end with one.
    QString root() const { return test::folder(m_dir->path()); }
    QString card() const { return root() + u"card/"_qs; }

private Q_SLOTS:
    // The program folder and its support files stand before the frame is made. Each test starts
    // with an existing but empty card folder and a new frame.
    void init()
    {
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        Module1::AppFolder = root() + u"program/"_qs;
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        QVERIFY(QDir().mkpath(card()));
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
    }

    void cleanup()
    {
        // A failed check returns from the test at once, so a test that turned cancelling on may
        // not have turned it off again. Without this the next test would have its long commands
        // cancelled.
        DialogSeam::cancelLongCommands(false);
        // The frame has to go before the check for leftover windows, which would otherwise find
        // it, and before the folder it works in is removed.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    void openCardComesBelowOpen()
    {
        const QStringList file = captions(m_frame->findChild<QMenu *>(u"mnuFile"_qs));
        // indexOf() gives -1 for a missing caption and 0 for the first item. Asking for more than
        // 0 rejects both, which also keeps the index at - 1 below in range.
        const qsizetype at = file.indexOf(u"Open card"_qs);
        QVERIFY2(at > 0, qPrintable(file.join(u", "_qs)));
        // Below "Open", or below "Open recent" where that follows "Open".
        QVERIFY2(file.at(at - 1) == u"Open recent"_qs || file.at(at - 1) == u"Open"_qs,
            qPrintable(file.join(u", "_qs)));
    }

    void openCardShowsTheCardsGamesInAnUntitledWindow()
    {
        // Two records but only one image: "River" has no file, to show what becomes of an entry
        // whose ROM is missing from the card. The image is named in lower case while its record
        // says PIT, so the match must ignore letter case.
        test::writeFile(card() + u"MENU.VXM"_qs, record("Pitfall!", "PIT") + record("River", "RIV"));
        test::writeFile(card() + u"GAMES/pit.bin"_qs, "image");
        // One untitled window is open already: the card's is the next.
        m_frame->mnuNew->trigger();
        // The answer must be queued before the trigger, which asks for the folder while it runs.
        DialogSeam::pushFileName(card());
        m_frame->mnuOpenCard->trigger();

        QCOMPARE(DialogSeam::fileRequests().size(), 1);
        QCOMPARE(DialogSeam::fileRequests().first().kind, DialogSeam::FileDialogKind::Folder);
        QCOMPARE(DialogSeam::messages(), QStringList());
        const QList<frmVXMDefinition *> windows = test::shownDefinitionWindows(*m_frame);
        QCOMPARE(windows.size(), 2);
        frmVXMDefinition *window = m_frame->activeDefinition();
        QVERIFY(window && window != windows.first());
        QCOMPARE(window->DefinitionName(), u"Untitled 2"_qs);
        QCOMPARE(listLines(*window), QStringList({ u"Pitfall!"_qs, u"River"_qs }));
        // The path carries the file's own spelling, pit.bin, and not the PIT of the record.
        QCOMPARE(window->table().Games.at(0).ROMFileName.trimmed(), card() + u"GAMES/pit.bin"_qs);
        // An entry without an image is kept, with an empty path and the ROM name from its record.
        QCOMPARE(window->table().Games.at(1).ROMFileName.trimmed(), QString());
        QCOMPARE(window->table().Games.at(1).ROMName.trimmed(), u"RIV"_qs);
    }

    void openCardSaysWhatItLeftOut()
    {
        // One whole record of 64 bytes and 3 more make 67: the first 64 become an entry and the
        // remaining 3 are reported.
        test::writeFile(card() + u"MENU.VXM"_qs, record("Pitfall!", "PIT") + "cut");
        DialogSeam::pushFileName(card());
        m_frame->mnuOpenCard->trigger();
        QCOMPARE(DialogSeam::messages(),
            QStringList {
                u"\"%1MENU.VXM\" ends with 3 bytes that are not a whole record of 64; they were left out."_qs
                    .arg(card()) });
        // The message does not stop the card from opening: the whole record before the cut is
        // still shown.
        QVERIFY(m_frame->activeDefinition());
        QCOMPARE(listLines(*m_frame->activeDefinition()), QStringList { u"Pitfall!"_qs });
    }

    // Data functions run before init(), when there is no temporary folder yet, so card() cannot be
    // called here. The message keeps its %1 and the test fills it in.
    void openCardOpensNothing_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("dialog cancelled") << true << QStringList();
        QTest::newRow("no menu file")
            << false << QStringList { u"Could not read \"%1MENU.VXM\": No such file or directory."_qs };
    }

    void openCardOpensNothing()
    {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, messages);
        // The card holds an image but no menu file, so what is missing is the menu alone.
        test::writeFile(card() + u"GAMES/PIT.BIN"_qs, "image");
        // With nothing queued, the folder dialog counts as cancelled.
        if (!cancelled)
            DialogSeam::pushFileName(card());
        m_frame->mnuOpenCard->trigger();
        for (QString &message : messages)
            message = message.arg(card());
        QCOMPARE(DialogSeam::messages(), messages);
        QCOMPARE(test::shownDefinitionWindows(*m_frame).size(), 0);
        // An attempt that opens nothing must not use up a number, or the next new window would
        // skip one.
        QCOMPARE(Module1::UntitledCount, 0);
    }

    // The same definition is checked twice: first against a card just burned from it, then after
    // one image was removed and a foreign one added.
    void checkCardSaysWhetherTheCardMatches()
    {
        m_frame->mnuNew->trigger();
        frmVXMDefinition *window = m_frame->activeDefinition();
        QVERIFY(window);
        test::writeFile(root() + u"roms/pit.a26"_qs, "pitfall image");
        window->table().Games.append(test::entry(
            u"Pitfall!"_qs, root() + u"roms/pit.a26"_qs, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        window->RefreshGameList();
        // Burning straight from the window's table, with the same program folder, gives a card
        // that must match without going through the burn dialog.
        const BurnResult burned = burnDefinition(window->table(), card(), Module1::AppFolder);
        QVERIFY2(burned.complete(), qPrintable(burned.message));

        QVERIFY(checkCardWith(*m_frame, card()));
        QCOMPARE(DialogSeam::messages(), QStringList { u"The card matches the definition."_qs });
        QVERIFY(!reportWindow(*m_frame->mdiArea()));
        QCOMPARE(Module1::BurnLocation, card());

        // Clears the message of the first check, so that the empty list expected below speaks for
        // the second check alone.
        DialogSeam::reset();
        QVERIFY(QFile::remove(card() + u"GAMES/PIT.BIN"_qs));
        test::writeFile(card() + u"GAMES/OLD.BIN"_qs, "stale");
        QVERIFY(checkCardWith(*m_frame, card()));
        QCOMPARE(DialogSeam::messages(), QStringList());
        frmText *report = reportWindow(*m_frame->mdiArea());
        QVERIFY(report);
        // Each line is the kind of difference, a tab and the path. A single arg() fills both
        // places of %1.
        QCOMPARE(report->txtField->toPlainText(),
            u"extra\t%1GAMES/OLD.BIN\nmissing\t%1GAMES/PIT.BIN"_qs.arg(card()));
        // Only looked at.
        QVERIFY(!QFileInfo::exists(card() + u"GAMES/PIT.BIN"_qs));
        QCOMPARE(test::readFile(card() + u"GAMES/OLD.BIN"_qs), QByteArray("stale"));
    }

    void checkCardShowsNothingWhenCancelled_data()
    {
        QTest::addColumn<bool>("inTheDialog");
        QTest::newRow("the destination dialog") << true;
        QTest::newRow("the progress") << false;
    }

    void checkCardShowsNothingWhenCancelled()
    {
        QFETCH(bool, inTheDialog);
        // A value that no dialog answer in this test gives, so that a changed location can be told
        // from a kept one.
        Module1::BurnLocation = u"/kept/before/"_qs;
        m_frame->mnuNew->trigger();
        // Only the progress row lets the command start and then cancels it; in the other row the
        // dialog itself is cancelled.
        DialogSeam::cancelLongCommands(!inTheDialog);
        // The card differs from the new, empty definition, so a check that ran to its end would
        // have something to show.
        test::writeFile(card() + u"MENU.VXM"_qs, "not this definition's");
        QVERIFY(checkCardWith(*m_frame, inTheDialog ? QString() : card()));
        DialogSeam::cancelLongCommands(false);
        QCOMPARE(DialogSeam::messages(), QStringList());
        QVERIFY(!reportWindow(*m_frame->mdiArea()));
        // OK stores the destination even when the check is cancelled afterwards; Cancel in the
        // dialog leaves the old one.
        QCOMPARE(Module1::BurnLocation, inTheDialog ? u"/kept/before/"_qs : card());
    }

    void checkCardSaysWhyItCannotCheck()
    {
        m_frame->mnuNew->trigger();
        // The image is never written, so reading it fails. The message counts entries from 1, so
        // the entry at index 0 is entry 1.
        m_frame->activeDefinition()->table().Games.append(
            test::entry(u"Gone"_qs, root() + u"roms/gone.bin"_qs, QString(), u"GONE"_qs));
        QVERIFY(checkCardWith(*m_frame, card()));
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not read \"%1roms/gone.bin\": No such file or directory. "
                          u"It is the ROM image of entry 1 (\"Gone\")."_qs.arg(root()) });
        QVERIFY(!reportWindow(*m_frame->mdiArea()));
    }

    void checkCardIsGreyedWithoutADefinition()
    {
        // No definition window is open yet after init(), so the item starts greyed; opening one
        // must enable it.
        QVERIFY(!m_frame->mnuCheckCard->isEnabled());
        m_frame->mnuNew->trigger();
        QVERIFY(m_frame->mnuCheckCard->isEnabled());
    }
};

// The moc file is included below because the Q_OBJECT class is declared in a source file; without
// it the class's meta-object code would be missing when linking.
VEXMIRE_TEST_MAIN(TestCardGui)
#include "tst_card_gui.moc"
