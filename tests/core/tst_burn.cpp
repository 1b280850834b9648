// SPDX-License-Identifier: GPL-3.0-or-later
#include "tst_burn_fixture.h"

#include "support/FaultInjection.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/burn/plan/BurnChecks.h"
#include "core/burn/plan/BurnDestination.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/card/CardCopy.h"
#include "core/burn/card/Drives.h"
#include "core/burn/card/MenuRecord.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace vexmire;
using test::BurnFixture;

namespace {

// Pads on the right and cuts nothing, so the text must be at most the given width. "F8" at width 8
// becomes "F8" plus six spaces.
QByteArray padded(const QByteArray &text, int width)
{
    return text + QByteArray(width - text.size(), ' ');
}

// Builds the expected bytes of one menu record without using MenuRecord, so the two can be
// compared: 40 + 8 + 8 + 8 = 64 bytes. The arguments are bytes already in the card's encoding, so
// an accented letter has to be passed as its Windows-1252 byte and not as UTF-8.
QByteArray record(
    const QByteArray &menu, const QByteArray &romName, const QByteArray &bank, const QByteArray &startup)
{
    return padded(menu, 40) + padded(romName, 8) + padded(bank, 8) + padded(startup, 8);
}

GameTable tableOf(std::initializer_list<GameEntry> entries)
{
    GameTable table;
    for (const GameEntry &e : entries)
        table.Games.append(e);
    return table;
}

} // namespace

// Runs whole burns in throwaway folders and compares what they leave on disk. Most tests take a
// fresh BurnFixture, which supplies a card, a program folder and a sources folder, hand a table to
// burnDefinition(), and then check the outcome, the exact message or note, and the files. Where a
// burn has to leave the card alone, a snapshot taken before it is compared with one taken after.
// Slots whose names end in _data fill the rows that the slot of the same name fetches one at a
// time.
class TestBurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The image and manual paths of an entry take no part in the expected bytes: only the menu
    // text, ROM name, bankswitching and startup fields reach the record.
    void menuRecordLayout_data()
    {
        QTest::addColumn<GameEntry>("entry");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("fields padded with spaces")
            << test::entry(u"Pitfall"_qs, u"/r/p.bin"_qs, u"/m/p.txt"_qs, u"PITFALL"_qs, u"F8"_qs, u"ST"_qs)
            << record("Pitfall", "PITFALL", "F8", "ST");
        // Two fields filled to the last byte, 40 for the menu text and 8 for the startup name,
        // show that no terminator or separator is put between fields. The expected bytes are
        // written out in full here, so this row does not lean on padded().
        QTest::newRow("40-character menu text, 3-character ROM name") << test::entry(
            u"A menu entry that is forty characters ok"_qs, QString(), QString(), u"PIT"_qs, u"F8SC"_qs,
            u"12345678"_qs) << QByteArray("A menu entry that is forty characters okPIT     F8SC    12345678");
        // é, € and Š each become one byte: E9, 80 and 8A. The last two differ from their Unicode
        // numbers 20AC and 0160, so a Latin-1 conversion would fail this row.
        QTest::newRow("Windows-1252 bytes") << test::entry(u"Caf\u00e9 \u20ac \u0160"_qs, QString(),
            QString(), u"\u00c5"_qs) << record("Caf\xe9 \x80 \x8a", "\xc5", "", "");
        // The emoji is one character but two UTF-16 units in a QString, and a single "?" is
        // expected for it. Converting unit by unit would give two and shift the rest of the field.
        QTest::newRow("characters without a byte become ?") << test::entry(
            u"\u65e5\u672c x"_qs + QString::fromUcs4(U"\U0001F600"), QString(), QString(), u"\u0100"_qs)
                                                            << record("?? x?", "?", "", "");
        // A field that was never stored differs from one stored as an empty string: the first
        // gives zero bytes, the second spaces. Three unset fields of 8 bytes make the 24 zeros.
        GameEntry neverStored;
        neverStored.MenuEntry.store(u"Only the menu"_qs);
        QTest::newRow("fields never stored write zero bytes")
            << neverStored << padded("Only the menu", 40) + QByteArray(24, '\0');
    }
    void menuRecordLayout()
    {
        QFETCH(GameEntry, entry);
        QFETCH(QByteArray, bytes);
        // Checks the row itself first: an expected value that is not exactly one record long is a
        // mistake in the test data, and it shows here as a wrong size instead of as a confusing
        // difference in bytes.
        QCOMPARE(bytes.size(), MenuRecord::Size);
        QCOMPARE(MenuRecord(entry).bytes(), bytes);
    }

    // A table without entries is a valid burn and not an error: the card still gets its four
    // folders, its modules and a menu file.
    void emptyDefinition()
    {
        BurnFixture fx;
        const BurnResult result = burnDefinition(GameTable(), fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(result.message, u"Burn complete."_qs);
        QVERIFY(QFileInfo(fx.card() + u"MENU.VXM"_qs).isFile());
        // The menu file is the records one after another with no header or trailer, so no entries
        // means no bytes.
        QCOMPARE(QFileInfo(fx.card() + u"MENU.VXM"_qs).size(), 0);
        // Every module file, whatever its extension; hidden ones stay behind.
        QCOMPARE(test::filesIn(fx.card() + u"BANKING"_qs),
            QStringList({ u"F8.bnk"_qs, u"NOEXT"_qs, u"e0.BNK"_qs, u"notes.txt"_qs }));
        QCOMPARE(test::readFile(fx.card() + u"BANKING/NOEXT"_qs), QByteArray("no extension at all"));
        // Comparing the whole list, here and for BANKING, also fails when a file too many was
        // copied.
        QCOMPARE(test::filesIn(fx.card() + u"STARTUP"_qs), QStringList(u"st.str"_qs));
        QVERIFY(QFileInfo(fx.card() + u"GAMES"_qs).isDir());
        QVERIFY(QFileInfo(fx.card() + u"MANUALS"_qs).isDir());
        QVERIFY(test::filesIn(fx.card() + u"GAMES"_qs).isEmpty());
        QVERIFY(test::filesIn(fx.card() + u"MANUALS"_qs).isEmpty());
    }

    // Follows three entries, one with both files, one with an image only and one with none,
    // through the menu file and the two folders.
    void entriesInTableOrder()
    {
        BurnFixture fx;
        GameEntry addedByAddAll; // its manual field was never stored
        addedByAddAll.MenuEntry.store(u"Second"_qs);
        // The source ends in ".a26", yet the card's file is expected as TWO.BIN: the extension on
        // the card comes from the kind of file, not from the source.
        addedByAddAll.ROMFileName.store(fx.source(u"two.a26"_qs, "ROM two"));
        addedByAddAll.ROMName.store(u"TWO"_qs);
        addedByAddAll.Bankswitching.store(u"F8"_qs);
        addedByAddAll.Startup.store(u"ST"_qs);
        // The third entry has no files at all. It still gets its record, so the menu holds three
        // records while GAMES holds two images and MANUALS one manual.
        const GameTable table = tableOf({
            test::entry(u"First"_qs, fx.source(u"one.bin"_qs, "ROM one"),
                fx.source(u"one.txt"_qs, "manual one"), u"One"_qs, u"E0"_qs, u"ST"_qs),
            addedByAddAll,
            test::entry(u"No files"_qs, QString(), QString(), u"NONE"_qs, u"F8"_qs, u"ST"_qs),
        });
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(test::readFile(fx.card() + u"MENU.VXM"_qs),
            record("First", "One", "E0", "ST") + record("Second", "TWO", "F8", "ST")
                + record("No files", "NONE", "F8", "ST"));
        // Names keep the ROM name's letter case; the extensions are upper case.
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs), QStringList({ u"One.BIN"_qs, u"TWO.BIN"_qs }));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/TWO.BIN"_qs), QByteArray("ROM two"));
        QCOMPARE(test::filesIn(fx.card() + u"MANUALS"_qs), QStringList(u"One.TXT"_qs));
        QCOMPARE(test::readFile(fx.card() + u"MANUALS/One.TXT"_qs), QByteArray("manual one"));
    }

    // Draws the line between what a burn clears and what it leaves: visible files directly in the
    // four folders go, whatever their extension, while hidden files, subfolders and everything
    // else on the card stay.
    void staleFilesGoOtherFilesStay()
    {
        BurnFixture fx;
        const QString card = fx.card();
        // Seven records' worth of old bytes, 448, against the 64 of the new menu. Were the new
        // record only written over the start of the old file, 384 bytes of the old menu would
        // follow it and the comparison below would fail.
        test::writeFile(card + u"MENU.VXM"_qs, QByteArray(64 * 7, 'x'));
        test::writeFile(card + u"GAMES/OLD.BIN"_qs, "stale game");
        test::writeFile(card + u"GAMES/.keep"_qs, "hidden");
        test::writeFile(card + u"GAMES/sub/deep.bin"_qs, "subfolder file");
        test::writeFile(card + u"MANUALS/OLD.TXT"_qs, "stale manual");
        test::writeFile(card + u"BANKING/GONE.BNK"_qs, "stale module");
        test::writeFile(card + u"STARTUP/readme"_qs, "stale file without extension");
        test::writeFile(card + u"photo.jpg"_qs, "other file");
        test::writeFile(card + u"DCIM/1.jpg"_qs, "other folder");
        const GameTable table = tableOf({ test::entry(
            u"Game"_qs, fx.source(u"g.bin"_qs, "new game"), QString(), u"NEW"_qs, u"F8"_qs, u"ST"_qs) });
        const BurnResult result = burnDefinition(table, card, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));

        QCOMPARE(test::readFile(card + u"MENU.VXM"_qs), record("Game", "NEW", "F8", "ST"));
        // The new image stands beside the hidden file, and OLD.BIN is gone. The file in the
        // subfolder is checked on its own in the next comparison.
        QCOMPARE(test::filesIn(card + u"GAMES"_qs), QStringList({ u".keep"_qs, u"NEW.BIN"_qs }));
        QCOMPARE(test::readFile(card + u"GAMES/sub/deep.bin"_qs), QByteArray("subfolder file"));
        // The only entry has no manual, so the folder is emptied and stays empty.
        QVERIFY(test::filesIn(card + u"MANUALS"_qs).isEmpty());
        QVERIFY(!test::filesIn(card + u"BANKING"_qs).contains(u"GONE.BNK"_qs));
        QCOMPARE(test::filesIn(card + u"STARTUP"_qs), QStringList(u"st.str"_qs));
        QCOMPARE(test::readFile(card + u"photo.jpg"_qs), QByteArray("other file"));
        QCOMPARE(test::readFile(card + u"DCIM/1.jpg"_qs), QByteArray("other folder"));
    }

    // An empty ROM name stores ".BIN" and ".TXT", names that listings pass over as hidden:
    // the next burn still deletes them, and other hidden files stay.
    void emptyRomNameLeftoversAreDeletedNextTime()
    {
        BurnFixture fx;
        GameTable first;
        // The empty ROM name leaves just the extension as the file name on the card, which makes
        // it look hidden on Unix.
        first.Games.append(test::entry(u"No name"_qs, fx.source(u"a.bin"_qs, "image"),
            fx.source(u"a.txt"_qs, "manual"), QString(), u"F8"_qs, u"ST"_qs));
        // The first burn has to produce these odd names itself; the two comparisons that follow
        // make sure that the second burn really has something to delete.
        QVERIFY(burnDefinition(first, fx.card(), fx.program()).complete());
        QCOMPARE(test::readFile(fx.card() + u"GAMES/.BIN"_qs), QByteArray("image"));
        QCOMPARE(test::readFile(fx.card() + u"MANUALS/.TXT"_qs), QByteArray("manual"));
        // A hidden file the burn did not make. It lies in the same folder as .BIN, so deleting
        // every hidden file would clear the leftover but lose this one.
        test::writeFile(fx.card() + u"GAMES/.hidden"_qs, "the user's");

        // An empty table, so that nothing writes .BIN or .TXT anew: if either is there afterwards,
        // it was not deleted.
        QVERIFY(burnDefinition(GameTable(), fx.card(), fx.program()).complete());
        QVERIFY(!QFileInfo::exists(fx.card() + u"GAMES/.BIN"_qs));
        QVERIFY(!QFileInfo::exists(fx.card() + u"MANUALS/.TXT"_qs));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/.hidden"_qs), QByteArray("the user's"));
    }

    // The folder's name is in lower case, so this also shows that the clash is found ignoring case
    // and that the message quotes the name as it stands on the card.
    void menuFileNameTakenByAFolderIsRefused()
    {
        BurnFixture fx;
        QVERIFY(QDir().mkpath(fx.card() + u"menu.vxm"_qs));
        const auto before = test::snapshot(fx.card());
        const BurnResult result = burnDefinition(GameTable(), fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message,
            u"Could not burn to \"%1\": \"%1menu.vxm\" is a folder, and the burn needs a file of that name."_qs
                .arg(fx.card()));
        // The refusal has to come before the first change: no module folder may appear, and the
        // folder in the way is still there.
        QCOMPARE(test::snapshot(fx.card()), before);
    }

    // What stands on the card under another letter case is used as it is and keeps its spelling;
    // only the folders that are missing are created, in upper case.
    void namesMatchedIgnoringCase()
    {
        BurnFixture fx;
        const QString card = fx.card();
        test::writeFile(card + u"menu.vxm"_qs, QByteArray(640, 'x'));
        test::writeFile(card + u"games/old.bin"_qs, "stale");
        test::writeFile(card + u"Manuals/old.txt"_qs, "stale");
        // The program folder's module folders in other letter case.
        QVERIFY(QDir(fx.program()).rename(u"banking"_qs, u"Banking"_qs));
        const GameTable table = tableOf({ test::entry(u"Game"_qs, fx.source(u"g.bin"_qs, "game"),
            fx.source(u"g.txt"_qs, "manual"), u"G"_qs, u"F8"_qs, u"ST"_qs) });
        const BurnResult result = burnDefinition(table, card, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));

        // The full listing shows that no second GAMES, MANUALS or MENU.VXM was made beside the
        // existing ones, which a case-sensitive file system would allow. Capitals sort before
        // small letters here, hence the order.
        QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({ u"BANKING"_qs, u"Manuals"_qs, u"STARTUP"_qs, u"games"_qs, u"menu.vxm"_qs }));
        QCOMPARE(test::readFile(card + u"menu.vxm"_qs), record("Game", "G", "F8", "ST"));
        QCOMPARE(test::filesIn(card + u"games"_qs), QStringList(u"G.BIN"_qs));
        QCOMPARE(test::filesIn(card + u"Manuals"_qs), QStringList(u"G.TXT"_qs));
        // All four modules arrived although the program's folder is now called "Banking", so the
        // search in the program folder ignores case as well.
        QCOMPARE(test::filesIn(card + u"BANKING"_qs).size(), 4);
    }

    // Two spellings of one name, as only a case-sensitive file system holds them: the burn
    // takes the first in listing order, whichever the folder lists first (both orders made).
    void ofTwoSpellingsTheFirstInListingOrderIsTaken_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("made in listing order") << false;
        QTest::newRow("made in reverse") << true;
    }
    void ofTwoSpellingsTheFirstInListingOrderIsTaken()
    {
        QFETCH(bool, reversed);
        BurnFixture fx;
        const QString card = fx.card();
        // "M" sorts before "m", so Menu.vxm and Manuals come first in listing order, and these are
        // the ones the burn is expected to use.
        QStringList menus = { u"Menu.vxm"_qs, u"menu.VXM"_qs };
        QStringList manuals = { u"Manuals"_qs, u"manuals"_qs };
        // A folder may hand out its names in the order they were made. Making them both ways round
        // shows that the choice rests on sorting and not on that order.
        if (reversed) {
            std::reverse(menus.begin(), menus.end());
            std::reverse(manuals.begin(), manuals.end());
        }
        for (const QString &menu : menus)
            test::writeFile(card + menu, "old menu");
        for (const QString &folder : manuals)
            QVERIFY(QDir().mkpath(card + folder));
        const GameTable table = tableOf({ test::entry(u"Game"_qs, fx.source(u"g.bin"_qs, "game"),
            fx.source(u"g.txt"_qs, "manual"), u"G"_qs, u"F8"_qs, u"ST"_qs) });
        const BurnResult result = burnDefinition(table, card, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(test::readFile(card + u"Menu.vxm"_qs), record("Game", "G", "F8", "ST"));
        // The second spelling is neither written nor deleted: it keeps its old content, and the
        // second manuals folder stays empty.
        QCOMPARE(test::readFile(card + u"menu.VXM"_qs), QByteArray("old menu"));
        QCOMPARE(test::filesIn(card + u"Manuals"_qs), QStringList(u"G.TXT"_qs));
        QCOMPARE(test::filesIn(card + u"manuals"_qs), QStringList());
    }

    // A program folder without its module folders would give a card the device cannot
    // start: refused, naming the folder, the card untouched.
    void missingModuleFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("kind");
        QTest::newRow("banking") << u"banking"_qs << u"bankswitching"_qs;
        QTest::newRow("startup") << u"startup"_qs << u"startup"_qs;
    }
    void missingModuleFoldersAreRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        BurnFixture fx;
        // Makes sure that both folders exist before one is removed, so each row has exactly one
        // missing folder and the message can only be about that one.
        QVERIFY(QDir().mkpath(fx.program() + u"banking"_qs));
        QVERIFY(QDir().mkpath(fx.program() + u"startup"_qs));
        QVERIFY(QDir(fx.program() + folder).removeRecursively());
        // Something for the burn to delete or overwrite: if it began clearing the card before it
        // looked at the program folder, the snapshots would differ.
        test::writeFile(fx.card() + u"BANKING/OLD.BNK"_qs, "stale");
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "an earlier burn's menu");
        const auto before = test::snapshot(fx.card());
        const BurnResult result = burnDefinition(GameTable(), fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        // The folder's name and the kind of module are separate texts, because the "banking"
        // folder holds what the message calls bankswitching modules.
        QCOMPARE(result.message,
            u"The program folder \"%1\" holds no \"%2\" folder, so the card would get no %3 modules."_qs.arg(
                fx.program(), folder, kind));
        QCOMPARE(test::snapshot(fx.card()), before);
    }

    // Entries may use files that lie on the card itself, in the very places the burn empties or
    // rewrites. Their contents have to outlast that step and arrive under the new names.
    void sourcesInsideEmptiedFoldersSurvive()
    {
        BurnFixture fx;
        const QString card = fx.card();
        // One image keeps its name, one moves to another name, one is the old menu file,
        // one manual lies among the old games.
        test::writeFile(card + u"GAMES/KEEP.BIN"_qs, "same name");
        test::writeFile(card + u"GAMES/old name.bin"_qs, "renamed");
        test::writeFile(card + u"GAMES/manual.txt"_qs, "manual among games");
        test::writeFile(card + u"MENU.VXM"_qs, "menu used as a ROM image");
        // The third entry is the hardest case: MENU.VXM is both a source and the file the burn
        // writes its records to. Its old bytes must end up in GAMES/MENU.BIN while the new menu
        // takes its place.
        const GameTable table = tableOf({
            test::entry(u"Keep"_qs, card + u"GAMES/KEEP.BIN"_qs, card + u"GAMES/manual.txt"_qs, u"KEEP"_qs),
            test::entry(u"Renamed"_qs, card + u"GAMES/old name.bin"_qs, QString(), u"NEWNAME"_qs),
            test::entry(u"Menu"_qs, card + u"MENU.VXM"_qs, QString(), u"MENU"_qs),
        });
        const BurnResult result = burnDefinition(table, card, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        // "old name.bin" and "manual.txt" are gone from GAMES: a source on the card is cleared
        // from its old place like any other file there, once its content is kept.
        QCOMPARE(test::filesIn(card + u"GAMES"_qs),
            QStringList({ u"KEEP.BIN"_qs, u"MENU.BIN"_qs, u"NEWNAME.BIN"_qs }));
        QCOMPARE(test::readFile(card + u"GAMES/KEEP.BIN"_qs), QByteArray("same name"));
        QCOMPARE(test::readFile(card + u"GAMES/NEWNAME.BIN"_qs), QByteArray("renamed"));
        QCOMPARE(test::readFile(card + u"GAMES/MENU.BIN"_qs), QByteArray("menu used as a ROM image"));
        QCOMPARE(test::readFile(card + u"MANUALS/KEEP.TXT"_qs), QByteArray("manual among games"));
        // Three records, 192 bytes, so the menu was really written anew and is not the file that
        // served as an image.
        QCOMPARE(QFileInfo(card + u"MENU.VXM"_qs).size(), 3 * MenuRecord::Size);
    }

    // The path in the table lies outside the card, and only the link leads into GAMES. Comparing
    // path texts would not show that clearing GAMES takes this source away too.
    void sourceReachedThroughALink()
    {
        BurnFixture fx;
        test::writeFile(fx.card() + u"GAMES/REAL.BIN"_qs, "reached through a link");
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "an earlier burn's menu");
        const QString link = fx.sources() + u"link.bin"_qs;
        // No fx.source() call comes before this point, so the folder the link goes into is made
        // here.
        QDir().mkpath(fx.sources());
        QVERIFY(QFile::link(fx.card() + u"GAMES/REAL.BIN"_qs, link));
        const GameTable table = tableOf({ test::entry(u"Linked"_qs, link, QString(), u"LINKED"_qs) });
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/LINKED.BIN"_qs), QByteArray("reached through a link"));
    }

    // The destination may be typed without its last separator, and the burn has to add it before
    // it joins file names to it.
    void destinationWithoutTrailingSeparator()
    {
        BurnFixture fx;
        QString typed = fx.card();
        typed.chop(1);
        const GameTable table
            = tableOf({ test::entry(u"Game"_qs, fx.source(u"g.bin"_qs, "game"), QString(), u"G"_qs) });
        const BurnResult result = burnDefinition(table, typed, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(test::readFile(fx.card() + u"MENU.VXM"_qs), record("Game", "G", "", ""));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/G.BIN"_qs), QByteArray("game"));
        // Plain joining would turn ".../card" and "MENU.VXM" into ".../cardMENU.VXM", a file
        // beside the card; these two checks look for just that.
        QVERIFY(!QFileInfo::exists(typed + u"MENU.VXM"_qs));
        QVERIFY(!QFileInfo::exists(typed + u"GAMES"_qs));
    }

    // "SAME" and "same" are one name when case is ignored, which is refused if the images differ.
    // Here both entries point to the same file, so it does not matter which copy stands at the
    // end.
    void sameFileForTwoEntriesIsAllowed()
    {
        BurnFixture fx;
        const QString rom = fx.source(u"shared.bin"_qs, "shared");
        const GameTable table = tableOf({ test::entry(u"One"_qs, rom, QString(), u"SAME"_qs),
            test::entry(u"Two"_qs, rom, QString(), u"same"_qs) });
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        // One file on a card's file system, two where letter case counts: each whole.
        const QStringList games = test::filesIn(fx.card() + u"GAMES"_qs);
        // Without this check an empty folder would pass, as the loop below would then compare
        // nothing.
        QVERIFY(!games.isEmpty());
        for (const QString &name : games)
            QCOMPARE(test::readFile(fx.card() + u"GAMES/"_qs + name), QByteArray("shared"));
        // Each entry keeps its own record even where the two share one image file.
        QCOMPARE(QFileInfo(fx.card() + u"MENU.VXM"_qs).size(), 2 * MenuRecord::Size);
    }

    // Each check refuses with a message naming what is wrong, and nothing in the
    // destination changes. Rows with two faults show which check comes first.
    void checksRefuseAndTouchNothing_data()
    {
        QTest::addColumn<QString>("romName");
        QTest::addColumn<QString>("romPath"); // "%S/" is the sources folder
        QTest::addColumn<QString>("secondName"); // a second entry with "%S/two.bin", when set
        QTest::addColumn<QString>("message"); // "%S/" sources folder, "%D/" destination

        // Builds a row whose only fault is the ROM name, as the image path leads to a file the
        // test creates. The name goes into the expected message unchanged, so this serves only for
        // names that are shown as typed.
        auto bad = [](const char *row, const QString &name, const QString &problem) {
            QTest::newRow(row)
                << name << u"%S/one.bin"_qs << QString()
                << u"The ROM name \"%1\" of entry 1 (\"One\") cannot name a file on the card: %2."_qs.arg(
                       name, problem);
        };
        bad("colon", u"A:B"_qs, u"it holds \":\""_qs);
        bad("question mark", u"WHAT?"_qs, u"it holds \"?\""_qs);
        bad("backslash", u"A\\B"_qs, u"it holds \"\\\""_qs);
        bad("separator", u"A/B"_qs, u"it holds the path separator \"/\""_qs);
        bad("dot dot", u".."_qs, u"it names a folder"_qs);
        // Written out in full because the message shows the control character as \x01 and not as
        // it was typed, which the helper above cannot express.
        QTest::newRow("control character, shown escaped")
            << u"A\u0001B"_qs << u"%S/one.bin"_qs << QString()
            << u"The ROM name \"A\\x01B\" of entry 1 (\"One\") cannot name a file on the card: it holds a "
               u"control "
               u"character."_qs;
        // The check ignores letter case, and the message quotes the name as typed, not in
        // capitals.
        bad("device name", u"con"_qs, u"\"con\" is a device name on Windows"_qs);
        // Windows reserves a device name with any extension too, so "LPT1.X" is refused, and the
        // message quotes just the part before the dot.
        bad("device name with extension", u"LPT1.X"_qs, u"\"LPT1\" is a device name on Windows"_qs);
        bad("order: name before missing file", u"COM3"_qs, u"\"COM3\" is a device name on Windows"_qs);
        // Here the two names come from different files, one.bin and two.bin, so on a card's file
        // system the second would replace the first. The message shows both spellings so that the
        // user can find them.
        QTest::newRow("same name ignoring case, different files")
            << u"Pit"_qs << u"%S/one.bin"_qs << u"PIT"_qs
            << u"Entry 1 (\"One\") and entry 2 (\"Two\") would store different ROM images under one name in "
               u"\"GAMES\" (\"Pit.BIN\" and \"PIT.BIN\"). Give one of them another ROM name."_qs;
        QTest::newRow("missing ROM image")
            << u"ONE"_qs << u"%S/gone.bin"_qs << QString()
            << u"Could not read \"%S/gone.bin\": No such file or directory. It is the ROM image of entry 1 (\"One\")."_qs;
        // Once the placeholder is replaced, the path is the sources folder itself. A folder can
        // exist and be readable, so a test for existence alone would let it pass.
        QTest::newRow("ROM image is a folder")
            << u"ONE"_qs << u"%S/"_qs << QString()
            << u"Could not read \"%S/\": It is a folder. It is the ROM image of entry 1 (\"One\")."_qs;
        // Reading /dev/zero never reaches an end, so it has to be refused by its type before a
        // copy starts.
        QTest::newRow("ROM image is a device")
            << u"ONE"_qs << u"/dev/zero"_qs << QString()
            << u"Could not read \"/dev/zero\": It is not a regular file. It is the ROM image of entry 1 (\"One\")."_qs;
        // The message names the entry but leaves out the path.
        QTest::newRow("path with a control character")
            << u"ONE"_qs << u"%S/one\u0007.bin"_qs << QString()
            << u"The ROM image path of entry 1 (\"One\") holds a control character, which no file name can hold."_qs;
        // Both faults are present: the two names clash ignoring case, and gone.bin does not exist.
        // The message about the names is expected, so that check runs first.
        QTest::newRow("order: duplicate before missing file")
            << u"X"_qs << u"%S/gone.bin"_qs << u"x"_qs
            << u"Entry 1 (\"One\") and entry 2 (\"Two\") would store different ROM images under one name in "
               u"\"GAMES\" (\"X.BIN\" and \"x.BIN\"). Give one of them another ROM name."_qs;
    }
    void checksRefuseAndTouchNothing()
    {
        QFETCH(QString, romName);
        QFETCH(QString, romPath);
        QFETCH(QString, secondName);
        QFETCH(QString, message);
        BurnFixture fx;
        // The rows write "%S/" with its own separator, so the folder's trailing one is taken off
        // here; otherwise the paths would hold two. The real path is known only now, since each
        // run gets a new fixture.
        QString sources = fx.sources();
        sources.chop(1);
        // Both files exist in every row, so a row that is about a missing source has to name
        // another file, gone.bin.
        fx.source(u"one.bin"_qs, "one");
        fx.source(u"two.bin"_qs, "two");
        // An old menu and an old game give the burn something it could wrongly have removed before
        // it refused.
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "old menu");
        test::writeFile(fx.card() + u"GAMES/OLD.BIN"_qs, "old game");
        GameTable table
            = tableOf({ test::entry(u"One"_qs, romPath.replace(u"%S"_qs, sources), QString(), romName) });
        // An empty second name means that the row has a single entry.
        if (!secondName.isEmpty())
            table.Games.append(test::entry(u"Two"_qs, fx.sources() + u"two.bin"_qs, QString(), secondName));
        const auto before = test::snapshot(fx.card());

        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message, message.replace(u"%S"_qs, sources));
        QCOMPARE(test::snapshot(fx.card()), before);
    }

    // Two destinations the burn cannot use: a folder that does not exist, and a card where a plain
    // file stands in the place of GAMES.
    void missingDestinationIsRefused()
    {
        BurnFixture fx;
        const QString missing = fx.root() + u"no card/"_qs;
        const BurnResult result = burnDefinition(GameTable(), missing, fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message, u"Could not burn to \"%1\": No such file or directory."_qs.arg(missing));
        // The burn does not create the destination itself, only the folders inside it.
        QVERIFY(!QFileInfo::exists(missing));

        test::writeFile(fx.card() + u"GAMES"_qs, "a file where a folder belongs");
        const BurnResult blocked = burnDefinition(GameTable(), fx.card(), fx.program());
        QCOMPARE(blocked.outcome, BurnResult::Outcome::Refused);
        // Only the path is checked here, not the whole sentence, which leaves the wording of this
        // message free.
        QVERIFY2(blocked.message.contains(fx.card() + u"GAMES"_qs), qPrintable(blocked.message));
        // The menu is the first thing a burn writes, so its absence shows that the blocked folder
        // was found before any step began.
        QVERIFY(!QFileInfo::exists(fx.card() + u"MENU.VXM"_qs));
    }

    // Room is counted in whole blocks of the destination's volume, less what the burn
    // deletes. A small tmpfs stands in for a full card.
    void roomCountedInBlocksLessWhatIsDeleted()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        BurnFixture fx;
        // The volume is mounted on the card folder itself, so it has to be there before any file
        // is written to the card.
        test::ScratchVolume volume(fx.card(), 1 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));

        // An earlier burn's menu file and games fill part of the volume; the burn deletes them.
        const qint64 block = QStorageInfo(fx.card()).blockSize();
        // The test rests on a one-byte file taking more room than its size. With blocks of one
        // byte the two would be equal, and counting bytes would pass as well.
        QVERIFY(block > 1);
        // The image and the menu take 32 blocks each, so deleting both frees 64.
        test::writeFile(fx.card() + u"GAMES/OLD.BIN"_qs, QByteArray(int(32 * block), 'o'));
        test::writeFile(fx.card() + u"MENU.VXM"_qs, QByteArray(int(32 * block), 'm'));
        // Taken while the old files are still in place, so this is the room before the burn
        // deletes anything.
        const qint64 freeBlocks = QStorageInfo(fx.card()).bytesAvailable() / block;
        const auto before = test::snapshot(fx.card());

        // One-byte images take a block each: more than is free even with the old games gone.
        auto imagesTable = [&](qint64 count) {
            GameTable table;
            for (qint64 k = 0; k < count; ++k) {
                // A name of its own for each entry, G0, G1 and so on, keeps the check for equal
                // names out of the way.
                const QString name = QStringLiteral("G%1").arg(k);
                table.Games.append(test::entry(name, fx.source(name + u".bin"_qs, "x"), QString(), name));
            }
            return table;
        };
        // Deleting the old files gives back 64 blocks, so the images alone are 4 blocks too many.
        // In bytes they would seem to fit easily, at one byte each.
        const BurnResult refused = burnDefinition(imagesTable(freeBlocks + 64 + 4), fx.card(), fx.program());
        QCOMPARE(refused.outcome, BurnResult::Outcome::Refused);
        // Only the start is compared, because the amounts that follow depend on the block size and
        // on the room that is free.
        QVERIFY2(refused.message.startsWith(
                     u"There is not enough room on the drive of \"%1\": the burn needs "_qs.arg(fx.card())),
            qPrintable(refused.message));
        QCOMPARE(test::snapshot(fx.card()), before);

        // More than is free now, but it fits in what is free once the old files are deleted.
        // 40 more images than blocks are free: only both old files together make room.
        const BurnResult fits = burnDefinition(imagesTable(freeBlocks + 40), fx.card(), fx.program());
        // Freeing only one old file gives 32 blocks, too few for the 40 extra images. Freeing both
        // leaves 64 - 40 = 24 for the menu, the modules and the new folders. With 190 blocks free
        // and blocks of 4096 bytes, 230 records take 4 blocks, the modules 5 and three new folders
        // 3, which is 12.
        QVERIFY2(fits.complete(), qPrintable(fits.message));
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs).size(), freeBlocks + 40);
    }

    // A tmpfs volume whose room is just short by the blocks of the four new folders: the burn
    // counts a block for each folder it creates.
    void newFoldersTakeRoom()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        BurnFixture fx;
        test::ScratchVolume volume(fx.card(), 1 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        const qint64 block = QStorageInfo(fx.card()).blockSize();
        const qint64 freeBlocks = QStorageInfo(fx.card()).bytesAvailable() / block;
        // n one-byte images, their menu records, the five modules and the four folders come
        // to one block more than is free.
        qint64 n = 0;
        // The middle term is the menu's size rounded up to whole blocks. With 256 blocks free and
        // blocks of 4096 bytes the loop ends at n = 244: 244 + 4 + 5 + 4 = 257. Without the four
        // folders the sum would be 253, which fits, so only a burn that counts the folders
        // refuses.
        while (n + (64 * n + block - 1) / block + 5 + 4 < freeBlocks + 1)
            ++n;
        // The sum grows by 2 when one more record starts a new menu block, so the loop could step
        // over its target. This makes sure that it landed exactly one block above the free room.
        QCOMPARE(n + (64 * n + block - 1) / block + 5 + 4, freeBlocks + 1);
        GameTable table;
        for (qint64 k = 0; k < n; ++k) {
            const QString name = QStringLiteral("G%1").arg(k);
            table.Games.append(test::entry(name, fx.source(name + u".bin"_qs, "x"), QString(), name));
        }
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QVERIFY2(result.message.startsWith(
                     u"There is not enough room on the drive of \"%1\": the burn needs "_qs.arg(fx.card())),
            qPrintable(result.message));
        // The card was empty before, so not even a folder may have been created.
        QVERIFY(test::snapshot(fx.card()).isEmpty());
    }

    // The destination is quoted as every message quotes a name: its controls escaped, so that
    // a terminal shows the message as it is.
    void theRoomMessageEscapesTheDestination()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        BurnFixture fx;
        // The folder's name holds the escape sequence with which a terminal clears its screen.
        // Printed raw, it would wipe the message that contains it.
        const QString odd = fx.root() + u"odd\u001b[2J/"_qs;
        test::ScratchVolume volume(odd, 1 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        GameTable table;
        // An image of 2 MiB, more than the small volume can hold, is the simplest way to get this
        // message.
        table.Games.append(
            test::entry(u"Big"_qs, fx.source(u"big.bin"_qs, QByteArray(2 << 20, 'b')), QString(), u"BIG"_qs));
        const BurnResult refused = burnDefinition(table, odd, fx.program());
        QCOMPARE(refused.outcome, BurnResult::Outcome::Refused);
        QVERIFY2(refused.message.startsWith(
                     u"There is not enough room on the drive of \"%1odd\\x1B[2J/\": "_qs.arg(fx.root())),
            qPrintable(refused.message));
    }

    // Names an old card may hold that are not UTF-8 are deleted by their bytes.
    void staleNamesThatAreNotUtf8AreDeleted()
    {
        BurnFixture fx;
        QVERIFY(QDir().mkpath(fx.card() + u"GAMES"_qs));
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "an earlier burn's menu");
        // The path is turned into bytes here so that the odd names can be appended as raw bytes;
        // passing them through a QString would not keep them as they are.
        const QByteArray games = QFile::encodeName(fx.card() + u"GAMES/"_qs);
        // Three ways of not being UTF-8: FF never occurs in it, C3 needs a continuation byte but
        // "(" follows, and E9 is a Latin-1 é standing alone. The second name also holds an escape
        // character.
        const QByteArray odd[] = { games + "OLD\xff.BIN", games + "\xc3(\x1b.bin", games + "caf\xe9.bin" };
        for (const QByteArray &name : odd) {
            // The system call takes the name's bytes as they are. O_EXCL makes it fail if the name
            // is already there, so each file is certainly new.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "old", 3), 3);
            ::close(fd);
        }
        const GameTable table
            = tableOf({ test::entry(u"New"_qs, fx.source(u"new.bin"_qs, "new"), QString(), u"NEW"_qs) });
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        // Asked by bytes again, because a listing that decodes names could miss or alter exactly
        // these files. On failure the raw name is shown.
        for (const QByteArray &name : odd)
            QVERIFY2(::access(name.constData(), F_OK) != 0, name.constData());
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs), QStringList(u"NEW.BIN"_qs));
    }

    // Texts from files and names reach a message with their control characters escaped, and
    // bytes that are not UTF-8 shown as \xNN.
    void controlCharactersAreEscapedInMessages()
    {
        BurnFixture fx;
        const QString missing = fx.root() + u"no\u001b[2Jcard/"_qs;
        // First of three places where foreign text enters a message: here it is the destination's
        // path.
        QCOMPARE(burnDefinition(GameTable(), missing, fx.program()).message,
            u"Could not burn to \"%1no\\x1B[2Jcard/\": No such file or directory."_qs.arg(fx.root()));

        // Here it is the menu text of an entry, which is the user's own and may hold anything. The
        // image is missing on purpose, since that refusal quotes the entry.
        const GameTable table = tableOf(
            { test::entry(u"Clear\u001b[2J\u0007"_qs, fx.sources() + u"gone.bin"_qs, QString(), u"ONE"_qs) });
        QCOMPARE(burnDefinition(table, fx.card(), fx.program()).message,
            u"Could not read \"%1gone.bin\": No such file or directory. It is the ROM image of entry 1 "
            u"(\"Clear\\x1B[2J\\x07\")."_qs.arg(fx.sources()));

        // Here it is a module's file name, with one byte that is not UTF-8 and one control
        // character. Both come out in the \xNN form.
        const QByteArray module = QFile::encodeName(fx.program() + u"banking/"_qs) + "odd\xff\x1b.bnk";
        const int fd = ::open(module.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const auto before = test::snapshot(fx.card());
        // A stale file with such a name only has to be deleted, which works by its bytes. A module
        // has to be given the same name on the card, so the burn refuses.
        QCOMPARE(burnDefinition(GameTable(), fx.card(), fx.program()).message,
            u"Could not copy \"%1banking/odd\\xFF\\x1B.bnk\": Its name is not valid UTF-8, so the burn "
            u"cannot "
            u"name it on the card."_qs.arg(fx.program()));
        QCOMPARE(test::snapshot(fx.card()), before);
    }

    // What a stopped burn left aside: a check reports it and changes nothing; the next burn
    // puts each file back over what stands at its place (the copy the stopped burn was
    // making), says so, and then burns.
    void folderLeftAsideIsReportedThenPutBack()
    {
        BurnFixture fx;
        const QString d = fx.card();
        test::writeFile(
            d + u".vexmire-aside/moved.list"_qs, "1\tGAMES/PIT.BIN\n2\tMENU.VXM\n3\tGAMES/GONE.BIN\n");
        test::writeFile(d + u".vexmire-aside/1"_qs, "the user's image");
        test::writeFile(d + u".vexmire-aside/2"_qs, "the old menu");
        // A shorter text than the file left aside, as a copy cut off in the middle would leave it.
        test::writeFile(d + u"GAMES/PIT.BIN"_qs, "a cut cop");
        const auto before = test::snapshot(d);
        QCOMPARE(leftAsideReport(d),
            u"A burn that stopped part-way left 2 files of the card in \"%1.vexmire-aside\" (from "
            u"\"GAMES/PIT.BIN\", "
            u"\"MENU.VXM\"); the next burn or update puts them back."_qs.arg(d));
        QCOMPARE(test::snapshot(d), before);

        // The entry's source is the very file that was cut short. It gives the right image only if
        // the files are put back before the sources are read; otherwise "a cut cop" would be
        // burned.
        const GameTable table
            = tableOf({ test::entry(u"Pit"_qs, d + u"GAMES/PIT.BIN"_qs, QString(), u"PIT"_qs) });
        const BurnResult result = burnDefinition(table, d, fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        // What was put back is told in the note, apart from the message, which is about the burn
        // itself.
        QCOMPARE(result.note,
            u"A burn that stopped part-way had moved 2 files of the card into \"%1.vexmire-aside\": they are "
            u"back "
            u"where they were."_qs.arg(d));
        QCOMPARE(test::readFile(d + u"GAMES/PIT.BIN"_qs), QByteArray("the user's image"));
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"PIT.BIN"_qs));
        // With everything back in place the aside folder goes too, and the next check has nothing
        // to report.
        QVERIFY(!QFileInfo::exists(d + u".vexmire-aside"_qs));
        QCOMPARE(leftAsideReport(d), QString());
    }

    // A stopped burn's list is outside input (a card travels between machines): an entry
    // goes back only as a plain file directly into one of the four folders, walked without
    // following a link; anything else stays in the aside folder, named in a note, and
    // nothing outside the card changes. "link" and "GAMES/sub" lead to the user's home.
    void hostileListPutsNothingOutsideTheCard_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("link"); // the card's name that leads to the home folder
        QTest::addColumn<bool>("asideIsLink"); // the listed file itself a link to the home's
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("complete");
        // Every case runs once through burnDefinition() and once through updateCard(), as both
        // deal with the aside folder before their own work.
        for (const bool update : { false, true }) {
            const char *work = update ? "update" : "burn";
            QTest::addRow("through a link beside the folders, %s", work)
                << QByteArray("1\tlink/.bashrc\n") << u"link"_qs << false << update << true;
            QTest::addRow("through a link below GAMES, %s", work)
                << QByteArray("1\tGAMES/sub/.bashrc\n") << u"GAMES/sub"_qs << false << update << true;
            // The only pair of rows that does not complete: GAMES is a folder the work itself has
            // to fill, and here it is a link that leads off the card. In the other rows the link
            // is in nobody's way.
            QTest::addRow("GAMES itself a link, %s", work)
                << QByteArray("1\tGAMES/.bashrc\n") << u"GAMES"_qs << false << update << false;
            // Here the place in the list is a proper one, and the fault lies in the file: moving
            // it would put a link on the card in place of an image.
            QTest::addRow("the listed file a link, %s", work)
                << QByteArray("1\tGAMES/PIT.BIN\n") << QString() << true << update << true;
        }
    }
    void hostileListPutsNothingOutsideTheCard()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, link);
        QFETCH(bool, asideIsLink);
        QFETCH(bool, update);
        QFETCH(bool, complete);
        BurnFixture fx;
        const QString d = fx.card();
        const QString home = fx.root() + u"home/"_qs;
        test::writeFile(home + u".bashrc"_qs, "the user's settings");
        test::writeFile(d + u"MENU.VXM"_qs, "an old menu");
        test::writeFile(d + u".vexmire-aside/moved.list"_qs, list);
        if (asideIsLink) {
            QVERIFY(QDir().mkpath(d + u"GAMES"_qs));
            QVERIFY(QFile::link(home + u".bashrc"_qs, d + u".vexmire-aside/1"_qs));
        } else
            test::writeFile(d + u".vexmire-aside/1"_qs, "the card's file");
        // The link's parent has to exist first: for "GAMES/sub" this makes GAMES, while for "link"
        // and "GAMES" it is the card folder itself.
        if (!link.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(d + link).path()));
            QVERIFY(QFile::link(home, d + link));
        }
        // Taken after the links are made and before any call under test, so every later difference
        // would be the work of those calls.
        const auto homeBefore = test::snapshot(home);
        // A check says the same and changes nothing.
        QVERIFY2(leftAsideReport(d).contains(u"keeps 1 file that the burn does not put back"_qs),
            qPrintable(leftAsideReport(d)));

        const GameTable table
            = tableOf({ test::entry(u"Pit"_qs, fx.source(u"pit.bin"_qs, "pit"), QString(), u"PIT"_qs) });
        const BurnResult result
            = update ? updateCard(table, d, fx.program()) : burnDefinition(table, d, fx.program());
        QCOMPARE(test::snapshot(home), homeBefore);
        // Looks at the file itself as well: .bashrc must still be a plain file and not a link put
        // in its place.
        QCOMPARE(QFileInfo(home + u".bashrc"_qs).isSymLink(), false);
        QCOMPARE(result.complete(), complete);
        // Left where it was, and said so.
        QCOMPARE(QFileInfo(d + u".vexmire-aside/1"_qs).isSymLink(), asideIsLink);
        if (!asideIsLink)
            QCOMPARE(test::readFile(d + u".vexmire-aside/1"_qs), QByteArray("the card's file"));
        // Dropping the first two characters, the number "1" and the tab, and then the line break
        // leaves the listed place, for example "GAMES/sub/.bashrc". The note appears even in the
        // rows where the work does not complete.
        QCOMPARE(result.note,
            u"\"%1.vexmire-aside\" keeps 1 file that the burn does not put back: \"1\" (listed for \"%2\"). "
            u"A file goes back only directly into one of the card's four folders, or as its \"MENU.VXM\", "
            u"and never through a link; it is left where it is."_qs.arg(
                d, QString::fromUtf8(list.mid(2).trimmed())));
        if (complete) {
            QCOMPARE(test::readFile(d + u"GAMES/PIT.BIN"_qs), QByteArray("pit"));
            // A later burn leaves it as well, and names it again.
            const BurnResult again = burnDefinition(table, d, fx.program());
            // The second run is a burn in every row, also after an update.
            QVERIFY2(again.complete(), qPrintable(again.message));
            // By now the file is called "not listed": the list with its line is no longer used
            // after the first run, yet the file itself is still found and named.
            QVERIFY2(again.note.contains(u"\"1\" (not listed)"_qs), qPrintable(again.note));
            QCOMPARE(test::snapshot(home), homeBefore);
            // exists() follows a link and answers for its target, so the link itself is asked for
            // as well.
            QVERIFY(QFileInfo(d + u".vexmire-aside/1"_qs).exists()
                || QFileInfo(d + u".vexmire-aside/1"_qs).isSymLink());
        }
    }

    void unreadableSourceIsRefused()
    {
        BurnFixture fx;
        const QString rom = fx.source(u"locked.bin"_qs, "locked");
        // Everything else stays within reach of the unprivileged user, who may write the card.
        test::openToEveryone(fx.root());
        // Writing to the card stays possible for other users, so the image is the only thing that
        // can cause the refusal.
        QVERIFY(QFile::setPermissions(fx.card(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::WriteOther | QFileDevice::ExeOther));
        // Takes away the right to read from everyone, the owner included.
        QVERIFY(QFile::setPermissions(rom, QFileDevice::WriteOwner));
        // Created only after the files and their rights are set up, since the unprivileged user
        // could not change them. It is needed because root reads a file whatever its permissions
        // say, and it stays in force until the end of the test.
        const test::UnprivilegedFiles asNobody;
        VEXMIRE_REQUIRE_FACILITY(asNobody.problem());
        const BurnResult result = burnDefinition(
            tableOf({ test::entry(u"One"_qs, rom, QString(), u"ONE"_qs) }), fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message,
            u"Could not read \"%1\": Permission denied. It is the ROM image of entry 1 (\"One\")."_qs.arg(
                rom));
        QVERIFY(test::snapshot(fx.card()).isEmpty());
    }

    // A failure after the first write is Failed and not Refused. What was written by then stays on
    // the card, and the message has to say how far the burn came.
    void failurePartWayKeepsEarlierSteps()
    {
        BurnFixture fx;
        const GameTable table
            = tableOf({ test::entry(u"One"_qs, fx.source(u"1.bin"_qs, "one"), QString(), u"ONE"_qs),
                test::entry(u"Two"_qs, fx.source(u"2.bin"_qs, "two"), QString(), u"TWO"_qs),
                test::entry(u"Three"_qs, fx.source(u"3.bin"_qs, "three"), fx.source(u"3.txt"_qs, "m"),
                    u"THREE"_qs) });
        // The second image vanishes after the checks, just before its copy.
        const ProgressCallback vanish = [&](const ProgressStep &step) {
            // The step names the source file, not the name it gets on the card. The callback runs
            // before that copy starts, so the file is gone when the burn opens it.
            if (step.what == u"Copying \"2.bin\""_qs)
                QFile::remove(fx.sources() + u"2.bin"_qs);
            return true;
        };
        const BurnResult result = burnDefinition(table, fx.card(), fx.program(), vanish);
        QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
        // GAMES counts as not written although ONE.BIN is already in it: a folder is listed as
        // written only once it is finished.
        QCOMPARE(result.message,
            u"Could not read \"%1\": No such file or directory. The burn stopped there: \"%2\" is "
            u"incomplete. "
            u"MENU.VXM, BANKING and STARTUP were written; GAMES and MANUALS were not."_qs.arg(
                fx.sources() + u"2.bin"_qs, fx.card()));
        // The menu is written first and in full, so it lists all three games although only one
        // image arrived.
        QCOMPARE(QFileInfo(fx.card() + u"MENU.VXM"_qs).size(), 3 * MenuRecord::Size);
        QCOMPARE(test::filesIn(fx.card() + u"BANKING"_qs).size(), 4);
        QCOMPARE(test::readFile(fx.card() + u"GAMES/ONE.BIN"_qs), QByteArray("one"));
        // The failed copy leaves no empty or partial file behind, and the entries after it are not
        // tried.
        QVERIFY(!QFileInfo::exists(fx.card() + u"GAMES/TWO.BIN"_qs));
        QVERIFY(!QFileInfo::exists(fx.card() + u"GAMES/THREE.BIN"_qs));
        // The folder is not even created, because each folder is prepared only when its turn
        // comes.
        QVERIFY(!QFileInfo::exists(fx.card() + u"MANUALS"_qs));
    }

    void cancelStopsAfterTheFileBeingCopied()
    {
        BurnFixture fx;
        const QByteArray big(3 << 20, 'b');
        const GameTable table
            = tableOf({ test::entry(u"One"_qs, fx.source(u"1.bin"_qs, big), QString(), u"ONE"_qs),
                test::entry(u"Two"_qs, fx.source(u"2.bin"_qs, "two"), QString(), u"TWO"_qs) });
        test::ProgressProbe probe;
        // Steps: menu, BANKING (prepare + 4 modules), STARTUP (prepare + 1), GAMES prepare,
        // ONE.BIN; the answer for TWO.BIN is "stop".
        probe.stopAt = 11;
        const BurnResult result = burnDefinition(table, fx.card(), fx.program(), probe.callback());
        QCOMPARE(result.outcome, BurnResult::Outcome::Cancelled);
        QCOMPARE(result.message, u"The burn was cancelled: \"%1\" is incomplete."_qs.arg(fx.card()));
        // After the answer "stop" the burn must not ask again.
        QCOMPARE(probe.steps.size(), 11);
        QCOMPARE(probe.steps.last().what, u"Copying \"2.bin\""_qs);
        // Counted in files placed: the menu file, 5 modules and ONE.BIN done, of 8.
        QCOMPARE(probe.steps.last().done, 7);
        // The menu, four bankswitching modules, one startup module and two images. Preparing a
        // folder is a step of its own but adds nothing to this total.
        QCOMPARE(probe.steps.last().total, 1 + 4 + 1 + 2);
        QCOMPARE(test::readFile(fx.card() + u"GAMES/ONE.BIN"_qs), big);
        QVERIFY(!QFileInfo::exists(fx.card() + u"GAMES/TWO.BIN"_qs));
        QVERIFY(!QFileInfo::exists(fx.card() + u"MANUALS"_qs));

        BurnFixture untouched;
        test::ProgressProbe atOnce;
        // Stops at the very first question, before the menu is written. The burn then has its own
        // message, as it would be wrong to call the card incomplete.
        atOnce.stopAt = 1;
        // The table's sources still lie in the first fixture, which lives until the end of the
        // test.
        const BurnResult early
            = burnDefinition(table, untouched.card(), untouched.program(), atOnce.callback());
        QCOMPARE(early.outcome, BurnResult::Outcome::Cancelled);
        QCOMPARE(early.message, u"The burn was cancelled before it wrote anything."_qs);
        QVERIFY(test::snapshot(untouched.card()).isEmpty());
    }

    // A cancel while the last file is copied (a manual: MANUALS is filled last) stops the
    // burn there as during any other file, though no later step is left to ask again: the
    // half copy goes, and the burn says it was cancelled.
    void cancelDuringTheLastFilePlaced()
    {
        BurnFixture fx;
        const QByteArray big(3 << 20, 'm');
        const GameTable table = tableOf({ test::entry(u"One"_qs, fx.source(u"1.bin"_qs, "one"),
            fx.source(u"1.txt"_qs, big), u"ONE"_qs) });
        // Counts the questions asked during the manual, so that the test can tell a stop inside
        // the copy from a stop before it.
        int askedDuringManual = 0;
        const auto stopWhileCopyingTheManual = [&](const ProgressStep &step) {
            if (step.what != u"Copying \"1.txt\""_qs)
                return true;
            // The first call asks before the copy starts; waiting past the pace's interval
            // makes the copy's first chunk ask again, from inside it.
            if (++askedDuringManual == 1) {
                // Questions inside a copy are asked at most once per interval. Sleeping for two of
                // them makes the next one due at once, however fast the disk is.
                QTest::qSleep(2 * ProgressPace::IntervalMs);
                return true;
            }
            return false;
        };
        const BurnResult result = burnDefinition(table, fx.card(), fx.program(), stopWhileCopyingTheManual);
        // Exactly two: the question before the copy and the one from inside it. One would mean
        // that the copy ran through without asking.
        QCOMPARE(askedDuringManual, 2);
        QCOMPARE(result.outcome, BurnResult::Outcome::Cancelled);
        QCOMPARE(result.message, u"The burn was cancelled: \"%1\" is incomplete."_qs.arg(fx.card()));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/ONE.BIN"_qs), QByteArray("one"));
        // The manual was cut short inside its copy, so the part already written has to be removed.
        QVERIFY(!QFileInfo::exists(fx.card() + u"MANUALS/ONE.TXT"_qs));
    }

    void copyLeavesTheSameFileAlone()
    {
        QTemporaryDir dir;
        const QString source = test::folder(dir.path()) + u"source.bin"_qs;
        const QString sameFile = test::folder(dir.path()) + u"other name.bin"_qs;
        test::writeFile(source, "must not be truncated");
        // A hard link gives one file two names. Their paths differ and neither is a link that
        // could be resolved, so only the identity of the file shows that they are the same.
        // Opening the target for writing would empty the source.
        QVERIFY(::link(QFile::encodeName(source).constData(), QFile::encodeName(sameFile).constData()) == 0);
        CardCopy card(dir.path());
        const Expected<bool> copied = card.copy(source, sameFile);
        QVERIFY2(copied.ok(), qPrintable(copied.message()));
        // Leaving the file alone counts as a finished copy, because the target already holds the
        // right content.
        QVERIFY(*copied);
        QCOMPARE(test::readFile(source), QByteArray("must not be truncated"));

        const QString target = test::folder(dir.path()) + u"target.bin"_qs;
        // The old content is longer than the new, so a copy that did not shorten the file would
        // leave its tail behind.
        test::writeFile(target, "a longer old content that must go entirely");
        const Expected<bool> replaced = card.copy(source, target);
        QVERIFY2(replaced.ok() && *replaced, qPrintable(replaced.message()));
        QCOMPARE(test::readFile(target), QByteArray("must not be truncated"));
        QCOMPARE(card.copy(test::folder(dir.path()) + u"gone"_qs, target).message(),
            u"Could not read \"%1gone\": No such file or directory."_qs.arg(test::folder(dir.path())));
    }

    void acceptLocation_data()
    {
        // "%P" the program folder without separator, "%O" another folder, "%L" a link to the
        // program folder, "%K" a link to a folder in it
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("message");
        // Seven rows expect this message: they all lead into the program folder, each by another
        // way of writing the path.
        const QString same = sameFolderAsProgramMessage();
        QTest::newRow("empty") << QString() << QString() << emptyLocationMessage();
        QTest::newRow("spaces only") << u"    "_qs << QString() << emptyLocationMessage();
        QTest::newRow("program folder") << u"%P/"_qs << QString() << same;
        // The whole path is put into capitals, a folder that a case-sensitive file system does not
        // have. It is refused all the same, so the comparison ignores case and does not need the
        // typed folder to exist.
        QTest::newRow("other letter case, spaces around") << u"  %p/ "_qs << QString() << same;
        QTest::newRow("without trailing separator") << u"%P"_qs << QString() << same;
        QTest::newRow("dot components") << u"%P/./"_qs << QString() << same;
        QTest::newRow("dot dot components") << u"%O/../prog"_qs << QString() << same;
        QTest::newRow("symbolic link") << u"%L"_qs << QString() << same;
        // The link leads to a folder below the program folder, so what lies inside it is refused
        // too, not just the folder itself.
        QTest::newRow("link to a folder below it") << u"%K/"_qs << QString() << same;
        QTest::newRow("other folder, separator added") << u" %O "_qs << u"%O/"_qs << QString();
        QTest::newRow("other folder with separator") << u"%O/"_qs << u"%O/"_qs << QString();
        // Whether the folder exists is not decided here; burnDefinition() refuses a missing one.
        QTest::newRow("folder that does not exist yet") << u"%O/new"_qs << u"%O/new/"_qs << QString();
    }
    void acceptLocation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString root = test::folder(dir.path());
        QVERIFY(QDir().mkpath(root + u"prog"_qs));
        QVERIFY(QDir().mkpath(root + u"other"_qs));
        QVERIFY(QDir().mkpath(root + u"prog/old cards/one"_qs));
        QVERIFY(QFile::link(root + u"prog"_qs, root + u"alias"_qs));
        QVERIFY(QFile::link(root + u"prog/old cards/one"_qs, root + u"card one"_qs));
        // Takes its text by value because replace() changes the string in place. The replacement
        // is case-sensitive, which keeps "%P" and "%p" apart.
        auto expand = [&](QString text) {
            return text.replace(u"%P"_qs, root + u"prog"_qs)
                .replace(u"%p"_qs, (root + u"prog"_qs).toUpper())
                .replace(u"%O"_qs, root + u"other"_qs)
                .replace(u"%L"_qs, root + u"alias"_qs)
                .replace(u"%K"_qs, root + u"card one"_qs);
        };
        const auto result = acceptBurnLocation(expand(typed), root + u"prog/"_qs);
        if (message.isEmpty()) {
            QVERIFY2(result.ok(), qPrintable(result.message()));
            // The accepted path is the typed one, with the spaces trimmed and the separator added.
            QCOMPARE(*result, expand(accepted));
        } else {
            QVERIFY(!result.ok());
            QCOMPARE(result.message(), message);
        }
    }

    void driveItems_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("offered");
        // File systems that live on a disk, a card or a disc, those mounted through FUSE among
        // them.
        for (const char *type :
            { "ext4", "vfat", "exfat", "fuseblk", "fuse.fusefat", "ntfs3", "btrfs", "xfs", "iso9660" })
            QTest::newRow(type) << QByteArray(type) << true;
        // Kernel, memory and layered file systems, which are no place for a card. FUSE is on both
        // sides: "fuse.fusefat" is offered and "fuse.gvfsd-fuse" is not, so the prefix alone does
        // not decide. A volume without a type is not offered either.
        for (const char *type : { "proc", "sysfs", "tmpfs", "overlay", "squashfs", "devtmpfs", "cgroup2",
                 "fusectl", "fuse.gvfsd-fuse", "autofs", "" })
            QTest::newRow(type[0] ? type : "no type") << QByteArray(type) << false;
    }
    void driveItems()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, offered);
        QCOMPARE(isDriveFileSystem(type), offered);
        // The root is listed second and with a type that is not offered, yet it is expected first
        // in every row: "/" is kept whatever its type, and the result is sorted.
        const QStringList drives = drivesFrom({ { u"/media/ann/CARD"_qs, type }, { u"/"_qs, "overlay" } });
        QCOMPARE(drives, offered ? QStringList({ u"/"_qs, u"/media/ann/CARD/"_qs }) : QStringList(u"/"_qs));
    }

    void mountTableLines()
    {
        // The mount table separates its fields by spaces, so a space, tab or backslash inside a
        // path is written as an octal escape: \040, \011 and \134. The C++ text doubles the
        // backslashes to get them into the data.
        const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                 "proc /proc proc rw 0 0\n"
                                 "/dev/sdb1 /media/ann/MY\\040CARD vfat rw,uid=1000 0 0\n"
                                 "fusefat /run/media/ann/tab\\011and\\134slash fuse.fusefat rw 0 0\n"
                                 "short line\n";
        const QList<MountedVolume> volumes = parseMountTable(table);
        // The line with too few fields is dropped, but proc is kept: the parser only reads, and
        // the choice by type is made later in drivesFrom().
        QCOMPARE(volumes.size(), 4);
        QCOMPARE(volumes.at(2).rootPath, u"/media/ann/MY CARD"_qs);
        QCOMPARE(volumes.at(2).fileSystemType, QByteArray("vfat"));
        QCOMPARE(volumes.at(3).rootPath, u"/run/media/ann/tab\tand\\slash"_qs);
        // Here proc is gone, and the unescaped paths get their trailing separator.
        QCOMPARE(drivesFrom(volumes),
            QStringList({ u"/"_qs, u"/media/ann/MY CARD/"_qs, u"/run/media/ann/tab\tand\\slash/"_qs }));
    }

    // The result depends on the machine the test runs on, so only what holds everywhere is
    // checked: the root comes first, each path ends with a separator, and no path appears twice.
    void machineDrivesEndWithSeparator()
    {
        QStringList drives = machineDriveRoots();
        QVERIFY(!drives.isEmpty());
        QCOMPARE(drives.first(), u"/"_qs);
        for (const QString &drive : drives)
            QVERIFY2(drive.endsWith(u'/'), qPrintable(drive));
        // removeDuplicates() returns how many items it took out, so 0 means there were none. It
        // changes the list, which is why the list is not const.
        QCOMPARE(drives.removeDuplicates(), 0);
    }
};

// Supplies main() for a test without a window system. The moc file is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
VEXMIRE_TEST_GUILESS_MAIN(TestBurn)
#include "tst_burn.moc"
