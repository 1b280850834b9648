// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/frmText.h"

#include "support/ShellFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// Collects every frmText among the MDI subwindows, in subWindowList() order. A list rather than a
// single pointer lets a test prove that there is exactly one report window, or none.
QList<frmText *> reportWindows(frmMain &frame)
{
    QList<frmText *> found;
    for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList()) {
        if (auto *window = qobject_cast<frmText *>(sub->widget()))
            found.append(window);
    }
    return found;
}

// The child must sit directly inside its QMdiSubWindow. With any other parent the cast gives null,
// and setActiveSubWindow(nullptr) deactivates the active window instead of raising an error.
void activate(frmMain &frame, QWidget *child)
{
    frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(child->parentWidget()));
}

} // namespace

// Drives the add-all and scan commands through a real main frame. A test queues the file dialog's
// answer with DialogSeam::pushFileName, triggers a menu action or button, then inspects game
// tables, report text and recorded messages. init() and cleanup() run around each test and each
// data row, so the folders and the frame are fresh every time.
class TestFolderGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    QString m_roms; // a.bin (recognised), b.bin (not), skyrace.bin (recognised)
    QString m_otherRoms; // z.bin (not)

    // Callers append names such as "roms/" directly, so the result has to end with a separator.
    QString root() const { return test::folder(m_dir->path()); }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        test::resetShell();
        m_dir = std::make_unique<QTemporaryDir>();
        Module1::AppFolder = root() + u"program/"_qs;
        // The second tab-separated column holds the names that match a.bin and skyrace.bin; b.bin
        // and z.bin have no row. The first column is the title that add-all puts into the menu
        // entry.
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_qs,
            "Game A\tA\t\tSA\tTA\nSkyrace Deluxe\tSKYRACE\t\tSCHEMEA\tSTARTA\n");
        m_roms = root() + u"roms/"_qs;
        m_otherRoms = root() + u"other/"_qs;
        // All files are empty, so recognition in these tests can depend on the file name alone,
        // not on content.
        for (const QString &path : { m_roms + u"a.bin"_qs, m_roms + u"b.bin"_qs, m_roms + u"skyrace.bin"_qs,
                 m_roms + u"readme.txt"_qs, m_otherRoms + u"z.bin"_qs })
            test::writeFile(path, QByteArray());
        // The frame has to be shown: isVisible() on a report window, checked in a later test, is
        // true only if its ancestors are visible too.
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
    }

    void cleanup()
    {
        // The frame goes first, or the check for leftover windows would find it. The cancel switch
        // is then turned off so that it can't leak into the next test, and the folder is removed
        // last.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        DialogSeam::cancelLongCommands(false);
        m_dir.reset();
    }

    void addAllAppendsToTheActiveDefinitionOnly()
    {
        frmVXMDefinition *first = m_frame->openDefinitionWindow(u"Untitled"_qs);
        frmVXMDefinition *second = m_frame->openDefinitionWindow(u"Untitled 2"_qs);
        QVERIFY(first && second);
        first->table().Games.append(test::entry(u"Existing"_qs));
        // The game was appended straight to the table, so the list box has to be brought into line
        // by hand.
        first->RefreshGameList();
        // The second window was opened last; activating the first shows that the command goes by
        // the active window, not the newest one.
        activate(*m_frame, first);

        // Any file of the folder stands for all its images, also one that is no image.
        DialogSeam::pushFileName(m_roms + u"readme.txt"_qs);
        m_frame->mnuAddAll->trigger();

        const auto requests = DialogSeam::fileRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, DialogSeam::FileDialogKind::Open);
        QCOMPARE(requests.first().filter, u"*.bin *.zip *.7z|*.bin *.zip *.7z"_qs);
        QCOMPARE(requests.first().initialName, QString());

        // One existing game plus a.bin and skyrace.bin gives 3. The unrecognised b.bin is left out
        // without a message, and the existing entry keeps index 0.
        QCOMPARE(first->table().GameCount(), 3);
        QCOMPARE(first->table().Games.at(1).ROMFileName.trimmed(), m_roms + u"a.bin"_qs);
        QCOMPARE(first->table().Games.at(2).MenuEntry.trimmed(), u"Skyrace Deluxe"_qs);
        QCOMPARE(first->lstGameList->count(), 3);
        QCOMPARE(first->lstGameList->lineText(2).trimmed(), u"Skyrace Deluxe"_qs);
        QCOMPARE(second->table().GameCount(), 0);
        QCOMPARE(second->lstGameList->count(), 0);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void addAllReportsAMissingMasterListOnce()
    {
        QVERIFY(QFile::remove(Module1::AppFolder + u"vxmmasterlist.txt"_qs));
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_qs);
        DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
        window->cmdAddAll->click();
        QCOMPARE(window->table().GameCount(), 0);
        // Comparing the whole list proves a single message, although the folder holds three
        // images.
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"\"vxmmasterlist.txt\" was not found in the program folder \"%1\"."_qs.arg(
                Module1::AppFolder) });
    }

    void cancelledAddAllChangesNothing_data()
    {
        QTest::addColumn<bool>("cancelDialog");
        // True cancels at the file dialog; false picks a file and cancels the running command
        // instead.
        QTest::newRow("file dialog") << true;
        QTest::newRow("progress") << false;
    }
    void cancelledAddAllChangesNothing()
    {
        QFETCH(bool, cancelDialog);
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_qs);
        window->table().Games.append(test::entry(u"Existing"_qs));
        window->RefreshGameList();
        // A copy taken before the command, so the later comparison covers the table's contents and
        // not just the number of games.
        const GameTable before = window->table();
        if (cancelDialog)
            DialogSeam::pushFileName(u"   "_qs); // a blank answer counts as cancel
        else {
            DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
            DialogSeam::cancelLongCommands(true);
        }
        window->cmdAddAll->click();
        QCOMPARE(window->table(), before);
        QCOMPARE(window->lstGameList->count(), 1);
        QVERIFY(DialogSeam::messages().isEmpty());
        // A null override cursor means that the busy state was also undone on the cancel path.
        QVERIFY(!QApplication::overrideCursor());
    }

    void scanShowsTheReport()
    {
        DialogSeam::pushFileName(m_roms + u"b.bin"_qs);
        m_frame->mnuScanGames->trigger();
        frmText *window = reportWindow(*m_frame->mdiArea());
        QVERIFY(window);
        // One arg() call fills both %1 places. The folder ends with a slash, so "%1b.bin" becomes
        // a full path. The counts are 2 and 1 because readme.txt is no image and isn't counted.
        const QString expected
            = u"Scan of directory %1\n\nROM images not recognized in master list:\n%1b.bin\n\n"
              "ROM images recognized: 2\nROM images not recognized: 1"_qs.arg(m_roms);
        QCOMPARE(window->txtField->toPlainText(), expected);
        // The stored report differs from the shown text in two ways: it ends with a line break,
        // and its breaks are CR LF.
        QCOMPARE(ReportText(), QString(expected + u'\n').replace(u"\n"_qs, u"\r\n"_qs));
        QVERIFY(window->cmdRefresh->isHidden());
        QCOMPARE(window->parentWidget()->windowTitle(), QString());
        QCOMPARE(m_frame->mdiArea()->activeSubWindow()->widget(), window);
        QVERIFY(!QApplication::overrideCursor());

        // A second scan: the same window, the whole text replaced.
        DialogSeam::pushFileName(m_otherRoms + u"z.bin"_qs);
        m_frame->mnuScanGames->trigger();
        // Comparing pointers shows both that the window was reused and that no second one was
        // opened.
        QCOMPARE(reportWindows(*m_frame), QList<frmText *> { window });
        QVERIFY(window->txtField->toPlainText().startsWith(u"Scan of directory %1\n"_qs.arg(m_otherRoms)));
        QVERIFY(window->txtField->toPlainText().endsWith(u"\n%1z.bin\n\nROM images recognized: 0\n"
                                                         "ROM images not recognized: 1"_qs.arg(m_otherRoms)));
    }

    void cancelledScanShowsNoReport_data()
    {
        QTest::addColumn<bool>("cancelDialog");
        QTest::newRow("file dialog") << true;
        QTest::newRow("progress") << false;
    }
    void cancelledScanShowsNoReport()
    {
        QFETCH(bool, cancelDialog);
        DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
        m_frame->mnuScanGames->trigger();
        frmText *window = reportWindow(*m_frame->mdiArea());
        QVERIFY(window);
        const QString shown = window->txtField->toPlainText();

        // The first scan had to finish uncancelled to open the window. In the "file dialog" row no
        // name is queued for the second scan, which then counts as cancelled.
        if (!cancelDialog) {
            DialogSeam::pushFileName(m_otherRoms + u"z.bin"_qs);
            DialogSeam::cancelLongCommands(true);
        }
        m_frame->mnuScanGames->trigger();
        // The open window keeps its text; the report itself was emptied.
        QCOMPARE(reportWindow(*m_frame->mdiArea()), window);
        QCOMPARE(window->txtField->toPlainText(), shown);
        QCOMPARE(ReportText(), QString());
        // Refresh loads the current report, now empty, into the window. click() also works on a
        // hidden button, provided it is enabled.
        window->cmdRefresh->click();
        QCOMPARE(window->txtField->toPlainText(), QString());
        QVERIFY(!QApplication::overrideCursor());
    }

    void cancelledFirstScanOpensNoWindow()
    {
        DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
        DialogSeam::cancelLongCommands(true);
        m_frame->mnuScanGames->trigger();
        // The window appears only once a scan has completed, so cancelling the first one leaves
        // none behind.
        QVERIFY(reportWindows(*m_frame).isEmpty());
    }

    void scanAfterCloseOpensTheWindowAgain()
    {
        DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
        m_frame->mnuScanGames->trigger();
        // QPointer turns null when the window is deleted, which makes the deletion testable.
        QPointer<frmText> first = reportWindow(*m_frame->mdiArea());
        QVERIFY(first);
        QVERIFY(qobject_cast<QMdiSubWindow *>(first->parentWidget())->close());
        // Closing merely posts the deletion. Without a return to the event loop, deferred deletes
        // have to be sent explicitly by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(!reportWindow(*m_frame->mdiArea()));

        DialogSeam::pushFileName(m_otherRoms + u"z.bin"_qs);
        m_frame->mnuScanGames->trigger();
        frmText *second = reportWindow(*m_frame->mdiArea());
        QVERIFY(second);
        QVERIFY(second->isVisible());
        QCOMPARE(reportWindows(*m_frame).size(), 1);
        QVERIFY(second->txtField->toPlainText().contains(m_otherRoms + u"z.bin"_qs));
    }

    void reportWindowKeepsItsMinimumSize()
    {
        DialogSeam::pushFileName(m_roms + u"a.bin"_qs);
        m_frame->mnuScanGames->trigger();
        frmText *window = reportWindow(*m_frame->mdiArea());
        QVERIFY(window);
        auto *outer = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        // At 96 dpi a pixel is 15 twips: the minimum is 321 x 245, the margin 24 x 44, and the
        // text field at minimum size 297 x 201, placed at (8, 8).
        const QSize minimum = twipsSize(4815, 3675, window);
        const QSize margin = twipsSize(360, 660, window);

        outer->resize(40, 30);
        QCOMPARE(outer->size(), minimum);
        QCOMPARE(window->txtField->size(), minimum - margin);
        QCOMPARE(window->txtField->pos(), twipsRect(120, 120, 0, 0, window).topLeft());

        const QSize large = minimum + QSize(200, 150);
        outer->resize(large);
        QCOMPARE(outer->size(), large);
        QCOMPARE(window->txtField->size(), large - margin);

        // Width and height are limited separately: the wider width is kept while the height of 10
        // is raised to the minimum.
        outer->resize(minimum.width() + 50, 10);
        QCOMPARE(outer->size(), QSize(minimum.width() + 50, minimum.height()));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here as well.
VEXMIRE_TEST_MAIN(TestFolderGui)
#include "tst_folder_gui.moc"
