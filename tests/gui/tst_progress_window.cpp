// SPDX-License-Identifier: GPL-3.0-or-later
// The windows of long work on a card: the destination dialog captioned for its command and
// gone before the work, and the progress dialog a titled child of its window, centred over
// it, wide enough for its first text and eliding later ones in the middle.

#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/Module1.h"
#include "gui/common/ProgressDialog.h"
#include "gui/definition/frmVXMDefinition.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

// Takes the size without a window frame and moves it to screen coordinates, so that a child inside
// the workspace can be compared with a dialog that is a window of its own.
QRect globalRect(const QWidget &widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// A dialog with a parent is still a top-level widget, so it is found here. The list also holds
// hidden windows, hence the visibility test. The pointers are borrowed: the dialogs belong to the
// command or window that made them.
QList<ProgressDialog *> shownProgressDialogs()
{
    QList<ProgressDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ProgressDialog *>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

// Called from the observer of a starting command, to tell whether the destination dialog is still
// on the screen at that moment.
bool destinationDialogShows()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmBurnTo *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// A long name: a path of 60 folders of 6 letters, each its own, so that any cut shows.
QString longName()
{
    QString name;
    // The number is padded with zeros to three digits, so folder 7 becomes "/f007x". Sixty of them
    // make 360 characters, no two folders alike, so a wrong start or end of an elided text cannot
    // match by chance.
    for (int k = 0; k < 60; ++k)
        name += u"/f%1x"_s.arg(k, 3, 10, QLatin1Char('0'));
    return u"Copying \"%1/game.bin\""_s.arg(name);
}

// Whole, or elided in the middle: the shown text is the start and the end of the text, with
// one ellipsis between them.
void verifyWholeOrMiddleElided(const QString &shown, const QString &text)
{
    // A failed check below returns from this helper only: the calling test is marked as failed but
    // runs on.
    if (shown == text)
        return;
    // U+2026 is the ellipsis. For "abcdefgh" shown as "ab…gh" the mark is at 2, the start is "ab"
    // and the end, from 3 on, is "gh". An ellipsis at either end fails, as there the text was not
    // cut in the middle.
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    QVERIFY2(mark > 0 && mark < shown.size() - 1, qPrintable(shown));
    QVERIFY2(text.startsWith(shown.left(mark)), qPrintable(shown));
    QVERIFY2(text.endsWith(shown.mid(mark + 1)), qPrintable(shown));
}

} // namespace

// Each test gets a new frame with one definition window from init(), and cleanup() takes both down
// again. The tests start commands through the menu actions, or make a LongCommand or
// ProgressDialog themselves, and look at the dialogs through DialogSeam or the list of top-level
// widgets.
class TestProgressWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    // Borrowed: the window lives inside the frame, so the pointer is good only as long as m_frame
    // is.
    frmVXMDefinition *m_window = nullptr;

    // Paths are joined by plain concatenation, so this one has to end in a slash.
    QString root() const { return test::folder(m_dir->path()); }
    QString card() const { return root() + u"card/"_s; }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before the frame is made, since the frame reads its settings from this folder in its
        // constructor.
        Module1::AppFolder = root() + u"program/"_s;
        // The master list line and the bank file carry the same PIT, F8 and ST as the entry opened
        // below, so the commands find a game that matches.
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s, "Pitfall\tPIT\t\tF8\tST\n");
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_s, "f8");
        test::writeFile(root() + u"roms/pit.bin"_s, "pitfall");
        QVERIFY(QDir().mkpath(card()));
        m_frame = std::make_unique<frmMain>();
        m_frame->resize(900, 700);
        m_frame->show();
        // The tests compare positions on the screen, which mean something only once the window
        // system has really shown the frame.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_window = test::openWindowWith(*m_frame, u"Untitled"_s,
            { { test::entry(
                u"Pitfall"_s, root() + u"roms/pit.bin"_s, QString(), u"PIT"_s, u"F8"_s, u"ST"_s) } });
        QVERIFY(m_window);
    }

    void cleanup()
    {
        // The observer captures locals of the test by reference, and those are gone by now. It has
        // to be cleared before anything here could start a command.
        DialogSeam::setLongCommandObserver({});
        m_window = nullptr;
        // The frame takes its child windows with it. Only after that can the check below find no
        // window left, and the folder goes last, when nothing uses its files.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    void destinationDialogIsCaptionedForItsCommand_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::newRow("Burn") << u"mnuBurn"_s << u"Burn"_s << u"Burn files to:"_s;
        QTest::newRow("Update card") << u"mnuUpdate"_s << u"Update card"_s << u"Update the card in:"_s;
        QTest::newRow("Check card") << u"mnuCheckCard"_s << u"Check card"_s << u"Check the card in:"_s;
    }

    void destinationDialogIsCaptionedForItsCommand()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        // The rows name actions by object name, so a renamed menu item fails here and not with a
        // null pointer later.
        QAction *action = m_frame->findChild<QAction *>(item);
        QVERIFY(action);
        // The second function runs while the dialog is open, and ends by pressing the button that
        // closes it.
        QVERIFY(test::withDestinationDialog([action] { action->trigger(); },
            [&](frmBurnTo &dialog) {
                QCOMPARE(dialog.windowTitle(), caption);
                QCOMPARE(dialog.Label1->text(), label);
                // The caption shows whole, and the field starts after it.
                QVERIFY(dialog.Label1->width() >= dialog.Label1->sizeHint().width());
                // QRect::right() is the last column inside the rectangle: a label at 10 that is
                // 100 wide ends at 109. A field starting at 110 passes, one at 109 overlaps and
                // fails.
                QVERIFY2(dialog.Label1->geometry().right() < dialog.cboBurnLocation->x(),
                    qPrintable(
                        u"%1 %2"_s.arg(dialog.Label1->geometry().right()).arg(dialog.cboBurnLocation->x())));
                QVERIFY(dialog.rect().contains(dialog.cboBurnLocation->geometry()));
                dialog.cmdCancel->click();
            }));
    }

    void eachCommandTitlesItsProgressAndWorksForItsWindow_data()
    {
        // "destination" tells whether the command first asks for the card in frmBurnTo, and
        // "overFrame" whether its progress belongs to the frame instead of the definition window.
        // Only Scan works without a definition, so only it has the frame as parent.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<bool>("overFrame");
        QTest::newRow("Burn") << u"mnuBurn"_s << u"Burn"_s << true << false;
        QTest::newRow("Update card") << u"mnuUpdate"_s << u"Update card"_s << true << false;
        QTest::newRow("Check card") << u"mnuCheckCard"_s << u"Check card"_s << true << false;
        QTest::newRow("Add all") << u"mnuAddAll"_s << u"Add all"_s << false << false;
        QTest::newRow("Scan") << u"mnuScanGames"_s << u"Scan"_s << false << true;
    }

    void eachCommandTitlesItsProgressAndWorksForItsWindow()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QFETCH(bool, destination);
        QFETCH(bool, overFrame);
        QStringList titles;
        QList<QWidget *> parents;
        // This flag is joined with "or" and the one for waiting events with "and", so one bad
        // start is remembered whatever follows. Without any start both would keep their good
        // values, which the comparison of the titles rules out.
        bool dialogShownAtStart = false;
        // Events that were waiting as the dialog closed (its disappearance from the screen,
        // the repainting of what it covered) have been handled when the work starts.
        bool waitingEventHandled = false;
        bool waitingEventHandledAtStart = true;
        DialogSeam::setLongCommandObserver([&](QWidget *parent, const QString &started) {
            titles.append(started);
            parents.append(parent);
            dialogShownAtStart = dialogShownAtStart || destinationDialogShows();
            waitingEventHandledAtStart = waitingEventHandledAtStart && waitingEventHandled;
        });
        QAction *action = m_frame->findChild<QAction *>(item);
        QVERIFY(action);
        if (destination) {
            QVERIFY(test::withDestinationDialog([action] { action->trigger(); },
                [&](frmBurnTo &dialog) {
                    dialog.cboBurnLocation->lineEdit()->setText(card());
                    // The queued call waits in the event queue until events are handled again.
                    // Posted just before OK is pressed, it is still waiting as the dialog closes.
                    // Work started straight from the click would find the flag false.
                    QMetaObject::invokeMethod(
                        m_frame.get(), [&] { waitingEventHandled = true; }, Qt::QueuedConnection);
                    dialog.cmdOK->click();
                }));
        } else {
            // The answer is queued first because the command asks for a name during trigger(), and
            // an empty queue counts as a cancelled dialog.
            DialogSeam::pushFileName(root() + u"roms/pit.bin"_s);
            action->trigger();
        }
        // Proves that exactly one long command started, and so also that the list of parents has a
        // first element.
        QCOMPARE(titles, QStringList { title });
        // The two pointer types have no common type of their own, so one is cast to QWidget for
        // the conditional to compile.
        QCOMPARE(parents.first(), overFrame ? static_cast<QWidget *>(m_frame.get()) : m_window);
        // The accepted destination dialog is gone before the work starts.
        QVERIFY(!dialogShownAtStart);
        // The queued call is made only where a destination dialog was shown. For Add all and Scan
        // the flag stays false and says nothing.
        if (destination)
            QVERIFY(waitingEventHandledAtStart);
    }

    void progressDialogIsATitledChildCentredOverItsWindow()
    {
        // The real dialog is wanted here. The guard turns scripting on again even when a failed
        // check leaves the test early.
        DialogSeam::setScripted(false);
        const auto scriptedAgain = qScopeGuard([] { DialogSeam::setScripted(true); });
        // Puts the window's centre at about (510, 310) in the workspace, off the middle of the 900
        // wide frame, so a dialog centred over the frame would be caught.
        m_frame->mdiArea()->activeSubWindow()->setGeometry(300, 150, 420, 320);
        // The clock gives the milliseconds since the command began. Standing at the threshold from
        // the start, it lets the very first report open the dialog.
        qint64 now = LongCommand::ShowProgressAfterMs;
        LongCommand command(m_window, u"Burn"_s, [&now] { return now; });
        const ProgressCallback progress = command.callback();
        const QString first = u"Copying \"GAMES/PIT.BIN\""_s;
        QVERIFY(progress({ first, 0, 7 }));
        const QList<ProgressDialog *> dialogs = shownProgressDialogs();
        QCOMPARE(dialogs.size(), 1);
        ProgressDialog &dialog = *dialogs.first();
        QCOMPARE(dialog.parentWidget(), m_window);
        QCOMPARE(dialog.windowTitle(), u"Burn"_s);
        QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);
        // The dialog is measured with its title bar, the window without a frame. One pixel is
        // allowed because the centre of an even size is rounded.
        const QPoint offset = dialog.frameGeometry().center() - globalRect(*m_window).center();
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
            qPrintable(u"%1,%2"_s.arg(offset.x()).arg(offset.y())));
        // Wide enough for its first text, which shows whole.
        QCOMPARE(dialog.labelText(), u"%1 (1 of 7)"_s.arg(first));
        QCOMPARE(dialog.shownLabelText(), dialog.labelText());

        // A longer text later keeps the dialog where and as large as it was, elided in the middle.
        const QRect placed = dialog.geometry();
        now += 1000;
        QVERIFY(progress({ longName(), 2, 7 }));
        QCOMPARE(dialog.geometry(), placed);
        // The helper below also accepts a whole text, so this line is what demands that the text
        // was elided. Both compare with labelText(), which carries the count "(3 of 7)" after the
        // name.
        QVERIFY(dialog.shownLabelText() != dialog.labelText());
        verifyWholeOrMiddleElided(dialog.shownLabelText(), dialog.labelText());
    }

    // A text of several lines: each line whole or elided in the middle, none cut.
    void eachLineIsWholeOrElidedInTheMiddle()
    {
        ProgressDialog dialog(m_window, u"Burn"_s);
        const QString first = u"Copying \"GAMES/PIT.BIN\" (1 of 7)\n45.2 MB of 300.0 MB"_s;
        // Set before show(), so that the first text decides the width which the later one has to
        // fit.
        dialog.setLabelText(first);
        dialog.show();
        QCOMPARE(dialog.shownLabelText(), first);
        const QString later = longName() + u"\n20.1 MB/s, about 13 s left"_s;
        dialog.setLabelText(later);
        const QStringList shown = dialog.shownLabelText().split(u'\n');
        // Two lines must remain: eliding the text as one string could swallow the line break or
        // cut the short second line.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.first() != longName());
        verifyWholeOrMiddleElided(shown.first(), longName());
        QCOMPARE(shown.last(), u"20.1 MB/s, about 13 s left"_s);
    }

    void aLongFirstTextIsElidedInsideTheScreen()
    {
        DialogSeam::setScripted(false);
        const auto scriptedAgain = qScopeGuard([] { DialogSeam::setScripted(true); });
        // The window partly off the screen: the dialog stays wholly on it.
        const QRect screen = m_frame->screen()->availableGeometry();
        // Only the left 200 pixels or so of the frame stay on the screen, so its window's centre
        // is beyond the right edge. A dialog merely centred there would leave the screen.
        m_frame->move(screen.right() - 200, screen.top() + 40);
        qint64 now = LongCommand::ShowProgressAfterMs;
        LongCommand command(m_window, u"Update card"_s, [&now] { return now; });
        QVERIFY(command.callback()({ longName(), 3, 9 }));
        const QList<ProgressDialog *> dialogs = shownProgressDialogs();
        QCOMPARE(dialogs.size(), 1);
        ProgressDialog &dialog = *dialogs.first();
        QCOMPARE(dialog.windowTitle(), u"Update card"_s);
        QVERIFY2(screen.contains(dialog.frameGeometry()),
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(dialog.x()).arg(dialog.y()).arg(dialog.width()).arg(dialog.height())));
        QVERIFY(dialog.shownLabelText() != dialog.labelText());
        verifyWholeOrMiddleElided(dialog.shownLabelText(), dialog.labelText());
    }
};

// The class with Q_OBJECT stands in a source file, so its moc output has to be included after it,
// as below.
VEXMIRE_TEST_MAIN(TestProgressWindow)
#include "tst_progress_window.moc"
