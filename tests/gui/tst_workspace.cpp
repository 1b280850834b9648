// SPDX-License-Identifier: GPL-3.0-or-later
// The windows for daily use: the Window menu, where new windows and the report window open,
// and File > Open recent.

#include "gui/app/RecentDefinitions.h"
#include "gui/app/RecentMenu.h"
#include "gui/app/WindowMenu.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/common/WindowArrangement.h"
#include "gui/common/WindowPlacement.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/frmText.h"

#include "core/definition/DefinitionFile.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestArchives.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

// QMdiArea wraps each widget it is given in a QMdiSubWindow, which becomes the widget's parent.
// The result is null for a widget whose parent is something else.
QMdiSubWindow *subOf(QWidget *child)
{
    return qobject_cast<QMdiSubWindow *>(child->parentWidget());
}

// The texts of the Window menu's list of windows, as it shows them when opened.
QStringList windowItems(WindowMenu &menu)
{
    // The list is brought up to date here by hand, since the tests do not open the menu on screen.
    menu.refresh();
    QStringList texts;
    bool afterSeparator = false;
    for (QAction *action : menu.actions()) {
        // Entries ahead of the first separator are skipped as they name no window. Behind it, the
        // checked entry gets "* " and the others two blanks, so one comparison covers order, text
        // and mark.
        if (action->isSeparator())
            afterSeparator = true;
        else if (afterSeparator)
            texts.append((action->isChecked() ? u"* "_s : u"  "_s) + action->text());
    }
    return texts;
}

// The text has to match exactly, including a doubled '&'. Callers trigger the result without
// looking, so a text that is not in the menu means a null pointer there.
QAction *windowItem(WindowMenu &menu, const QString &text)
{
    menu.refresh();
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

using test::dropFiles;
using test::fileUrls;

// Unlike the Window menu, this one is read whole: each action in it counts as a file.
QStringList recentItems(RecentMenu &menu)
{
    menu.refresh();
    QStringList texts;
    for (QAction *action : menu.actions())
        texts.append(action->text());
    return texts;
}

} // namespace

// Each test and each data row starts with a new folder, an emptied recent list and a newly built
// frame. Tests act through the frame's menus or through drops and then look at the windows, the
// tables and the messages recorded by DialogSeam.
class TestWorkspace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsHome;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The frame can write its recent list as late as its own end, so cleanup() lets it go before
    // the folder.
    std::unique_ptr<frmMain> m_frame;

    // Usable only once init() has made the folder. The _data slots run earlier, so they cannot
    // build paths with it.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    QString writeDefinition(const QString &name, const QStringList &menus = { u"Skyrace"_s })
    {
        return test::writeDefinitionOf(path(name), menus);
    }

    // In the viewport's own coordinates, which are also those of the sub-windows inside it, so
    // their geometry can be compared directly. It is asked for anew each time because resizing the
    // frame changes it.
    QRect workspaceRect() const { return m_frame->mdiArea()->viewport()->rect(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Settings of this executable's own, so that other tests running at the same time
        // cannot change the recent list under it. Set before the first use of QSettings.
        QVERIFY(m_settingsHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settingsHome.path()));
        // init() clears these settings before each test. Checking that their file lies in the
        // temporary folder keeps that from emptying the user's own list, as no test runs when
        // initTestCase() fails.
        QVERIFY(QSettings(u"vexmire-commander"_s, u"vexmire-commander"_s)
                    .fileName()
                    .startsWith(m_settingsHome.path()));
    }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        Module1::AppFolder = m_dir->path() + u"/program/"_s;
        // Cleared before the frame is built, so a frame that takes in the recent list at its start
        // finds it empty.
        QSettings(u"vexmire-commander"_s, u"vexmire-commander"_s).clear();
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        // Many tests compare positions and sizes, which count only once the window is really on
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    // --- the Window menu ---

    void windowMenuListsAndActivatesTheOpenWindows()
    {
        // Both names hold text with a special meaning in Qt: a single '&' in a menu text marks the
        // shortcut letter, and "[*]" in a window title is the place for the mark of a changed
        // document.
        const QString a = writeDefinition(u"a & b.vxn"_s);
        const QString b = writeDefinition(u"second[*].vxn"_s);
        frmVXMDefinition *first = m_frame->openDefinitionWindow(a);
        m_frame->mnuNew->trigger();
        frmVXMDefinition *second = m_frame->openDefinitionWindow(b);
        QVERIFY(first && second);
        WindowMenu &menu = *m_frame->mnuWindow;
        // In the order opened, the active one checked; '&' and "[*]" shown as they are.
        const QString firstText = QString(a).replace(u'&', u"&&"_s);
        // The untitled window was opened between the two files and is listed between them. The
        // file opened last is the active one.
        QCOMPARE(windowItems(menu), (QStringList { u"  "_s + firstText, u"  Untitled"_s, u"* "_s + b }));

        windowItem(menu, firstText)->trigger();
        QCOMPARE(m_frame->mdiArea()->activeSubWindow(), subOf(first));
        QCOMPARE(m_frame->activeDefinition(), first);
        // Choosing a window moves the mark only; the order stays the one in which the windows were
        // opened.
        QCOMPARE(windowItems(menu), (QStringList { u"* "_s + firstText, u"  Untitled"_s, u"  "_s + b }));

        // A minimised window comes back when chosen.
        subOf(second)->showMinimized();
        windowItem(menu, b)->trigger();
        QCOMPARE(m_frame->activeDefinition(), second);
        QVERIFY(!subOf(second)->isMinimized());

        // A closed window leaves the list.
        subOf(first)->close();
        // With the first window closed, the one chosen last keeps the mark.
        QCOMPARE(windowItems(menu), (QStringList { u"  Untitled"_s, u"* "_s + b }));
    }

    void reportWindowIsListedByItsPurpose()
    {
        m_frame->mnuNew->trigger();
        auto *report = new frmText;
        QMdiSubWindow *sub = m_frame->mdiArea()->addSubWindow(report);
        // The title is emptied so that "Report" in the menu cannot have come from it. The
        // sub-window belongs to the area, and the report to the sub-window, so nothing is deleted
        // here.
        sub->setWindowTitle(QString());
        sub->show();
        QCOMPARE(windowItems(*m_frame->mnuWindow), (QStringList { u"  Untitled"_s, u"* Report"_s }));
    }

    void cascadeAndTile()
    {
        // Room for two windows of their least size side by side, and two above each other.
        m_frame->resize(1000, 800);
        QList<QMdiSubWindow *> subs;
        for (int k = 0; k < 3; ++k) {
            m_frame->mnuNew->trigger();
            // A new window becomes the active one, so this collects them in the order they were
            // made, which the tiling checks below depend on.
            subs.append(m_frame->mdiArea()->activeSubWindow());
        }
        m_frame->mnuWindow->mnuTile->trigger();
        // Tiled: side by side, none over another, all inside the workspace, and together
        // covering most of it.
        for (int i = 0; i < subs.size(); ++i) {
            QVERIFY(workspaceRect().contains(subs[i]->geometry()));
            // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
            for (int j = i + 1; j < subs.size(); ++j)
                QVERIFY2(
                    !subs[i]->geometry().intersects(subs[j]->geometry()), qPrintable(QString::number(j)));
        }
        QCOMPARE(subs[0]->geometry().topLeft(), QPoint(0, 0));
        // Three windows take two columns and two rows, so the second starts at half the width and
        // the third at half the height. The 1 taken off leaves room for rounding when the size is
        // odd.
        QVERIFY(subs[1]->x() >= workspaceRect().width() / 2 - 1);
        QVERIFY(subs[2]->y() >= workspaceRect().height() / 2 - 1);
        m_frame->mnuWindow->mnuCascade->trigger();
        // Cascaded: each one down and right of the one before, each one's title bar in view.
        QList<QMdiSubWindow *> ordered = m_frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        // Stacking order runs from the bottom window to the top one, so each window is compared
        // with the one directly beneath it.
        QCOMPARE(ordered.size(), 3);
        for (int i = 1; i < ordered.size(); ++i) {
            QVERIFY(ordered[i]->x() > ordered[i - 1]->x());
            QVERIFY(ordered[i]->y() > ordered[i - 1]->y());
            // A step down and to the right is not enough, as tiled windows could show that too.
            // The windows must also overlap.
            QVERIFY(ordered[i]->geometry().intersects(ordered[i - 1]->geometry()));
        }
    }

    // Five windows in 600 by 400 make three columns and two rows. The third cell starts at 400,
    // but a window 250 wide would end at 650, so it moves left to 350. The second ends at 450 and
    // stays at 200. The least height of 150 is below the cell's 200, so the height remains 200.
    void tiledRects_data()
    {
        QTest::addColumn<QSize>("workspace");
        QTest::addColumn<QList<QSize>>("minimums");
        QTest::addColumn<QList<QRect>>("rects");
        const QSize small(100, 50);
        QTest::newRow("none") << QSize(600, 400) << QList<QSize>() << QList<QRect>();
        QTest::newRow("one fills it")
            << QSize(600, 400) << QList { small } << QList { QRect(0, 0, 600, 400) };
        QTest::newRow("two side by side") << QSize(600, 400) << QList { small, small }
                                          << QList { QRect(0, 0, 300, 400), QRect(300, 0, 300, 400) };
        // The fourth cell stays empty: the third window is not widened to fill its row.
        QTest::newRow("three in two rows")
            << QSize(600, 400) << QList { small, small, small }
            << QList { QRect(0, 0, 300, 200), QRect(300, 0, 300, 200), QRect(0, 200, 300, 200) };
        // Cells of 200 by 200; windows of 250 by 150 at least: wider, and moved in to fit.
        QTest::newRow("larger than a cell")
            << QSize(600, 400) << QList<QSize>(5, QSize(250, 150))
            << QList { QRect(0, 0, 250, 200), QRect(200, 0, 250, 200), QRect(350, 0, 250, 200),
                   QRect(0, 200, 250, 200), QRect(200, 200, 250, 200) };
        // A window wider than the workspace keeps its least width and starts at the left edge, so
        // it reaches 100 beyond the right one. Its height is still stretched to the full 200.
        QTest::newRow("larger than the workspace")
            << QSize(300, 200) << QList { QSize(400, 100) } << QList { QRect(0, 0, 400, 200) };
    }

    void tiledRects()
    {
        QFETCH(QSize, workspace);
        QFETCH(QList<QSize>, minimums);
        QFETCH(QList<QRect>, rects);
        // The namespace is written out because this slot has the same name and would otherwise
        // hide the function under test.
        QCOMPARE(gui::tiledRects(workspace, minimums), rects);
    }

    void tileAndCascadeNeverTouchTheFrame_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("Tile") << u"mnuTile"_s;
        QTest::newRow("Cascade") << u"mnuCascade"_s;
    }

    // Twenty windows do not fit side by side: they are arranged inside the workspace, over
    // each other where they must, and the frame keeps its place and size.
    void tileAndCascadeNeverTouchTheFrame()
    {
        QFETCH(QString, item);
        for (int k = 0; k < 20; ++k)
            m_frame->mnuNew->trigger();
        // Events still waiting from opening the windows are handled before the sizes are noted, so
        // that a late layout is not blamed on the menu item. The second call lets the effects of
        // the arranging arrive in the same way.
        QCoreApplication::processEvents();
        const QRect frameBefore = m_frame->geometry();
        const QRect workspaceBefore = workspaceRect();
        // The row gives the action's object name. A name that no child carries would give a null
        // pointer here.
        m_frame->mnuWindow->findChild<QAction *>(item)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(m_frame->geometry(), frameBefore);
        // Compared besides the frame, because scroll bars would make the viewport smaller without
        // changing the frame.
        QCOMPARE(workspaceRect(), workspaceBefore);
        const QList<QMdiSubWindow *> subs = m_frame->mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 20);
        for (QMdiSubWindow *sub : subs)
            QVERIFY2(workspaceRect().contains(sub->geometry()),
                qPrintable(
                    u"%1,%2 %3x%4"_s.arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())));
    }

    // --- where windows open ---

    void cascadedPlace_data()
    {
        // The step is 20, passed in by the test. A window of 345 by 249 in 600 by 500 has 255 to
        // spare across and 251 down. The smaller figure allows twelve whole steps, so there are
        // thirteen places, counted from 0 to 12.
        QTest::addColumn<QSize>("workspace");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("open");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("first") << QSize(600, 500) << QSize(345, 249) << 0 << QPoint(0, 0);
        QTest::newRow("second") << QSize(600, 500) << QSize(345, 249) << 1 << QPoint(20, 20);
        // With twelve windows open the next one starts at 240 and ends at 489 of 500. One step
        // further it would end at 509, so the row after this one is back at 0, 0.
        QTest::newRow("last that fits") << QSize(600, 500) << QSize(345, 249) << 12 << QPoint(240, 240);
        QTest::newRow("starts again") << QSize(600, 500) << QSize(345, 249) << 13 << QPoint(0, 0);
        // Only 51 is left below the window although there is plenty across. That allows two steps,
        // so the fourth window starts again at the top left.
        QTest::newRow("lower room decides") << QSize(900, 300) << QSize(345, 249) << 3 << QPoint(0, 0);
        QTest::newRow("window exactly as large") << QSize(345, 249) << QSize(345, 249) << 4 << QPoint(0, 0);
        // A window that does not fit at all is still placed at the top left, never at a negative
        // position.
        QTest::newRow("window larger") << QSize(300, 200) << QSize(345, 249) << 2 << QPoint(0, 0);
    }

    void cascadedPlace()
    {
        QFETCH(QSize, workspace);
        QFETCH(QSize, window);
        QFETCH(int, open);
        QFETCH(QPoint, place);
        QCOMPARE(vexmire::gui::cascadedPlace(workspace, window, open, 20), place);
    }

    // A side counts when it has room for the smallest report, and the preferred size is then cut
    // down to what is there. In "right, narrowed" 800 less 450 leaves 350, which is under the
    // preferred 480 but over the least 300.
    void besideRect_data()
    {
        QTest::addColumn<QRect>("occupied");
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<QVariant>("expected"); // a QRect, or nothing
        // The workspace is 800 x 600 at 0, 0; the smallest report is 300 x 200.
        QTest::newRow("right, whole")
            << QRect(0, 0, 400, 300) << QSize(380, 350) << QVariant(QRect(400, 0, 380, 350));
        QTest::newRow("right, narrowed")
            << QRect(0, 0, 450, 300) << QSize(480, 350) << QVariant(QRect(450, 0, 350, 350));
        // At the top of the occupied rectangle, 400, a height of 350 would end at 750. The place
        // is moved up to 250, so it ends at 600.
        QTest::newRow("right, kept inside at the bottom")
            << QRect(0, 400, 400, 200) << QSize(380, 350) << QVariant(QRect(400, 250, 380, 350));
        // Nothing is left on the right, and 420 on the left. There would also be 250 below, enough
        // for the least height, but a place at the side is preferred.
        QTest::newRow("left") << QRect(420, 50, 380, 300) << QSize(480, 350)
                              << QVariant(QRect(0, 50, 420, 350));
        // 100 on either side is too narrow. The 300 below is enough, so the height shrinks from
        // 350 to 300 and the left edge follows the occupied rectangle.
        QTest::newRow("below") << QRect(100, 0, 600, 300) << QSize(480, 350)
                               << QVariant(QRect(100, 300, 480, 300));
        QTest::newRow("above") << QRect(100, 350, 600, 250) << QSize(480, 350)
                               << QVariant(QRect(100, 0, 480, 350));
        // The room is 100 at either side, 100 above and 50 below, each under the smallest report,
        // so no place is returned.
        QTest::newRow("no room") << QRect(100, 100, 600, 450) << QSize(480, 350) << QVariant();
    }

    void besideRect()
    {
        QFETCH(QRect, occupied);
        QFETCH(QSize, preferred);
        QFETCH(QVariant, expected);
        const QRect workspace(0, 0, 800, 600);
        const auto place = vexmire::gui::besideRect(workspace, occupied, preferred, QSize(300, 200));
        // Whether there is a place at all is compared first, since reading an empty optional is
        // not allowed.
        QCOMPARE(place.has_value(), expected.isValid());
        if (!place)
            return;
        QCOMPARE(*place, expected.toRect());
        // These two hold for each row that yields a place, whatever rectangle the row expects.
        QVERIFY(workspace.contains(*place));
        QVERIFY(!place->intersects(occupied));
    }

    void newWindowsOpenCascadedInsideTheWorkspace()
    {
        m_frame->resize(900, 700);
        QList<QMdiSubWindow *> subs;
        for (int k = 0; k < 30; ++k) {
            m_frame->mnuNew->trigger();
            subs.append(m_frame->mdiArea()->activeSubWindow());
            // Checked right after each window opens, so the message names the first one that
            // leaves the workspace and gives the workspace size.
            QVERIFY2(workspaceRect().contains(subs.last()->geometry()),
                qPrintable(u"%1: %2,%3 %4x%5 in %6x%7"_s.arg(k)
                               .arg(subs.last()->x())
                               .arg(subs.last()->y())
                               .arg(subs.last()->width())
                               .arg(subs.last()->height())
                               .arg(workspaceRect().width())
                               .arg(workspaceRect().height())));
        }
        QCOMPARE(subs[0]->pos(), QPoint(0, 0));
        // The step is taken from the second window rather than written as a number. The test asks
        // only that it is above zero, the same in both directions and the same again for the third
        // window.
        const int step = subs[1]->x();
        QVERIFY(step > 0);
        QCOMPARE(subs[1]->pos(), QPoint(step, step));
        QCOMPARE(subs[2]->pos(), QPoint(2 * step, 2 * step));
        // Back at the top left once the next step would leave the workspace.
        QVERIFY(std::any_of(
            subs.cbegin() + 1, subs.cend(), [](const QMdiSubWindow *sub) { return sub->pos().isNull(); }));
    }

    // The size in "room below" is a default QSize, which is invalid, so the test leaves the frame
    // as it opened.
    void reportOpensBesideTheActiveDefinition_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<bool>("beside");
        QTest::newRow("room beside") << QSize(1400, 900) << true;
        // The frame's first size leaves room below the definition.
        QTest::newRow("room below") << QSize() << true;
        QTest::newRow("no room") << QSize(420, 400) << false;
    }

    void reportOpensBesideTheActiveDefinition()
    {
        QFETCH(QSize, frame);
        QFETCH(bool, beside);
        if (frame.isValid())
            m_frame->resize(frame);
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s, "Game A\tA\t\tSA\tTA\n");
        test::writeFile(path(u"roms/a.bin"_s), QByteArray());
        m_frame->mnuNew->trigger();
        // Noted before the scan opens the report, as the active window may be another one
        // afterwards.
        QMdiSubWindow *definition = m_frame->mdiArea()->activeSubWindow();
        DialogSeam::pushFileName(path(u"roms/a.bin"_s));
        m_frame->mnuScanGames->trigger();
        frmText *report = reportWindow(*m_frame->mdiArea());
        QVERIFY(report);
        const QRect placed = subOf(report)->geometry();
        // Lying inside the workspace is demanded only where a place beside the definition exists.
        QVERIFY2(workspaceRect().contains(placed) || !beside, qPrintable(QString::number(placed.width())));
        // This works both ways: with room the two must not overlap, and in the "no room" row they
        // must.
        QCOMPARE(!placed.intersects(definition->geometry()), beside);
        // The least size holds in each row. A report that finds no room overlaps the definition
        // instead of shrinking below it.
        QVERIFY(placed.width() >= frmText::minimumOuterSize(report).width());
        QVERIFY(placed.height() >= frmText::minimumOuterSize(report).height());
    }

    // --- drag and drop ---

    void droppedImagesAreAddedInTheOrderDropped()
    {
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s,
            "Game A\tA\t\tSA\tTA\nSkyrace Deluxe\tSKYRACE\t\tSCHEMEA\tSTARTA\nGame B\tB\t\tSB\tTB\n");
        // Three of the five names are in the master list, in whatever letter case: skyrace.bin,
        // a.bin and B.BIN. The other two, x.bin and notes.txt, are expected in the message.
        const QStringList dropped { path(u"roms/skyrace.bin"_s), path(u"roms/x.bin"_s), path(u"roms/a.bin"_s),
            path(u"other/B.BIN"_s), path(u"notes.txt"_s) };
        for (const QString &file : dropped)
            test::writeFile(file, QByteArray("image"));
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);
        // The entry is put straight into the table, so the list has to be refreshed before it
        // shows it.
        window->table().Games.append(test::entry(u"Existing"_s));
        window->RefreshGameList();

        // Onto the list, which hands the drop to its window.
        QVERIFY(dropFiles(window->lstGameList->viewport(), fileUrls(dropped)));
        // The new games follow the existing entry in the order of the drop. The master list has
        // Game A before Skyrace Deluxe, so its order would give a different result.
        QCOMPARE(test::menuTexts(window->table()),
            (QStringList { u"Existing"_s, u"Skyrace Deluxe"_s, u"Game A"_s, u"Game B"_s }));
        QCOMPARE(
            test::romPaths(window->table()).mid(1), (QStringList { dropped[0], dropped[2], dropped[3] }));
        // Trimmed because the stored field may be filled up with blanks.
        QCOMPARE(window->table().Games.at(3).ROMName.trimmed(), u"B"_s);
        QCOMPARE(window->lstGameList->count(), 4);
        QCOMPARE(DialogSeam::messages(),
            QStringList {
                u"The master list does not know these 2 files; they were not added:\n\"%1\"\n\"%2\""_s.arg(
                    dropped[1], dropped[4]) });
    }

    // A folder is no image, even one named as a game: it is neither added nor named.
    void droppedFoldersAreLeftOut()
    {
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s,
            "Skyrace Deluxe\tSKYRACE\t\tS\tT\nGame A\tA\t\tSA\tTA\n");
        QVERIFY(QDir().mkpath(path(u"drop/Skyrace"_s)));
        test::writeFile(path(u"drop/a.bin"_s), QByteArray("image"));
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);
        // A drop holding nothing but a folder is refused as a whole. With an image beside it the
        // drop is accepted and the folder is passed over without a word.
        QVERIFY(!dropFiles(window, fileUrls({ path(u"drop/Skyrace"_s) })));
        QVERIFY(dropFiles(window, fileUrls({ path(u"drop/Skyrace"_s), path(u"drop/a.bin"_s) })));
        QCOMPARE(test::menuTexts(window->table()), QStringList { u"Game A"_s });
        QCOMPARE(DialogSeam::messages(), QStringList());
    }

    // A folder named as a definition is taken by its name, as its drive is not looked at
    // while the drop lasts, and its read refuses it, named; no window opens.
    void droppedFolderNamedAsADefinitionIsRefusedByItsRead()
    {
        const QString folder = path(u"folder.vxn"_s);
        QVERIFY(QDir().mkpath(folder));
        // The count is taken before the drop, so the test does not depend on which windows the
        // frame opens by itself.
        const qsizetype before = m_frame->mdiArea()->subWindowList().size();
        QVERIFY(dropFiles(m_frame->mdiArea()->viewport(), fileUrls({ folder })));
        QCOMPARE(m_frame->mdiArea()->subWindowList().size(), before);
        QCOMPARE(DialogSeam::messages().size(), 1);
        // Only the beginning is compared; the reason after the colon is left open.
        QVERIFY2(DialogSeam::messages().first().startsWith(u"Could not read \"%1\": "_s.arg(folder)),
            qPrintable(DialogSeam::messages().first()));
    }

    // A dropped archive stands for its ROM images; one that cannot be read is named.
    void droppedArchivesAddTheirImages()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s,
            "Game A\tA\t\tSA\tTA\nSkyrace Deluxe\tSKYRACE\t\tSCHEMEA\tSTARTA\nGame B\tB\t\tSB\tTB\n");
        const QString set = path(u"set.zip"_s);
        // Two of the four are known games and x.bin is not. The file read.me appears neither in
        // the table nor in a message, although notes.txt, dropped by itself in an earlier test, is
        // named.
        test::makeArchive(set, test::ArchiveKind::Zip,
            { { u"b.bin"_s, "b" }, { u"sub/skyrace.BIN"_s, "s" }, { u"x.bin"_s, "x" },
                { u"read.me"_s, "r" } });
        test::writeFile(path(u"bad.7z"_s), "text");
        test::writeFile(path(u"a.bin"_s), "a");
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);

        QVERIFY(dropFiles(window, fileUrls({ path(u"a.bin"_s), path(u"bad.7z"_s), set })));
        // An image in an archive is addressed by the archive's path, a slash and its path inside,
        // letter case kept. The unreadable archive dropped between the two others does not stop
        // the one after it.
        QCOMPARE(test::romPaths(window->table()),
            (QStringList { path(u"a.bin"_s), set + u"/b.bin"_s, set + u"/sub/skyrace.BIN"_s }));
        QCOMPARE(test::menuTexts(window->table()),
            (QStringList { u"Game A"_s, u"Game B"_s, u"Skyrace Deluxe"_s }));
        // Unknown images are told first and unreadable archives after them, although bad.7z came
        // earlier in the drop.
        QCOMPARE(DialogSeam::messages(),
            (QStringList {
                u"The master list does not know this file; it was not added:\n\"%1/x.bin\""_s.arg(set),
                u"Could not read the archive \"%1\": It is not a ZIP or 7z archive."_s.arg(
                    path(u"bad.7z"_s)) }));
    }

    void droppedImagesStopAtTheLimit()
    {
        test::writeFile(
            Module1::AppFolder + u"vxmmasterlist.txt"_s, "Game A\tA\t\tSA\tTA\nGame B\tB\t\tSB\tTB\n");
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);
        // The table is filled directly to two short of the limit, so the drop itself crosses it.
        for (int k = 0; k < 4998; ++k)
            window->table().Games.append(test::entry(u"Old %1"_s.arg(k)));
        window->RefreshGameList();
        const QStringList dropped { path(u"1/a.bin"_s), path(u"2/b.bin"_s), path(u"unknown.bin"_s),
            path(u"3/a.bin"_s), path(u"4/b.bin"_s) };

        QVERIFY(dropFiles(window, fileUrls(dropped)));
        // Of the four known images the first two fill places 4999 and 5000, and the other two are
        // counted as not added. The unknown file is named on its own and is not part of that
        // count.
        QCOMPARE(window->table().GameCount(), 5000);
        QCOMPARE(test::romPaths(window->table()).mid(4998), (QStringList { dropped[0], dropped[1] }));
        QCOMPARE(window->lstGameList->count(), 5000);
        QCOMPARE(DialogSeam::messages(),
            (QStringList {
                u"The master list does not know this file; it was not added:\n\"%1\""_s.arg(dropped[2]),
                u"The definition is full: it holds at most 5000 games. 2 recognised ROM images were not added."_s }));
    }

    void manyUnknownImagesAreNamedInOneShortMessage()
    {
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_s, "Game A\tA\t\tSA\tTA\n");
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);
        QStringList dropped;
        for (int k = 1; k <= 23; ++k)
            dropped.append(path(u"u%1.bin"_s.arg(k, 2, 10, QLatin1Char('0'))));
        QVERIFY(dropFiles(window, fileUrls(dropped)));
        QCOMPARE(window->table().GameCount(), 0);
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QStringList lines = DialogSeam::messages().first().split(u'\n');
        // One heading, twenty names and the closing line make 22. The heading is at index 0, so
        // index 20 holds the twentieth name, and 23 less 20 leaves the "3 more".
        QCOMPARE(lines.size(), 22);
        QCOMPARE(lines.first(), u"The master list does not know these 23 files; they were not added:"_s);
        QCOMPARE(lines.at(20), u"\"%1\""_s.arg(path(u"u20.bin"_s)));
        QCOMPARE(lines.last(), u"and 3 more."_s);
    }

    void droppedDefinitionsOpen_data()
    {
        QTest::addColumn<bool>("ontoWindow");
        QTest::newRow("onto the workspace") << false;
        QTest::newRow("onto a definition window") << true;
    }

    void droppedDefinitionsOpen()
    {
        QFETCH(bool, ontoWindow);
        const QString a = writeDefinition(u"a.vxn"_s, { u"Skyrace"_s });
        // The ending is in capitals and the definition has two games, so the test can tell it from
        // the first file.
        const QString b = writeDefinition(u"b.VXN"_s, { u"Tunnel"_s, u"Run"_s });
        frmVXMDefinition *target = m_frame->openDefinitionWindow(u"Untitled"_s);
        QWidget *onto = ontoWindow ? static_cast<QWidget *>(target) : m_frame->mdiArea()->viewport();
        QVERIFY(dropFiles(onto, fileUrls({ a, b })));
        // In creation order the untitled window comes first, followed by the dropped files in the
        // order of the drop.
        const QList<QMdiSubWindow *> subs = m_frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 3);
        QCOMPARE(qobject_cast<frmVXMDefinition *>(subs[1]->widget())->DefinitionName(), a);
        QCOMPARE(qobject_cast<frmVXMDefinition *>(subs[2]->widget())->DefinitionName(), b);
        QCOMPARE(qobject_cast<frmVXMDefinition *>(subs[2]->widget())->table().GameCount(), 2);
        // Dropping a definition onto another one opens it in a window of its own; its games are
        // not put into the target.
        QCOMPARE(target->table().GameCount(), 0);
        // Listed once the list's own writer has written them.
        QTRY_COMPARE(RecentDefinitions::paths(), (QStringList { b, a }));
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void dropsThatAreNoFilesAreRefused()
    {
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_s);
        // The address ends in the name of an image, but it is not a local file.
        QVERIFY(!dropFiles(window, { QUrl(u"https://example.org/a.bin"_s) }));
        // The workspace takes definitions only.
        QVERIFY(!dropFiles(m_frame->mdiArea()->viewport(), fileUrls({ path(u"a.bin"_s) })));
        // Only the untitled window opened above is there.
        QCOMPARE(m_frame->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(window->table().GameCount(), 0);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // --- Open recent ---

    void openRecentListsTheLastEightOpenedOrSaved()
    {
        // The names count from 1 and the list from 0, so files[4] is d5.vxn. Ten files are opened,
        // then d5 again, then a new one is saved, which makes eleven names for eight places. The
        // oldest three, d1, d2 and d3, drop out, and d4 comes last.
        QStringList files;
        for (int k = 1; k <= 10; ++k)
            files.append(writeDefinition(u"d%1.vxn"_s.arg(k)));
        for (const QString &file : std::as_const(files))
            QVERIFY(m_frame->openDefinitionWindow(file));
        // Opened again: it moves to the top and is listed once.
        QVERIFY(m_frame->openDefinitionWindow(files[4]));
        // Saved under a new name: listed as soon as it is written.
        m_frame->mnuNew->trigger();
        const QString saved = path(u"saved & kept.vxn"_s);
        // The new definition has no name yet, so Save asks for one, and the answer has to be
        // waiting before it is triggered.
        DialogSeam::pushFileName(saved);
        m_frame->mnuSave->trigger();
        QVERIFY(QFile::exists(saved));

        const QStringList expected { saved, files[4], files[9], files[8], files[7], files[6], files[5],
            files[3] };
        QCOMPARE(RecentDefinitions::paths(), expected);
        QStringList shown = expected;
        // The stored path keeps its single '&'; only the menu text doubles it.
        shown[0] = path(u"saved && kept.vxn"_s);
        QCOMPARE(recentItems(*m_frame->mnuOpenRecent), shown);
        // The untitled window is not listed; the list outlives the frame.
        m_frame = std::make_unique<frmMain>();
        QCOMPARE(recentItems(*m_frame->mnuOpenRecent), shown);

        // Choosing one opens it as Open does.
        const int before = m_frame->mdiArea()->subWindowList().size();
        // Index 3 of the list above is files[8], which is d9.vxn.
        m_frame->mnuOpenRecent->actions().at(3)->trigger();
        QCOMPARE(m_frame->mdiArea()->subWindowList().size(), before + 1);
        QCOMPARE(m_frame->activeDefinition()->DefinitionName(), files[8]);
        // Opening a file notes it away from the window's thread, so the test polls until it has
        // moved to the top.
        QTRY_COMPARE(RecentDefinitions::paths().first(), files[8]);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // The list is written beside the window's thread, and at the latest as the frame goes.
    void openedFileListedEvenIfTheFrameGoesAtOnce()
    {
        const QString file = writeDefinition(u"brief.vxn"_s);
        QVERIFY(m_frame->openDefinitionWindow(file));
        m_frame.reset();
        // Compared without waiting: the frame must have finished writing the list by the time it
        // is destroyed.
        QCOMPARE(RecentDefinitions::paths(), QStringList { file });
        m_frame = std::make_unique<frmMain>();
    }

    void missingRecentFileIsDimmedAndRefused()
    {
        const QString kept = writeDefinition(u"kept.vxn"_s);
        const QString gone = writeDefinition(u"gone.vxn"_s);
        // Opened first, so it stands below the kept file, the newest entry being on top.
        QVERIFY(m_frame->openDefinitionWindow(gone));
        QVERIFY(m_frame->openDefinitionWindow(kept));
        QVERIFY(QFile::remove(gone));

        RecentMenu &menu = *m_frame->mnuOpenRecent;
        // The list is read anew on each try, which also refreshes the menu. The actions are
        // therefore fetched only after this line, from the menu as it now stands.
        QTRY_COMPARE(recentItems(menu), (QStringList { kept, gone }));
        QAction *keptItem = menu.actions().at(0);
        QAction *goneItem = menu.actions().at(1);
        // Dimmed, yet it can be chosen.
        QVERIFY(goneItem->isEnabled());
        const QColor dimmed = menu.palette().color(QPalette::Disabled, QPalette::Text);
        // If the palette had the same colour for enabled and disabled text, the comparisons below
        // would prove nothing.
        QVERIFY(menu.palette().color(QPalette::Active, QPalette::Text) != dimmed);
        // Both colour roles are checked, as a style may draw the text of an item with either of
        // them.
        QCOMPARE(menu.styleOptionFor(goneItem).palette.color(QPalette::Text), dimmed);
        QCOMPARE(menu.styleOptionFor(goneItem).palette.color(QPalette::WindowText), dimmed);
        QVERIFY(menu.styleOptionFor(keptItem).palette.color(QPalette::Text) != dimmed);

        const int before = m_frame->mdiArea()->subWindowList().size();
        goneItem->trigger();
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not read \"%1\": No such file or directory."_s.arg(gone) });
        QCOMPARE(m_frame->mdiArea()->subWindowList().size(), before);
        // Choosing the missing file is what takes it off the list. Until then it was only dimmed.
        QCOMPARE(RecentDefinitions::paths(), QStringList { kept });
        QCOMPARE(recentItems(menu), QStringList { kept });
    }

    void unreadableRecentFileStaysListed()
    {
        // A file that exists but is no definition the program can read is not dropped.
        const QString folder = path(u"folder.vxn"_s);
        QVERIFY(QDir().mkpath(folder));
        // Put on the list directly, since a folder cannot get there by being opened.
        RecentDefinitions::add(folder);
        m_frame->mnuOpenRecent->refresh();
        m_frame->mnuOpenRecent->actions().at(0)->trigger();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(folder), qPrintable(DialogSeam::messages().first()));
        // The difference from the test before is that something still exists at this path, so the
        // failed read leaves the entry alone.
        QCOMPARE(RecentDefinitions::paths(), QStringList { folder });
    }

    void emptyRecentListGreysTheItem()
    {
        // init() has cleared the settings, so the list is empty here. The action asked for is the
        // one that stands for the submenu in its parent menu.
        QVERIFY(!m_frame->mnuOpenRecent->menuAction()->isEnabled());
        RecentDefinitions::add(writeDefinition(u"one.vxn"_s));
        // The list was changed directly and not through the frame, so the menu is told to read it
        // again.
        m_frame->mnuOpenRecent->refresh();
        QVERIFY(m_frame->mnuOpenRecent->menuAction()->isEnabled());
    }
};

// As the class with Q_OBJECT is declared in this source file, its moc output has to be included
// here, after the class.
VEXMIRE_TEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
