// SPDX-License-Identifier: GPL-3.0-or-later
// Images known by their content in the window: Scan, Add all, a drop and the entry editor's
// ROM "..." see the folder as vexmire-cli does, and name the damaged DAT in a message.
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/frmText.h"

#include "support/ModalDialog.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestArchives.h"
#include "support/TestDats.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// Turns entries into plain string lists, which QCOMPARE can compare as a whole, so both the fields
// and the order of the entries count.
QList<QStringList> tableFields(const GameTable &table)
{
    QList<QStringList> fields;
    for (const GameEntry &entry : table.Games)
        fields.append(test::fieldsOf(entry));
    return fields;
}

} // namespace

// The tests share one pair of folders built by test::makeContentFolders(), and take their expected
// report, entries and note from helpers that describe those same folders. A change to the folders
// therefore has to be matched in the helpers.
class TestContentGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Must be destroyed before the folder, hence declared after it; cleanup() keeps the same
    // order.
    std::unique_ptr<frmMain> m_frame;
    QString m_roms;

private Q_SLOTS:
    void initTestCase()
    {
        test::keepUserSettingsApart();
        // The ROM folder includes an archive, pack.zip, so the tests depend on the archive tools.
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
    }

    void init()
    {
        // Making the folder may fail, so the pointer is checked before its path is used. A failure
        // here keeps the test function from running.
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        Module1::AppFolder = test::folder(m_dir->path()) + u"program/"_qs;
        m_roms = test::folder(m_dir->path()) + u"roms/"_qs;
        // Both folders are filled before the frame is made.
        test::makeContentFolders(Module1::AppFolder, m_roms);
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
    }

    void cleanup()
    {
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        m_dir.reset();
    }

    void scanEndsWithTheImagesKnownByContent()
    {
        // Only one file is picked, yet the report expected below is that of the whole folder: the
        // file merely says which folder to scan.
        DialogSeam::pushFileName(m_roms + u"stranger.bin"_qs);
        m_frame->mnuScanGames->trigger();
        frmText *window = reportWindow(*m_frame->mdiArea());
        QVERIFY(window);
        QCOMPARE(window->txtField->toPlainText(), test::contentFolderReport(m_roms).join(u'\n'));
        QCOMPARE(DialogSeam::messages(), QStringList { test::contentFolderNote(Module1::AppFolder) });
    }

    void addAllAndADropTakeThemAsTheNameWould()
    {
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_qs);
        QVERIFY(window);
        // As with Scan, picking one file takes in its whole folder.
        DialogSeam::pushFileName(m_roms + u"Skyrace.bin"_qs);
        window->cmdAddAll->click();
        QCOMPARE(tableFields(window->table()), test::contentFolderEntries(m_roms));
        QCOMPARE(DialogSeam::messages(), QStringList { test::contentFolderNote(Module1::AppFolder) });

        frmVXMDefinition *dropped = m_frame->openDefinitionWindow(u"Untitled 2"_qs);
        QVERIFY(dropped);
        // Here only the dropped files count, not their folder. The stranger matches nothing and
        // gives no entry, so three files make two entries, at positions 0 and 2 of the folder's
        // list.
        QVERIFY(test::dropFiles(dropped,
            test::fileUrls(
                { m_roms + u"lab copy.bin"_qs, m_roms + u"pack.zip"_qs, m_roms + u"stranger.bin"_qs })));
        QCOMPARE(tableFields(dropped->table()),
            (QList<QStringList> {
                test::contentFolderEntries(m_roms).at(0), test::contentFolderEntries(m_roms).at(2) }));
        const QStringList messages = DialogSeam::messages();
        // The seam still holds the message from Add all. The drop adds two: the note about the DAT
        // and one that ends with the file left out.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(1), test::contentFolderNote(Module1::AppFolder));
        QVERIFY2(messages.at(2).endsWith(u"\n\"%1stranger.bin\""_qs.arg(m_roms)), qPrintable(messages.at(2)));
    }

    void editorBrowseFillsTheEntry()
    {
        frmVXMDefinition *window = m_frame->openDefinitionWindow(u"Untitled"_qs);
        QVERIFY(window);
        QStringList shown, filled;
        const bool showed = test::withModalDialog<frmEdit>([window] { window->cmdAdd->click(); },
            [&](frmEdit &editor) {
                // Queued before the click, because Browse asks for the file at once.
                DialogSeam::pushFileName(m_roms + u"my skyrace.bin"_qs);
                editor.cmdBrowse->click();
                // Buffer and fields are copied out while the editor is open, as the comparisons
                // run after it has been dismissed. The fields are listed in the order of
                // test::fieldsOf(), so both lists can be held against the same expected entry.
                filled = test::fieldsOf(Module1::EditBuffer);
                shown = QStringList { editor.txtMenuEntry->text(), editor.txtROMFileName->text(),
                    editor.txtManualFileName->text(), editor.txtROMName->text(),
                    editor.cboBankswitching->currentText(), editor.cboStartup->currentText() };
                editor.done(QDialog::Rejected);
            },
            [](frmEdit &editor) { editor.done(QDialog::Rejected); });
        QVERIFY(showed);
        // The entry as identification fills it; the editor shows ROM names upper-cased.
        const QStringList expected = test::contentFolderEntries(m_roms).at(1);
        QCOMPARE(filled, expected);
        QStringList upper = expected;
        // Index 3 is the ROM name, after the menu entry, the ROM file and the manual. A copy is
        // changed, since the buffer was compared with the spelling as identified.
        upper[3] = upper[3].toUpper();
        QCOMPARE(shown, upper);
        QCOMPARE(DialogSeam::messages(), QStringList { test::contentFolderNote(Module1::AppFolder) });
    }
};

VEXMIRE_TEST_MAIN(TestContentGui)
#include "tst_content_gui.moc"
