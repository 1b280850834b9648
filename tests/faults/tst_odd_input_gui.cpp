// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Main.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"
#include "gui/identify/frmText.h"

#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestSupport.h"

#include "core/app/SettingsFile.h"
#include "core/definition/DefinitionFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// The menu text the master list gives for the Greek game. oddGames() and the list file share this
// constant, so a test can tell a found or reloaded entry by plain comparison.
const QString kGreekMenu
    = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u03c0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1"_qs;
const QString kGreekName = u"\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"_qs; // lower case
// The master list holds this form while the files on disk carry kGreekName, so a match needs case
// folding beyond ASCII, down to the accented last letter.
const QString kGreekKey = u"\u0395\u039b\u039b\u0397\u039d\u0399\u039a\u0386"_qs; // the same, upper case

// A path of exactly `length` characters below the folder, its folders created.
QString longPathWithFolders(const QString &folder, qsizetype length, const QString &ending)
{
    // The length counts the whole path, folder and ending included. On Linux the limit of 4096
    // bytes includes the closing null, so a path of 4096 characters is already too long to open.
    const QString path = test::pathOfLength(folder, length, ending);
    // Creates the parent folders but not the file, so a test can check afterwards that its folder
    // is still empty.
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// Three games whose texts hold quotes, "#", spaces, Greek letters, a dash and accents. Each call
// builds a fresh equal table, so a test can fill a window from one and compare with another. The
// order counts: the Greek game is row 1 in the open test.
GameTable oddGames()
{
    GameTable table;
    table.Games.append(test::entry(u"Quoted \"game\" #3"_qs, u"/roms \u00fc/\"Quoted\".bin"_qs,
        u"/docs #/Read me \"now\".txt"_qs, u"QU #3 \u00dc"_qs, u"F8"_qs, u"ST"_qs));
    table.Games.append(test::entry(
        kGreekMenu, u"/roms/"_qs + kGreekName + u".bin"_qs, QString(), kGreekName, u"E0"_qs, u"ST"_qs));
    // The ROM name is the first eight characters of the file's base name: "Space Game #1" gives
    // "Space Ga".
    table.Games.append(test::entry(u"Space Game #1 \u2014 \u00c9dition"_qs, u"/roms/Space Game #1.bin"_qs,
        QString(), u"Space Ga"_qs, u"F8"_qs, u"ST"_qs));
    return table;
}

// Collects the frame's MDI children that are definition windows; qobject_cast gives null for other
// kinds, such as a scan report. The frame owns the windows, so the pointers must not be used after
// it is reset.
QList<frmVXMDefinition *> definitionWindows(frmMain &frame)
{
    QList<frmVXMDefinition *> windows;
    for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList()) {
        if (auto *window = qobject_cast<frmVXMDefinition *>(sub->widget()))
            windows.append(window);
    }
    return windows;
}

} // namespace

// The windows with odd but valid input: names with spaces, quotes, "#" and non-Latin letters,
// paths of 4096 characters, and a definition named like an untitled window.
class TestOddInputGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The process's working folder before the first test. Some tests move into their temporary
    // folder, and cleanup() comes back here.
    QString m_workingFolder;

    // Names are appended to this directly, so it has to end in a separator. It dereferences m_dir
    // and so works only between init() and cleanup().
    QString root() const { return test::folder(m_dir->path()); }

    // A program folder whose own name is odd, with a master list that knows two odd names.
    void makeProgramFolder()
    {
        // The trailing slash is needed, since file names are joined to AppFolder as they stand.
        Module1::AppFolder = root() + u"prog \"odd\" #1 \u00fc/"_qs;
        // Each line has five fields parted by tabs: menu text, the name to match, an empty field,
        // bankswitching and startup code. "Space Game #1" is thus matched by "Space Game #1.bin"
        // and brings the longer menu text and F8. The list is written as UTF-8.
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_qs,
            (u"Space Game #1 \u2014 \u00c9dition\tSpace Game #1\t\tF8\tST\n"_qs + kGreekMenu + u'\t'
                + kGreekKey + u"\t\tE0\tST\n"_qs)
                .toUtf8());
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::keepUserSettingsApart();
        // Taken once, before a test can change it.
        m_workingFolder = QDir::currentPath();
    }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        // makeProgramFolder() reaches through m_dir, so a missing folder has to stop the test
        // here.
        QVERIFY(m_dir);
        makeProgramFolder();
    }

    void cleanup()
    {
        // Tests that hold their frame by pointer reset it at their end, so a window found here was
        // left behind.
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        // Leave the temporary folder before it is deleted, or the process would be left with a
        // working folder that no longer exists.
        QDir::setCurrent(m_workingFolder);
        m_dir.reset();
    }

    // One round through two runs of the program: settings and a definition are read, the
    // definition is sorted and saved, the frame writes its settings on closing, and a second start
    // through Main() has to find all of it again.
    void oddNamesThroughOpenSaveAndSettings()
    {
        const QString card = u"/media/\u03a3 \"card\" #1/"_qs; // not in Windows-1252
        // Has to be on disk before the frame is made; the destination is compared right after the
        // frame is shown.
        test::writeFile(Module1::AppFolder + u"settings.dat"_qs, serializeSettings(card));
        const QString definition = root() + u"defs #/my \"best\" \u6e38\u620f.vxn"_qs;
        QVERIFY(QDir().mkpath(root() + u"defs #"_qs));
        QVERIFY(writeDefinitionFile(definition, oddGames()).ok());

        auto frame = std::make_unique<frmMain>();
        frame->show();
        QCOMPARE(Module1::BurnLocation, card);
        // The answer is queued first because the menu command asks for the file name while it
        // runs.
        DialogSeam::pushFileName(definition);
        frame->mnuOpen->trigger();
        frmVXMDefinition *window = frame->activeDefinition();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), definition);
        QCOMPARE(window->table(), oddGames());
        QCOMPARE(window->lstGameList->lineText(1).trimmed(), kGreekMenu);

        // Sorted and saved: every character comes back.
        window->cmdSort->click();
        window->cmdSave->click();
        QCOMPARE(DialogSeam::messages(), QStringList());
        // The expected order comes from sorting a separate copy, so the window's own table is not
        // compared with itself.
        GameTable sorted = oddGames();
        sorted.sortByMenuEntry();
        QCOMPARE(readDefinitionFile(definition)->table, sorted);

        const QString other = u"/mnt/#2 'x' \u00e9/"_qs; // fits Windows-1252
        Module1::BurnLocation = other;
        // Closing writes the settings, so it comes before the frame is destroyed and before the
        // file is read.
        QVERIFY(frame->close());
        frame.reset();
        // The bytes are compared raw: the accented letter is the single byte E9 of Windows-1252,
        // not the two bytes of UTF-8, and the line ends in CR LF.
        QCOMPARE(
            test::readFile(Module1::AppFolder + u"settings.dat"_qs), QByteArray("/mnt/#2 'x' \xe9/\r\n"));

        // The next run: the destination is back, and the command line names the file
        // relative to the working folder, quotes, spaces and all.
        QVERIFY(QDir::setCurrent(root()));
        // Kept in a local because the reset that stands for a new process clears the module's
        // state.
        const QString appFolder = Module1::AppFolder;
        Module1::reset();
        // Tells Main() which program folder to use. It is unset right after the start, since the
        // environment is shared by all later tests of this process.
        qputenv("VEXMIRE_PROGRAM_FOLDER", appFolder.toUtf8());
        frame = Main(u"defs #/my \"best\" \u6e38\u620f.vxn"_qs, QString());
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
        QCOMPARE(Module1::AppFolder, appFolder);
        QCOMPARE(Module1::BurnLocation, other);
        QCOMPARE(DialogSeam::messages(), QStringList());
        const QList<frmVXMDefinition *> windows = definitionWindows(*frame);
        QCOMPARE(windows.size(), 1);
        // The relative argument has become the full path, with its quotes kept as part of the
        // name.
        QCOMPARE(windows.first()->DefinitionName(), definition);
        QCOMPARE(windows.first()->table(), sorted);
        frame.reset();
    }

    // Four ways to hand the program a path it cannot open: two that read and two that write.
    void pathsOf4096Characters_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("Open dialog") << u"open"_qs;
        QTest::newRow("command line") << u"command line"_qs;
        QTest::newRow("Save dialog of an untitled definition") << u"save"_qs;
        QTest::newRow("Save as") << u"save as"_qs;
    }
    void pathsOf4096Characters()
    {
        QFETCH(QString, where);
        const QString longPath = longPathWithFolders(root(), 4096, u".vxn"_qs);
        QCOMPARE(longPath.size(), 4096);
        // Picks the expected outcome: a failed read opens no definition window, a failed write
        // leaves the untitled one as it was.
        const bool reading = where == u"open"_qs || where == u"command line"_qs;
        std::unique_ptr<frmMain> frame;
        frmVXMDefinition *window = nullptr;
        if (where == u"command line"_qs) {
            qputenv("VEXMIRE_PROGRAM_FOLDER", Module1::AppFolder.toUtf8());
            // Main() tries the file itself during the start, so this row needs no further step
            // below.
            frame = Main(longPath, QString());
            qunsetenv("VEXMIRE_PROGRAM_FOLDER");
        } else {
            frame = std::make_unique<frmMain>();
            frame->show();
        }
        if (where == u"open"_qs) {
            DialogSeam::pushFileName(longPath);
            frame->mnuOpen->trigger();
        } else if (!reading) {
            frame->mnuNew->trigger();
            window = frame->activeDefinition();
            QVERIFY(window);
            // table() gives access to the window's own table. The list does not follow by itself,
            // hence the refresh; the count of 3 below relies on it.
            window->table() = oddGames();
            window->RefreshGameList();
            DialogSeam::pushFileName(longPath);
            if (where == u"save"_qs)
                frame->mnuSave->trigger();
            else
                frame->mnuSaveAs->trigger();
        }
        // Exactly one message, with the path uncut. Both values go into one arg() call, which
        // fills the places in a single pass, so nothing in the path can be taken for a
        // placeholder.
        QCOMPARE(DialogSeam::messages(),
            QStringList(u"Could not %1 \"%2\": File name too long."_qs.arg(
                reading ? u"read"_qs : u"write"_qs, longPath)));
        QVERIFY(frame->isVisible());
        if (reading) {
            QVERIFY(definitionWindows(*frame).isEmpty());
        } else {
            // The failed save must not rename the window to the path it could not write, nor lose
            // its games.
            QCOMPARE(definitionWindows(*frame), QList<frmVXMDefinition *> { window });
            QCOMPARE(window->DefinitionName(), u"Untitled"_qs);
            QCOMPARE(window->table(), oddGames());
            QCOMPARE(window->lstGameList->count(), 3);
        }
        // No partial or temporary file may stay behind in the deep folder.
        QVERIFY(QDir(QFileInfo(longPath).path()).isEmpty());
        frame.reset();
    }

    // "Untitled.vxn" on the command line: an existing file is read and saved back in place;
    // a missing one opens an empty untitled window whose Save asks for a name.
    void definitionNamedLikeAnUntitledWindow_data()
    {
        QTest::addColumn<QString>("argumentText");
        QTest::addColumn<bool>("exists");
        QTest::newRow("Untitled.vxn, missing") << u"Untitled.vxn"_qs << false;
        QTest::newRow("Untitled.vxn, existing") << u"Untitled.vxn"_qs << true;
        QTest::newRow("odd untitled name, existing") << u"Untitled #2 \"\u00fc\" \u6e38.vxn"_qs << true;
        QTest::newRow("odd untitled name, missing") << u"Untitled #2 \"\u00fc\" \u6e38.vxn"_qs << false;
    }
    void definitionNamedLikeAnUntitledWindow()
    {
        QFETCH(QString, argumentText);
        QFETCH(bool, exists);
        // The argument is a bare file name, so it is resolved against this folder.
        QVERIFY(QDir::setCurrent(root()));
        const QString file = root() + argumentText;
        if (exists)
            QVERIFY(writeDefinitionFile(file, oddGames()).ok());
        qputenv("VEXMIRE_PROGRAM_FOLDER", Module1::AppFolder.toUtf8());
        std::unique_ptr<frmMain> frame = Main(argumentText, QString());
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
        QCOMPARE(DialogSeam::messages(), QStringList());
        frmVXMDefinition *window = frame->activeDefinition();
        QVERIFY(window);
        // A file that was read is known by its full path; a missing one leaves the argument text,
        // ending included, as the window's name.
        QCOMPARE(window->DefinitionName(), exists ? file : argumentText);
        QCOMPARE(window->windowTitle(), exists ? file : argumentText);
        QCOMPARE(window->table().GameCount(), exists ? 3 : 0);

        // Makes the table differ from what was loaded: 3 games become 4, or 0 become 1. The
        // comparison after the save then proves that a new file was written.
        window->table().Games.append(test::entry(u"Added"_qs));
        window->RefreshGameList();
        const QString chosen = root() + u"chosen.vxn"_qs;
        // Queued in both cases. With an existing file it has to stay unused, which the missing
        // "chosen.vxn" proves.
        DialogSeam::pushFileName(chosen);
        window->cmdSave->click();
        QCOMPARE(DialogSeam::messages(), QStringList());
        if (exists) {
            // It has a file: saved there at once, with no dialog.
            QVERIFY(DialogSeam::fileRequests().isEmpty());
            QCOMPARE(readDefinitionFile(file)->table, window->table());
            QVERIFY(!QFileInfo::exists(chosen));
        } else {
            QCOMPARE(DialogSeam::fileRequests().size(), 1);
            QCOMPARE(DialogSeam::fileRequests().first().kind, DialogSeam::FileDialogKind::Save);
            QCOMPARE(readDefinitionFile(chosen)->table, window->table());
            // The name from the command line is not created on the side; the save went to the
            // chosen file alone.
            QVERIFY(!QFileInfo::exists(file));
        }
        frame.reset();
    }

    // The ROM "..." button with odd and overlong picks: the master list matches non-Latin
    // names ignoring case; an overlong path fills the fields as far as they reach.
    void editorRomPick_data()
    {
        QTest::addColumn<QString>("picked"); // relative to the root, or "L" for a 4096-character path
        QTest::addColumn<QString>("menuEntry");
        QTest::addColumn<QString>("bankswitching");
        QTest::newRow("Greek name, other letter case than the key")
            << u"roms \u00fc #/"_qs + kGreekName + u".bin"_qs << kGreekMenu << u"E0"_qs;
        QTest::newRow("spaces and #")
            << u"roms \u00fc #/Space Game #1.bin"_qs << u"Space Game #1 \u2014 \u00c9dition"_qs << u"F8"_qs;
        QTest::newRow("quotes, not in the master list")
            << u"roms \u00fc #/\"Quoted\".bin"_qs << u"\"Quoted\""_qs << QString();
        // The menu entry is the base name, cut to its 40 characters.
        QTest::newRow("4096 characters") << u"L"_qs << QString() << QString();
    }
    void editorRomPick()
    {
        QFETCH(QString, picked);
        QFETCH(QString, menuEntry);
        QFETCH(QString, bankswitching);
        const QString path
            = picked == u"L"_qs ? longPathWithFolders(root(), 4096, u".bin"_qs) : root() + picked;
        // Ordinary picks get a real file. The long path gets none, and its expected menu entry is
        // worked out here because the path is built at run time: the file name up to its first
        // dot, cut to 40 characters.
        if (picked != u"L"_qs)
            test::writeFile(path, "image");
        else
            menuEntry = QFileInfo(path).fileName().section(u'.', 0, 0).left(40);
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        frmVXMDefinition *window = frame.activeDefinition();
        QVERIFY(window);
        QStringList shown;
        DialogSeam::pushFileName(path);
        // The click opens the editor and returns after it has closed. The second function runs
        // while it is open, so the field texts are copied to `shown` there and compared
        // afterwards.
        const bool opened = test::withEditorCancelledAfter([&] { window->cmdAdd->click(); },
            [&](frmEdit &editor) {
                editor.cmdBrowse->click();
                shown = QStringList { editor.txtMenuEntry->text(), editor.txtROMFileName->text(),
                    editor.cboBankswitching->currentText() };
            });
        QVERIFY(opened);
        QCOMPARE(DialogSeam::messages(), QStringList());
        // The file name field takes 255 characters, so the 4096-character path arrives cut, while
        // the short ones pass through left(255) unchanged.
        QCOMPARE(shown, QStringList({ menuEntry, path.left(255), bankswitching }));
        // The editor was cancelled, so the pick must not have added a game.
        QCOMPARE(window->table().GameCount(), 0);
    }

    void folderCommandsWithOddNames()
    {
        // Three images, of which the master list knows two; the quoted one is the stranger in both
        // commands below.
        const QString roms = root() + u"roms \u65e5\u672c \"x\" #/"_qs;
        test::writeFile(roms + u"Space Game #1.bin"_qs, "space");
        test::writeFile(roms + kGreekName + u".bin"_qs, "greek");
        test::writeFile(roms + u"\"Quoted\" #.bin"_qs, "quoted");
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        frmVXMDefinition *window = frame.activeDefinition();
        QVERIFY(window);

        // The picked file stands for its folder. It is itself the unknown image, yet the two known
        // ones are added and it is not.
        DialogSeam::pushFileName(roms + u"\"Quoted\" #.bin"_qs);
        frame.mnuAddAll->trigger();
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(window->table().GameCount(), 2);
        QCOMPARE(window->table().Games.at(0).ROMFileName.trimmed(), roms + u"Space Game #1.bin"_qs);
        QCOMPARE(window->table().Games.at(1).MenuEntry.trimmed(), kGreekMenu);
        QCOMPARE(window->table().Games.at(1).ROMName.trimmed(), kGreekName);

        DialogSeam::pushFileName(roms + kGreekName + u".bin"_qs);
        frame.mnuScanGames->trigger();
        QCOMPARE(DialogSeam::messages(), QStringList());
        frmText *report = nullptr;
        // The scan shows its result as another MDI child beside the definition window, so it is
        // looked up by type.
        for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList()) {
            if (auto *text = qobject_cast<frmText *>(sub->widget()))
                report = text;
        }
        QVERIFY(report);
        // The whole report, line by line: unknown images are listed with their full path, known
        // ones are just counted. 2 and 1 make up the three files written above.
        QCOMPARE(report->txtField->toPlainText().split(u'\n'),
            QStringList({ u"Scan of directory "_qs + roms, QString(),
                u"ROM images not recognized in master list:"_qs, roms + u"\"Quoted\" #.bin"_qs, QString(),
                u"ROM images recognized: 2"_qs, u"ROM images not recognized: 1"_qs }));
    }
};

VEXMIRE_TEST_MAIN(TestOddInputGui)
#include "tst_odd_input_gui.moc"
