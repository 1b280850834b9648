// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/editor/frmEdit.h"
#include "gui/identify/frmText.h"

#include "support/CardImage.h"
#include "support/FaultInjection.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"

#include "../core/tst_burn_fixture.h"

#include "core/definition/DefinitionFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

using test::menuTexts;

// Two entries: the first has no manual, the second has one and names the module "E0", which
// startFrame() does not put in the program folder. Each call builds an equal table, so a window's
// contents can be compared with a fresh one.
GameTable twoGames()
{
    GameTable table;
    table.Games.append(
        test::entry(u"Pitfall"_qs, u"/roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
    table.Games.append(test::entry(
        u"River Raid"_qs, u"/roms/river.bin"_qs, u"/docs/river.txt"_qs, u"RIVER"_qs, u"E0"_qs, u"ST"_qs));
    return table;
}

// Every name in the folder, hidden ones included: a save that failed must leave no
// temporary file behind.
QStringList namesIn(const QString &folder)
{
    // Sorted by name, so that two listings of an unchanged folder compare equal. A path that is no
    // folder gives an empty list, which is what the "folder is a file" row compares.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Presses the window's burn button; types `location` into the destination dialog and presses
// OK. A dialog that stays open (a refused location) is cancelled.
void burnThroughDialog(frmVXMDefinition &window, const QString &location, bool typeIt)
{
    // The click below does not return while the modal dialog is open, so the dialog has to be
    // worked from inside its own event loop. The timer is queued first and fires there.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<frmBurnTo *>(QApplication::activeModalWidget());
        // Without a dialog nothing is pressed; the caller notices from the burn location and the
        // messages it checks.
        if (!dialog)
            return;
        if (typeIt) {
            // Key by key, as a keyboard (or an input method, for letters beyond ASCII) sends them.
            QLineEdit *box = dialog->cboBurnLocation->lineEdit();
            // Any text already in the box goes first, since the typed letters are added to what is
            // there.
            box->clear();
            for (const QChar c : location) {
                // The line edit inserts the text the event carries, so the key code can stay
                // unknown. sendEvent delivers before it returns and leaves the event to its
                // sender, so one on the stack will do.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
        } else {
            dialog->cboBurnLocation->setEditText(location);
        }
        dialog->cmdOK->click();
        // An accepted location hides the dialog. One still showing would keep its event loop, and
        // with it the click below, from ending.
        if (dialog->isVisible())
            dialog->cmdCancel->click();
    });
    window.cmdBurn->click();
    // If the click opened no dialog, the timer is still pending. It has to run here, while the
    // arguments it captured by reference are alive.
    QCoreApplication::processEvents();
}

} // namespace

// The windows under failing file systems: each failure gives one message that names the file
// and the reason, and the window keeps what it holds.
class TestFaultsGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder it works in, so that it is also destroyed before it.
    std::unique_ptr<frmMain> m_frame;

    // Ends in a slash, as callers append names straight to it. Usable from init() to cleanup(),
    // while m_dir is set.
    QString root() const { return test::folder(m_dir->path()); }

    // A program folder with a master list and one module of each kind, then the frame.
    void startFrame(const QString &appFolder)
    {
        // Set before the frame exists, because the frame takes the burn location from
        // "settings.dat" in this folder as it starts. A test with its own "settings.dat" has to
        // write it before calling startFrame().
        Module1::AppFolder = test::folder(appFolder);
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_qs, "Pitfall!\tPIT\t\tF8\tST\n");
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    // Runs before each test function and again before each of its data rows, so that every row
    // starts with a folder of its own.
    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
    }

    void cleanup()
    {
        // The order matters: the frame goes before the check for leftover windows, which would
        // otherwise find it, and before the folder that holds its files.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        // What a test locked is opened again, so that its folder can go.
        test::openToEveryone(root());
        m_dir.reset();
    }

    // --- saving a definition ---

    void failedSaveKeepsOldFileAndEntries_data()
    {
        // "how" picks the failure by its text in the test below, "untitled" says whether the
        // window starts without a file, and "reason" is the system's wording that the message has
        // to give.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("untitled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("untitled, into a read-only folder")
            << u"read-only folder"_qs << true << u"Read-only file system"_qs;
        QTest::newRow("over its file in a read-only folder")
            << u"read-only folder"_qs << false << u"Read-only file system"_qs;
        QTest::newRow("over a read-only file")
            << u"read-only file"_qs << false << u"Read-only file system"_qs;
        // This text contains "read-only file" too, so the row gets the same bind as the one above.
        // It differs in the window's name and in the command that saves.
        QTest::newRow("Save as, over a read-only file")
            << u"save as over read-only file"_qs << true << u"Read-only file system"_qs;
        QTest::newRow("untitled, onto a full volume")
            << u"full volume"_qs << true << u"No space left on device"_qs;
        QTest::newRow("over its file on a full volume")
            << u"full volume"_qs << false << u"No space left on device"_qs;
        // The one row here that needs no mount: a path that leads through a plain file fails by
        // itself.
        QTest::newRow("into a folder that is a file")
            << u"folder is a file"_qs << true << u"Not a directory"_qs;
    }
    // The order carries the test: write the old file, open the window, break the volume, save and
    // compare, repair the volume, save again. The volume is broken only after the old file is on
    // it, since writing that file needs a working one.
    void failedSaveKeepsOldFileAndEntries()
    {
        QFETCH(QString, how);
        QFETCH(bool, untitled);
        QFETCH(QString, reason);
        if (how != u"folder is a file"_qs)
            VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        startFrame(root() + u"program"_qs);

        // The definitions' folder is a small volume of its own.
        test::ScratchVolume volume(root() + u"defs"_qs, 256 << 10);
        QString folder = volume.root();
        if (how == u"folder is a file"_qs) {
            test::writeFile(root() + u"plain file"_qs, "not a folder");
            // The slash uses "plain file" as a folder, so "plain file/games.vxn" cannot be opened
            // and the system answers "Not a directory".
            folder = root() + u"plain file/"_qs;
        } else {
            QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        }
        const QString file = folder + u"games.vxn"_qs;
        // One entry unlike those in the window, so that a file overwritten or cut short by the
        // failed save would show in its bytes.
        GameTable old;
        old.Games.append(test::entry(u"Old entry"_qs));
        if (how != u"folder is a file"_qs)
            QVERIFY(writeDefinitionFile(file, old).ok());
        const QByteArray oldBytes = test::readFile(file);

        frmVXMDefinition *window
            = test::openWindowWith(*m_frame, untitled ? u"Untitled"_qs : file, twoGames());
        QVERIFY(window);
        // Noted before the save, to show that a failed one does not give the window the name of
        // the file it could not write.
        const QString name = window->DefinitionName();
        const QString caption = window->windowTitle();
        const QString target = untitled ? folder + u"new games.vxn"_qs : file;

        // An optional, so that the bind can be lifted before the second save. Being declared after
        // the volume, it is also destroyed first when a check ends the test early.
        std::optional<test::ReadOnlyBind> readOnlyFile;
        if (how == u"read-only folder"_qs) {
            QVERIFY(volume.setReadOnly(true));
        } else if (how.contains(u"read-only file"_qs)) {
            readOnlyFile.emplace(file);
            QVERIFY2(readOnlyFile->problem().isEmpty(), qPrintable(readOnlyFile->problem()));
        } else if (how == u"full volume"_qs) {
            QCOMPARE(volume.fill(), 0);
        }

        // Listed after the volume was filled, so the filler file is in this listing and in the
        // later one.
        const QStringList before = namesIn(folder);
        if (how == u"save as over read-only file"_qs) {
            DialogSeam::pushFileName(file);
            m_frame->mnuSaveAs->trigger();
        } else {
            // An untitled window asks for a file name when it is saved, and the queued name
            // answers. A window with a file saves without asking.
            if (untitled)
                DialogSeam::pushFileName(target);
            window->cmdSave->click();
        }
        // The path the message has to name. "Save as" goes to the existing file although its
        // window is untitled, so `target` would be wrong for that row.
        const QString saved = how == u"save as over read-only file"_qs ? file : target;

        // Comparing the whole list also proves that there was just one message. For the untitled
        // window on the full volume it names "new games.vxn" and ends with "No space left on
        // device.".
        QCOMPARE(DialogSeam::messages(), QStringList(u"Could not write \"%1\": %2."_qs.arg(saved, reason)));
        // Nothing on disk changed, and nothing was left behind.
        QCOMPARE(test::readFile(file), oldBytes);
        QCOMPARE(namesIn(folder), before);
        // The window keeps its entries, its name and its caption.
        QCOMPARE(window->table(), twoGames());
        QCOMPARE(test::trimmedListLines(*window), menuTexts(twoGames()));
        QCOMPARE(window->DefinitionName(), name);
        QCOMPARE(window->windowTitle(), caption);

        // Once the volume takes writes again, the same window saves what it holds.
        readOnlyFile.reset();
        if (how == u"read-only folder"_qs)
            QVERIFY(volume.setReadOnly(false));
        // Deleting the filler gives the volume its room back.
        if (how == u"full volume"_qs)
            QVERIFY(QFile::remove(volume.root() + u".filler"_qs));
        // The plain file is still in the way, so this row has no second save.
        if (how == u"folder is a file"_qs)
            return;
        // Forgets the first save's message, so that the empty list below speaks for the second
        // save alone.
        DialogSeam::reset();
        // A window whose first save failed is still untitled and asks for a name again. In the
        // "Save as" row it is given the old file, which this time is replaced.
        if (window->DefinitionName().startsWith(u"Untitled"_qs))
            DialogSeam::pushFileName(saved);
        window->cmdSave->click();
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(test::readFile(saved), serializeDefinition(twoGames()));
    }

    // --- "settings.dat" when the frame closes ---

    void unwritableSettingsKeepOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only program folder") << u"read-only folder"_qs << u"Read-only file system"_qs;
        QTest::newRow("full program folder") << u"full volume"_qs << u"No space left on device"_qs;
        QTest::newRow("read-only settings.dat") << u"read-only file"_qs << u"Read-only file system"_qs;
        // This reason is the program's own wording, not the system's "Is a directory". The row
        // needs no mount.
        QTest::newRow("settings.dat is a folder") << u"folder"_qs << u"It is a folder"_qs;
    }
    void unwritableSettingsKeepOldFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        // The program folder is a small volume of its own, except where no mount is needed.
        std::optional<test::ScratchVolume> volume;
        QString program = root() + u"program/"_qs;
        if (how != u"folder"_qs) {
            VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
            volume.emplace(program, 128 << 10);
            QVERIFY2(volume->isMounted(), qPrintable(volume->problem()));
        }
        const QString settings = program + u"settings.dat"_qs;
        // Has to be in place before startFrame(), where the frame reads it.
        if (how == u"folder"_qs)
            QVERIFY(QDir().mkpath(settings));
        else
            test::writeFile(settings, "/media/old card/\r\n");
        startFrame(program);
        // A "settings.dat" that is a folder gives an empty destination and no message at the
        // start; the complaint comes when the frame closes.
        QCOMPARE(Module1::BurnLocation, how == u"folder"_qs ? QString() : u"/media/old card/"_qs);
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(m_frame->openDefinitionWindow(u"Untitled"_qs));

        // A burn chose a new destination, long enough not to fit in what is left.
        Module1::BurnLocation = u"/media/new card/"_qs + QString(4000, u'd') + u'/';
        // The bytes before the failing write. The new destination has 16 + 4000 + 1 = 4017
        // characters, or 4019 bytes with the two of the line end.
        const QByteArray oldBytes = test::readFile(settings);
        std::optional<test::ReadOnlyBind> readOnlyFile;
        if (how == u"read-only folder"_qs)
            QVERIFY(volume->setReadOnly(true));
        else if (how == u"full volume"_qs)
            QCOMPARE(volume->fill(u"user's file"_qs), 0);
        else if (how == u"read-only file"_qs) {
            readOnlyFile.emplace(settings);
            QVERIFY2(readOnlyFile->problem().isEmpty(), qPrintable(readOnlyFile->problem()));
        }
        // Listed with the filler in place and just before the close, so that a temporary file left
        // by the close would stand out.
        const QStringList atClose = namesIn(program);

        QVERIFY(m_frame->close());
        QCOMPARE(
            DialogSeam::messages(), QStringList(u"Could not write \"%1\": %2."_qs.arg(settings, reason)));
        // The frame closed all the same, with its windows.
        QVERIFY(!m_frame->isVisible());
        // Deletions asked for with deleteLater() wait until control is back in an event loop. None
        // runs here, so they are delivered by hand before the window list is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_frame->mdiArea()->subWindowList().isEmpty());
        // The old file is as it was, and no temporary file is left.
        QCOMPARE(test::readFile(settings), oldBytes);
        QCOMPARE(namesIn(program), atClose);
        QCOMPARE(QFileInfo(settings).isDir(), how == u"folder"_qs);
        // The frame has to go before the volume, which is destroyed when this function ends.
        // Leaving it to cleanup() would be too late.
        m_frame.reset();
    }

    // A "settings.dat" the program cannot read may still hold the destination: closing the
    // frame keeps it, unless a burn chose a new destination meanwhile.
    void unreadableSettingsAreKeptUnlessReplaced_data()
    {
        QTest::addColumn<bool>("burnedMeanwhile");
        QTest::newRow("no new destination") << false;
        QTest::newRow("a new destination") << true;
    }
    // Permission bits alone make the file unreadable, and root reads past those. The frame is
    // therefore built, closed and destroyed as "nobody", inside a block that gives the former
    // rights back at its end.
    void unreadableSettingsAreKeptUnlessReplaced()
    {
        QFETCH(bool, burnedMeanwhile);
        const QString program = root() + u"program/"_qs;
        const QString settings = program + u"settings.dat"_qs;
        test::writeFile(settings, "/media/old card/\r\n");
        // Comes before the narrower permissions below, which it would undo.
        test::openToEveryone(root());
        // The folder is writable for "nobody", so a new destination can replace the file.
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7777)));
        QVERIFY(QFile::setPermissions(settings, QFileDevice::WriteOwner));
        {
            test::UnprivilegedFiles asNobody;
            VEXMIRE_REQUIRE_FACILITY(asNobody.problem());
            // Set directly, without startFrame(), and inside the block: it is the frame's
            // construction that has to fail at reading the file.
            Module1::AppFolder = program;
            m_frame = std::make_unique<frmMain>();
            QCOMPARE(DialogSeam::messages(),
                QStringList(u"Could not read \"%1\": Permission denied."_qs.arg(settings)));
            // The location is as empty as it would be with no file at all. The close must still
            // not take that for a reason to overwrite the file.
            QCOMPARE(Module1::BurnLocation, QString());
            if (burnedMeanwhile)
                Module1::BurnLocation = u"/media/new card/"_qs;
            // The close is the step that may write "settings.dat", so it too happens as "nobody".
            QVERIFY(m_frame->close());
            m_frame.reset();
        }
        QVERIFY(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(test::readFile(settings),
            burnedMeanwhile ? QByteArray("/media/new card/\r\n") : QByteArray("/media/old card/\r\n"));
    }

    // --- the burn command ---

    void burnThroughTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only card image") << u"read-only card"_qs;
        QTest::newRow("card that is full") << u"full card"_qs;
        QTest::newRow("unreadable module folder") << u"unreadable modules"_qs;
        QTest::newRow("destination of 4096 characters") << u"long destination"_qs;
        QTest::newRow("destination with spaces, quotes, # and non-Latin letters") << u"odd destination"_qs;
    }
    // Each row prepares the destination `d`, puts old files on it, makes it fail if it should,
    // then burns one image through the dialog. The "odd destination" row is the one that succeeds.
    // The others must leave the destination as the snapshot has it, except the long one, which is
    // never created.
    void burnThroughTheWindow()
    {
        QFETCH(QString, how);
        test::BurnFixture fx;
        // Runs before `fx` is destroyed, on every way out, so that folders locked by a row can be
        // deleted with it.
        const auto unlock = qScopeGuard([&] { test::openToEveryone(fx.root()); });
        std::unique_ptr<test::MountedCard> card;
        std::unique_ptr<test::ScratchVolume> volume;
        QString d = fx.card();
        if (how == u"read-only card"_qs) {
            const QString missing = test::MountedCard::missingFor(test::MountedCard::Kind::Fat32Fusefat);
            VEXMIRE_REQUIRE_FACILITY(missing);
            // Mounted writable, because the old files below have to get onto it; the read-only
            // remount follows after them.
            card = std::make_unique<test::MountedCard>(
                test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
            QVERIFY2(card->isMounted(), qPrintable(card->problem()));
            d = card->root();
        } else if (how == u"full card"_qs) {
            VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
            // Room for 256 KiB, of which "user data" takes 200 KiB further down. The image of 100
            // KiB cannot fit beside it, as 200 + 100 is more than 256.
            volume = std::make_unique<test::ScratchVolume>(fx.root() + u"small card"_qs, 256 << 10);
            QVERIFY2(volume->isMounted(), qPrintable(volume->problem()));
            d = volume->root();
        } else if (how == u"long destination"_qs) {
            d = fx.root();
            // Each round adds 201 characters, and the loop stops at 3895 or more. Its last round
            // starts from 3894 at most and so ends at 4095 at most. That leaves 1 to 201
            // characters for the last name, which is short enough by itself; only the whole path
            // is too long.
            while (d.size() < 4096 - 201)
                d += QString(200, u'c') + u'/';
            QVERIFY(QDir().mkpath(d));
            d += QString(4096 - d.size(), u'c');
        } else if (how == u"odd destination"_qs) {
            d = fx.root() + u"card \"\u00fc\" #1 \u03a3\u03ba/"_qs;
            QVERIFY(QDir().mkpath(d));
        }
        // A menu and an image of an earlier burn, which a new burn may replace, and a file of the
        // user's, which it may not touch.
        if (how != u"long destination"_qs) {
            test::writeFile(d + u"MENU.VXM"_qs, "old menu");
            test::writeFile(d + u"GAMES/OLD.BIN"_qs, "old image");
            test::writeFile(d + u"photo #1.jpg"_qs, "the user's own file");
        }
        if (card)
            QVERIFY2(card->remount(test::MountedCard::Access::ReadOnly), qPrintable(card->problem()));
        if (volume)
            test::writeFile(d + u"user data"_qs, QByteArray(200 << 10, 'u'));
        // Taken after the last write to the destination, so that it shows exactly what a failed
        // burn has to leave.
        const auto before = how == u"long destination"_qs ? QMap<QString, QByteArray>() : test::snapshot(d);

        startFrame(fx.program());
        GameTable table;
        table.Games.append(test::entry(u"One"_qs, fx.source(u"one.bin"_qs, QByteArray(100 << 10, '1')),
            QString(), u"ONE"_qs, u"F8"_qs, u"st"_qs));
        frmVXMDefinition *window = test::openWindowWith(*m_frame, u"Untitled"_qs, table);
        QVERIFY(window);

        // `d` ends in a slash in every row but the long one. There the dialog adds it, so the
        // location it stores has 4097 characters.
        const QString accepted = how == u"long destination"_qs ? d + u'/' : d;
        const QString modules = Module1::AppFolder + u"banking"_qs;
        if (how == u"unreadable modules"_qs) {
            test::openToEveryone(fx.root());
            // The card writable for all, so that the module folder is what stops the burn.
            for (const QString &folder : { d, d + u"GAMES"_qs })
                QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
            QVERIFY(QFile::setPermissions(modules, QFileDevice::WriteOwner));
            // Ends with this block: the checks below and the end of the frame have the test's own
            // rights again.
            test::UnprivilegedFiles asNobody;
            VEXMIRE_REQUIRE_FACILITY(asNobody.problem());
            burnThroughDialog(*window, d, true);
        } else {
            burnThroughDialog(
                *window, how == u"long destination"_qs ? d : accepted, how != u"long destination"_qs);
        }
        // The location is kept once the dialog has accepted it, even when the burn then fails.
        QCOMPARE(Module1::BurnLocation, accepted);

        // Only the start of the message is compared. For the full card, what follows "needs" is
        // left open.
        QString expected;
        if (how == u"read-only card"_qs)
            expected
                = u"Could not burn to \"%1\": \"%1\" cannot be written: Read-only file system."_qs.arg(d);
        else if (how == u"full card"_qs)
            expected = u"There is not enough room on the drive of \"%1\": the burn needs "_qs.arg(d);
        else if (how == u"unreadable modules"_qs)
            expected = u"Could not list the folder \"%1\": Permission denied."_qs.arg(modules + u'/');
        else if (how == u"long destination"_qs)
            expected = u"Could not burn to \"%1\": File name too long."_qs.arg(accepted);
        else
            expected = u"Burn complete."_qs;
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(
            DialogSeam::messages().first().startsWith(expected), qPrintable(DialogSeam::messages().first()));
        // The window's entries are what they were.
        QCOMPARE(window->table(), table);
        if (how == u"odd destination"_qs) {
            QCOMPARE(test::readFile(d + u"GAMES/ONE.BIN"_qs), QByteArray(100 << 10, '1'));
            // "OLD.BIN" of the earlier burn is gone, while the user's photo, checked next, stays.
            QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"ONE.BIN"_qs));
            QCOMPARE(test::readFile(d + u"photo #1.jpg"_qs), QByteArray("the user's own file"));
        } else if (how != u"long destination"_qs) {
            // These burns stop without changing the card: the old menu and the old image are still
            // there, byte for byte.
            QCOMPARE(test::snapshot(d), before);
        }
        // Before the card is unmounted, so that the frame can hold nothing open on it.
        m_frame.reset();
        if (card)
            QVERIFY(card->unmount());
    }

    // --- a master list or a module folder that cannot be read ---

    void unreadableMasterList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("command");
        // Two failures times three commands make six rows. Each command has to report a failure in
        // the same words.
        for (const QString &how : { u"no read permission"_qs, u"a folder"_qs }) {
            for (const QString &command : { u"add all"_qs, u"scan"_qs, u"editor's ROM button"_qs })
                QTest::addRow("%s, %s", qPrintable(how), qPrintable(command)) << how << command;
        }
    }
    void unreadableMasterList()
    {
        QFETCH(QString, how);
        QFETCH(QString, command);
        const bool permission = how == u"no read permission"_qs;
        startFrame(root() + u"program"_qs);
        test::writeFile(root() + u"roms/pit.bin"_qs, "image");
        const QString definition = root() + u"kept.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, twoGames()).ok());
        test::openToEveryone(root());
        const QString masterList = Module1::AppFolder + u"vxmmasterlist.txt"_qs;
        if (permission) {
            // No permission bits at all. Root would still read the file, so these rows run the
            // command as "nobody".
            QVERIFY(QFile::setPermissions(masterList, QFileDevice::Permissions()));
        } else {
            // A folder in the list's place cannot be read by any user, so these rows keep the
            // test's own rights.
            QVERIFY(QFile::remove(masterList));
            QVERIFY(QDir().mkpath(masterList));
        }
        // Opening a window gives no message although the list is already unreadable; the single
        // message expected below is the command's.
        frmVXMDefinition *window = m_frame->openDefinitionWindow(definition);
        QVERIFY(window);

        std::optional<test::UnprivilegedFiles> asNobody;
        if (permission) {
            asNobody.emplace();
            VEXMIRE_REQUIRE_FACILITY(asNobody->problem());
        }
        bool editorShown = false;
        // The field is expected to be empty, so it starts as "?" to tell an empty field from a
        // callback that never ran.
        QString romField = u"?"_qs;
        DialogSeam::pushFileName(root() + u"roms/pit.bin"_qs);
        if (command == u"add all"_qs) {
            window->cmdAddAll->click();
        } else if (command == u"scan"_qs) {
            m_frame->mnuScanGames->trigger();
        } else {
            // The second function runs while the editor is open, and the field is copied there
            // because the editor is cancelled right after it.
            editorShown = test::withEditorCancelledAfter([&] { window->cmdAdd->click(); },
                [&](frmEdit &editor) {
                    editor.cmdBrowse->click();
                    romField = editor.txtROMFileName->text();
                });
        }
        asNobody.reset();

        QCOMPARE(DialogSeam::messages(),
            QStringList(u"Could not read \"%1\": %2."_qs.arg(
                masterList, permission ? u"Permission denied"_qs : u"It is a folder"_qs)));
        // Nothing was added, no report was made, the file is as it was.
        QCOMPARE(window->table(), twoGames());
        QCOMPARE(test::trimmedListLines(*window), menuTexts(twoGames()));
        QCOMPARE(test::readFile(definition), serializeDefinition(twoGames()));
        for (QMdiSubWindow *sub : m_frame->mdiArea()->subWindowList())
            QVERIFY(!qobject_cast<frmText *>(sub->widget()));
        QVERIFY(ReportText().isEmpty());
        if (command == u"editor's ROM button"_qs) {
            QVERIFY(editorShown);
            // The failed identification fills nothing in.
            QCOMPARE(romField, QString());
        }
    }

    void unreadableModuleFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("banking") << u"banking"_qs;
        QTest::newRow("startup") << u"startup"_qs;
    }
    void unreadableModuleFolder()
    {
        QFETCH(QString, folder);
        startFrame(root() + u"program"_qs);
        test::openToEveryone(root());
        const QString modules = Module1::AppFolder + folder;
        // Without the read permission the names in the folder cannot be listed, though the folder
        // is there. The other module folder stays open, so the message has to name just this one.
        QVERIFY(QFile::setPermissions(modules, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        frmVXMDefinition *window = test::openWindowWith(*m_frame, u"Untitled"_qs, twoGames());
        QVERIFY(window);

        test::UnprivilegedFiles asNobody;
        VEXMIRE_REQUIRE_FACILITY(asNobody.problem());
        // The message comes in place of the editor: with no editor to cancel, the helper returns
        // false and the empty function has nothing to do.
        const bool shown = test::withEditorCancelledAfter([&] { window->cmdAdd->click(); }, [](frmEdit &) {});
        QCOMPARE(DialogSeam::messages(),
            QStringList(u"Could not list the folder \"%1\": Permission denied."_qs.arg(modules + u'/')));
        QVERIFY(!shown);
        QCOMPARE(window->table(), twoGames());
    }
};

VEXMIRE_TEST_MAIN(TestFaultsGui)
#include "tst_faults_gui.moc"
