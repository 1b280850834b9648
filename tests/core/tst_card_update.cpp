// SPDX-License-Identifier: GPL-3.0-or-later
#include "tst_burn_fixture.h"

#include "support/TestArchives.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/common/Paths.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vexmire;
using test::BurnFixture;

namespace {

// A moment long past, given to every file on the card, so that the files a run writes show.
constexpr time_t LongAgo = 946684800; // 2000-01-01

// The time is set on files and not on folders. QVERIFY in a helper returns from the helper alone,
// so a failure here marks the test failed while its caller carries on.
void ageEverything(const QString &folderPath)
{
    // Dot files are listed only when QDir::Hidden is given; without it a hidden file on the card
    // would keep its real time and later pass for one the run had written.
    QDirIterator it(folderPath, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        const struct timespec times[2] = { { LongAgo, 0 }, { LongAgo, 0 } };
        // AT_SYMLINK_NOFOLLOW sets the time of a link itself, not of the file it points to.
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }
}

// Relative paths of the files below the folder that are new or were written since they were
// aged; the card's record, written after every verified update, aside.
QStringList writtenSinceAged(const QString &folderPath)
{
    // A file rewritten with the same bytes shows up here too, which a comparison of contents
    // cannot tell. A deleted file does not show, so deletions need a check of their own.
    QStringList written;
    QDirIterator it(folderPath, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The whole relative path is compared, so just the record at the top of the folder is
        // passed over; a file of that name deeper down would be listed.
        if (QDir(folderPath).relativeFilePath(path) == u".vexmire-record")
            continue;
        struct stat info = {};
        // Only whole seconds are compared, which is enough: a file written now lies decades after
        // LongAgo. A file that stat cannot reach is left out without an error.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_mtim.tv_sec != LongAgo)
            written.append(QDir(folderPath).relativeFilePath(path));
    }
    // QDirIterator promises no order, so the list is sorted before it is compared; the lists that
    // tests expect must therefore be in plain QString order as well.
    written.sort();
    return written;
}

// Every file and its modification time, to prove that nothing was touched.
QMap<QString, qint64> timesOf(const QString &folderPath)
{
    // Folders are recorded along with files, because creating or removing a file changes the
    // modification time of its folder. A file made and removed again would thus still leave a
    // trace.
    QMap<QString, qint64> times;
    QDirIterator it(folderPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info = {};
        // A function that returns a value cannot use QVERIFY, which returns without one, so a
        // failure ends the whole program.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            qFatal("Cannot look at %s", qPrintable(path));
        times.insert(QDir(folderPath).relativeFilePath(path),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    }
    return times;
}

// Three games (one with a manual) of 5000 bytes each, burned onto the card.
struct BurnedCard : BurnFixture
{
    // The table as it was burned. The tests copy it and change the copy, so this one still
    // describes what the card held at the start.
    GameTable table;

    // Leaves nine files beside the menu file: four modules, one startup file, three images and one
    // manual. The counts that the tests expect start from these nine.
    BurnedCard()
    {
        table.Games.append(test::entry(u"Pitfall"_qs, source(u"pit.a26"_qs, image('p')),
            source(u"pit.txt"_qs, "how to play"), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        table.Games.append(
            test::entry(u"River"_qs, source(u"river.a26"_qs, image('r')), QString(), u"RIVER"_qs, u"F8"_qs));
        table.Games.append(test::entry(
            u"Kaboom"_qs, source(u"kaboom.a26"_qs, image('k')), QString(), u"KABOOM"_qs, u"e0"_qs));
        const BurnResult burned = burnDefinition(table, card(), program());
        // A card that was not fully burned would make the results that follow meaningless, so this
        // stops the program; QVERIFY would merely leave the constructor and let the test run on.
        if (!burned.complete())
            qFatal("%s", qPrintable(burned.message));
        // This has to come after the burn, or every file the burn wrote would count as written by
        // the run under test.
        ageEverything(card());
    }

    // The images share one size and differ in their fill, so two of them cannot be told apart by
    // size alone.
    static QByteArray image(char fill) { return QByteArray(5000, fill); }

    // A full burn of the table into a fresh folder: what the update must leave.
    QMap<QString, QByteArray> fullBurnOf(const GameTable &other) const
    {
        // The folder is emptied first, so that a second call does not find the files of the one
        // before. The program folder is the card's own, so modules a test has changed are in this
        // burn too.
        const QString fresh = root() + u"fresh/"_qs;
        QDir(fresh).removeRecursively();
        QDir().mkpath(fresh);
        const BurnResult burned = burnDefinition(other, fresh, program());
        if (!burned.complete())
            qFatal("%s", qPrintable(burned.message));
        return test::snapshot(fresh);
    }
};

using Change = void (*)(BurnedCard &, GameTable &);

} // namespace

// Tests that bring a burned card up to date and compare it with what a full burn of the same table
// would leave. Each test starts from its own freshly burned card whose files carry an old time,
// changes the table, the sources, the program folder or the card, and then runs the update or asks
// for its plan. Contents are compared by snapshot and writes by modification time, since an update
// that rewrote everything would leave the same bytes. The ageing must therefore come after the
// setup's last write to the card and before the run.
class TestCardUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updateLeavesWhatAFullBurnLeaves_data()
    {
        // The lambdas are converted to Change explicitly because QFETCH needs the column's exact
        // type, and a lambda has a type of its own. They can be converted because they capture
        // nothing; what they need comes in as the fixture and the table copy.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");

        // Nine is four modules, one startup file, three images and one manual. The menu file is
        // not in the counts, in this row or in those where it is rewritten.
        QTest::newRow("nothing changed")
            << Change([](BurnedCard &, GameTable &) {}) << u"Update complete: 0 copied, 9 kept, 0 deleted."_qs
            << QStringList();
        // Same size, other bytes: only a comparison of the bytes can tell.
        QTest::newRow("one ROM image changed") << Change([](BurnedCard &fx, GameTable &) {
            QByteArray bytes = BurnedCard::image('r');
            // The last of the 5000 bytes is the one that differs, so a comparison that stopped
            // early would miss it.
            bytes[4999] = 'x';
            test::writeFile(fx.sources() + u"river.a26"_qs, bytes);
        }) << u"Update complete: 1 copied, 8 kept, 0 deleted."_qs
                                               << QStringList { u"GAMES/RIVER.BIN"_qs };
        // The first entry has a manual, so two files go with it: 9 - 2 = 7 kept. The menu file is
        // rewritten although the message says 0 copied.
        QTest::newRow("one entry deleted")
            << Change([](BurnedCard &, GameTable &table) { table.Games.removeAt(0); })
            << u"Update complete: 0 copied, 7 kept, 2 deleted."_qs << QStringList { u"MENU.VXM"_qs };
        QTest::newRow("one entry added") << Change([](BurnedCard &fx, GameTable &table) {
            table.Games.append(test::entry(u"Frogger"_qs, fx.source(u"frog.a26"_qs, BurnedCard::image('f')),
                QString(), u"FROG"_qs, u"F8"_qs));
        }) << u"Update complete: 1 copied, 9 kept, 0 deleted."_qs
                                         << QStringList { u"GAMES/FROG.BIN"_qs, u"MENU.VXM"_qs };
        // A new name is a new target: the image is copied to RIVRAID.BIN and RIVER.BIN, which no
        // entry names now, is deleted. That leaves 9 - 1 = 8 kept.
        QTest::newRow("one ROM name renamed")
            << Change([](BurnedCard &, GameTable &table) { table.Games[1].ROMName.store(u"RIVRAID"_qs); })
            << u"Update complete: 1 copied, 8 kept, 1 deleted."_qs
            << QStringList { u"GAMES/RIVRAID.BIN"_qs, u"MENU.VXM"_qs };
        // F8.bnk and new.str are copied and notes.txt is deleted from the card. Kept are two
        // modules, the startup file, three images and the manual, which makes 7.
        QTest::newRow("a module changed, one more, one gone")
            << Change([](BurnedCard &fx, GameTable &) {
                   test::writeFile(fx.program() + u"banking/F8.bnk"_qs, "bank F8");
                   test::writeFile(fx.program() + u"startup/new.str"_qs, "new startup");
                   QVERIFY(QFile::remove(fx.program() + u"banking/notes.txt"_qs));
               })
            << u"Update complete: 2 copied, 7 kept, 1 deleted."_qs
            << QStringList { u"BANKING/F8.bnk"_qs, u"STARTUP/new.str"_qs };
        QTest::newRow("stale files of the four folders") << Change([](BurnedCard &fx, GameTable &) {
            test::writeFile(fx.card() + u"GAMES/OLD.BIN"_qs, "left by hand");
            // PIT.TXT is on the card in its target's own spelling, so this second spelling is a
            // surplus file and is deleted. The two can lie side by side only where the file system
            // tells letter case apart.
            test::writeFile(fx.card() + u"MANUALS/pit.txt"_qs, "another spelling");
            test::writeFile(fx.card() + u"GAMES/sub/deep.bin"_qs, "in a subfolder: stays");
            test::writeFile(fx.card() + u"photo.jpg"_qs, "outside the folders: stays");
            // The files just placed carry the present time; without ageing them again, photo.jpg
            // and deep.bin, which stay, would be listed as written by the update.
            ageEverything(fx.card());
        }) << u"Update complete: 0 copied, 9 kept, 2 deleted."_qs
                                                         << QStringList();
    }
    void updateLeavesWhatAFullBurnLeaves()
    {
        QFETCH(Change, change);
        QFETCH(QString, message);
        QFETCH(QStringList, written);

        BurnedCard fx;
        GameTable table = fx.table;
        change(fx, table);
        // Called after the change, so that the full burn sees the same altered table, sources and
        // program folder as the update will.
        QMap<QString, QByteArray> expected = fx.fullBurnOf(table);
        // What lies outside the four folders is the user's and stays as it was.
        const QMap<QString, QByteArray> before = test::snapshot(fx.card());
        for (const QString &kept : { u"photo.jpg"_qs, u"GAMES/sub"_qs, u"GAMES/sub/deep.bin"_qs }) {
            // Most rows put none of these on the card, and then nothing is added to what is
            // expected.
            if (before.contains(kept))
                expected.insert(kept, before.value(kept));
        }

        const BurnResult result = updateCard(table, fx.card(), fx.program());
        QCOMPARE(result.message, message);
        QVERIFY(result.complete());
        QCOMPARE(test::snapshot(fx.card()), expected);
        // Equal contents alone would also result from copying every file again; the times show
        // that the kept ones were left alone.
        QCOMPARE(writtenSinceAged(fx.card()), written);
        // The files named one by one are the ones the message counts, and those written.
        const CardChanges &changes = result.changes;
        QCOMPARE(u"Update complete: %1 copied, %2 kept, %3 deleted."_qs.arg(changes.copied.size())
                     .arg(changes.kept.size())
                     .arg(changes.deleted.size()),
            message);
        QStringList copied;
        for (const BurnStep &step : changes.copied)
            copied.append(step.target.sliced(fx.card().size()));
        // The menu file has a flag of its own and is not among the copied steps, so it is added
        // here to match the files found written.
        if (changes.menuWritten)
            copied.append(u"MENU.VXM"_qs);
        copied.sort();
        QStringList writtenSorted = written;
        writtenSorted.sort();
        QCOMPARE(copied, writtenSorted);
    }

    // The device finds files ignoring letter case: a card file in another spelling of its
    // target is that target, kept in its own spelling when its bytes are right, written over
    // in it when they are not; the check then finds nothing to report.
    void aFileInAnotherSpellingIsItsTarget_data()
    {
        QTest::addColumn<bool>("imageChanged");
        // With the right bytes the image is kept under the card's spelling; with other bytes it is
        // written over, still under that spelling.
        QTest::newRow("bytes right") << false;
        QTest::newRow("bytes differ") << true;
    }
    void aFileInAnotherSpellingIsItsTarget()
    {
        QFETCH(bool, imageChanged);
        BurnedCard fx;
        GameTable table = fx.table;
        // The spellings differ from both sides: here the table says Pit while the card holds
        // PIT.BIN, and below the card's module becomes f8.BNK while the program folder has F8.bnk.
        table.Games[0].ROMName.store(u"Pit"_qs);
        // Renaming leaves a file's modification time as it was, so the module still counts as
        // aged.
        QVERIFY(QFile::rename(fx.card() + u"BANKING/F8.bnk"_qs, fx.card() + u"BANKING/f8.BNK"_qs));
        if (imageChanged)
            test::writeFile(fx.sources() + u"pit.a26"_qs, BurnedCard::image('P'));
        // This starts from the card and not from a full burn, because a full burn would give the
        // targets' spellings where the update must keep the card's. Only the menu file is taken
        // from a full burn, as the changed name appears in it.
        QMap<QString, QByteArray> expected = test::snapshot(fx.card());
        if (imageChanged)
            expected.insert(u"GAMES/PIT.BIN"_qs, BurnedCard::image('P'));
        expected.insert(u"MENU.VXM"_qs, fx.fullBurnOf(table).value(u"MENU.VXM"_qs));

        const BurnResult result = updateCard(table, fx.card(), fx.program());
        // Zero deleted is the point in both rows: a file in another spelling must not be taken for
        // a stale one and removed.
        QCOMPARE(result.message,
            imageChanged ? u"Update complete: 1 copied, 8 kept, 0 deleted."_qs
                         : u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);
        QCOMPARE(test::snapshot(fx.card()), expected);
        QCOMPARE(writtenSinceAged(fx.card()),
            imageChanged ? QStringList({ u"GAMES/PIT.BIN"_qs, u"MENU.VXM"_qs })
                         : QStringList(u"MENU.VXM"_qs));
        const auto check = checkCard(table, fx.card(), fx.program());
        // This must come before the result is dereferenced below, since a failed check holds no
        // list of lines.
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList());
    }

    // Forty games, compared several at once and ending in another order than they began
    // (every seventh image is large): each verdict lands on its own file.
    void manyGamesEachKeptOrCopiedAsItsBytesSay_data()
    {
        QTest::addColumn<QList<int>>("changed"); // same size, another last byte
        QTest::addColumn<QList<int>>("grown"); // one byte more
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");
        // Forty images and the five files of the program folder make 45; these games have no
        // manuals.
        QTest::newRow("none") << QList<int>() << QList<int>()
                              << u"Update complete: 0 copied, 45 kept, 0 deleted."_qs << QStringList();
        // 14 is a multiple of 7 and so one of the large images, while 3 and 39 are small, with 703
        // and 739 bytes.
        QTest::newRow("a large one and two small ones")
            << QList<int>({ 14, 3, 39 }) << QList<int>()
            << u"Update complete: 3 copied, 42 kept, 0 deleted."_qs
            << QStringList({ u"GAMES/G03.BIN"_qs, u"GAMES/G14.BIN"_qs, u"GAMES/G39.BIN"_qs });
        // Image 0 is large and differs in its last byte; image 22 grows from 722 to 723 bytes, so
        // its size already tells.
        QTest::newRow("the first, and one grown")
            << QList<int>({ 0 }) << QList<int>({ 22 }) << u"Update complete: 2 copied, 43 kept, 0 deleted."_qs
            << QStringList({ u"GAMES/G00.BIN"_qs, u"GAMES/G22.BIN"_qs });
    }
    void manyGamesEachKeptOrCopiedAsItsBytesSay()
    {
        QFETCH(QList<int>, changed);
        QFETCH(QList<int>, grown);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        BurnFixture fx;
        // No two images are alike: the small ones each have their own size, 700 + k, and the six
        // of 2 MiB (0, 7, 14, 21, 28 and 35) each have their own letter. A verdict or a copy that
        // landed on the wrong file would show.
        auto imageOf = [](int k) { return QByteArray(k % 7 == 0 ? 2 << 20 : 700 + k, char('a' + k % 26)); };
        GameTable table;
        for (int k = 0; k < 40; ++k) {
            // Padding to two digits, as in G03, makes the order of the names the order of the
            // numbers.
            const QString name = QStringLiteral("G%1").arg(k, 2, 10, QChar(u'0'));
            table.Games.append(test::entry(name, fx.source(name + u".a26"_qs, imageOf(k)), QString(), name));
        }
        QVERIFY(burnDefinition(table, fx.card(), fx.program()).complete());
        ageEverything(fx.card());
        for (const int k : changed) {
            QByteArray bytes = imageOf(k);
            // The fills run from a to z, so this byte differs from the old one for every k.
            bytes[bytes.size() - 1] = '!';
            test::writeFile(table.Games.at(k).ROMFileName.trimmed(), bytes);
        }
        for (const int k : grown)
            test::writeFile(table.Games.at(k).ROMFileName.trimmed(), imageOf(k) + 'x');

        const BurnResult result = updateCard(table, fx.card(), fx.program());
        QCOMPARE(result.message, message);
        QCOMPARE(writtenSinceAged(fx.card()), written);
        // Burned after the sources were changed, so that it shows what the updated card must hold.
        const QString fresh = fx.root() + u"fresh/"_qs;
        QVERIFY(QDir().mkpath(fresh));
        QVERIFY(burnDefinition(table, fresh, fx.program()).complete());
        QCOMPARE(test::snapshot(fx.card()), test::snapshot(fresh));
    }

    // A definition read back from the card itself: its images are the card's own files.
    void sourcesOnTheCardItself()
    {
        BurnedCard fx;
        GameTable table = fx.table;
        // Each image is now source and target at once. Copying it would mean writing a file while
        // reading it, so it has to be recognised as already in place; the manual still comes from
        // the sources.
        for (GameEntry &entry : table.Games)
            entry.ROMFileName.store(fx.card() + u"GAMES/"_qs + entry.ROMName.trimmed() + u".BIN"_qs);
        QCOMPARE(updateCard(table, fx.card(), fx.program()).message,
            u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);
        QCOMPARE(writtenSinceAged(fx.card()), QStringList());

        // Renamed, the image moves to its new name; the old name goes.
        table.Games[2].ROMName.store(u"BOOM"_qs);
        // The source is still GAMES/KABOOM.BIN, which is itself stale now that no entry has that
        // name. Its bytes must reach BOOM.BIN before it is deleted, and the last comparison proves
        // that they did.
        const BurnResult renamed = updateCard(table, fx.card(), fx.program());
        QCOMPARE(renamed.message, u"Update complete: 1 copied, 8 kept, 1 deleted."_qs);
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs),
            QStringList({ u"BOOM.BIN"_qs, u"PIT.BIN"_qs, u"RIVER.BIN"_qs }));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/BOOM.BIN"_qs), BurnedCard::image('k'));
    }

    // An archive that lies at its member's target name is not that image: the member is
    // unpacked over it, from where the archive was set aside, by a burn as by an update.
    void anArchiveAtItsMembersTargetIsWrittenOver_data()
    {
        QTest::addColumn<CardWork>("work");
        QTest::newRow("burn") << CardWork::Burn;
        QTest::newRow("update") << CardWork::Update;
    }
    void anArchiveAtItsMembersTargetIsWrittenOver()
    {
        QFETCH(CardWork, work);
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        BurnedCard fx;
        const QByteArray member = test::memberBytes(6000, 3);
        // The archive replaces the image burned there, so the entry's target is now a zip file.
        test::makeArchive(fx.card() + u"GAMES/PIT.BIN"_qs, test::ArchiveKind::Zip, { { u"roms/pit.bin"_qs, member } });
        GameTable table = fx.table;
        // The path goes on past PIT.BIN, which is a file and not a folder here, to the member
        // inside it. Writing the target thus destroys the source unless the archive is moved away
        // first.
        table.Games[0].ROMFileName.store(fx.card() + u"GAMES/PIT.BIN/roms/pit.bin"_qs);
        const BurnResult result = work == CardWork::Burn ? burnDefinition(table, fx.card(), fx.program())
                                                         : updateCard(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(test::readFile(fx.card() + u"GAMES/PIT.BIN"_qs), member);
        // The place where the archive was set aside must not be left behind on the card.
        QVERIFY(!QFileInfo::exists(fx.card() + u".vexmire-aside"_qs));
    }

    // A name on the card with a line break or a control character stays on its one line.
    // Names alike but for their letter case (a case-sensitive card) go in the order of the
    // upper-cased names, and among equals in the order of the names themselves.
    void deletionsInNameOrder()
    {
        BurnedCard fx;
        for (const QString &name : { u"old.bin"_qs, u"b.bin"_qs, u"OLD.BIN"_qs, u"Old.bin"_qs, u"a.BIN"_qs })
            test::writeFile(fx.card() + u"GAMES/"_qs + name, "left by another program");
        // A burn is planned because it deletes the files of the folder whether or not the table
        // names them, so the table's own images are sorted in among the others.
        const auto steps = plannedSteps(CardWork::Burn, fx.table, fx.card(), fx.program());
        QVERIFY2(steps, qPrintable(steps.message()));
        QStringList deleted;
        for (const BurnStep &step : *steps) {
            if (step.kind == BurnStep::Kind::Delete && step.target.startsWith(fx.card() + u"GAMES/"_qs))
                deleted.append(lastPathComponent(step.target));
        }
        // Plain QString order would put a.BIN and b.bin after RIVER.BIN, as lower-case letters
        // come after upper-case ones. The three spellings of OLD.BIN are equal when upper-cased,
        // so their own order decides: L before l, then O before o.
        QCOMPARE(deleted,
            QStringList({ u"a.BIN"_qs, u"b.bin"_qs, u"KABOOM.BIN"_qs, u"OLD.BIN"_qs, u"Old.bin"_qs,
                u"old.bin"_qs, u"PIT.BIN"_qs, u"RIVER.BIN"_qs }));
    }

    void dryRunLineOfAnOddName()
    {
        BurnedCard fx;
        // The hexadecimal escape ends at the dot. Were a hexadecimal digit such as b to follow
        // directly, it would be read as part of the escape.
        test::writeFile(fx.card() + u"GAMES/two\nlines\x01.bin"_qs, "left by another program");
        const auto steps = plannedSteps(CardWork::Update, fx.table, fx.card(), fx.program());
        QVERIFY2(steps, qPrintable(steps.message()));
        QStringList deletions;
        for (const BurnStep &step : *steps) {
            if (step.kind == BurnStep::Kind::Delete)
                deletions.append(stepLine(step));
        }
        // The backslashes are doubled because the line shows the escapes as text: the line break
        // becomes the four characters \x0A. The table is unchanged, so this is the one deletion of
        // the update.
        QCOMPARE(deletions, QStringList { u"delete\t"_qs + fx.card() + u"GAMES/two\\x0Alines\\x01.bin"_qs });
    }

    void dryRunListsTheStepsAndTouchesNothing_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<QStringList>("lines"); // %C is the card, %S the sources, %P the program folder
        // The menu file comes first, then one folder after another, with the deletions of each
        // folder before its copies. Deletions go by name, but images are copied in the table's
        // order: Pitfall, River, Kaboom.
        QTest::newRow("burn") << int(CardWork::Burn)
                              << QStringList {
                                     u"delete\t%CMENU.VXM"_qs,
                                     u"write\t%CMENU.VXM"_qs,
                                     u"delete\t%CBANKING/e0.BNK"_qs,
                                     u"delete\t%CBANKING/F8.bnk"_qs,
                                     u"delete\t%CBANKING/NOEXT"_qs,
                                     u"delete\t%CBANKING/notes.txt"_qs,
                                     u"copy\t%Pbanking/e0.BNK\t%CBANKING/e0.BNK"_qs,
                                     u"copy\t%Pbanking/F8.bnk\t%CBANKING/F8.bnk"_qs,
                                     u"copy\t%Pbanking/NOEXT\t%CBANKING/NOEXT"_qs,
                                     u"copy\t%Pbanking/notes.txt\t%CBANKING/notes.txt"_qs,
                                     u"delete\t%CSTARTUP/st.str"_qs,
                                     u"copy\t%Pstartup/st.str\t%CSTARTUP/st.str"_qs,
                                     u"delete\t%CGAMES/KABOOM.BIN"_qs,
                                     u"delete\t%CGAMES/PIT.BIN"_qs,
                                     u"delete\t%CGAMES/RIVER.BIN"_qs,
                                     u"copy\t%Spit.a26\t%CGAMES/PIT.BIN"_qs,
                                     u"copy\t%Sriver.a26\t%CGAMES/RIVRAID.BIN"_qs,
                                     u"copy\t%Skaboom.a26\t%CGAMES/KABOOM.BIN"_qs,
                                     u"delete\t%CMANUALS/PIT.TXT"_qs,
                                     u"copy\t%Spit.txt\t%CMANUALS/PIT.TXT"_qs,
                                 };
        // RIVER.BIN is deleted because of the new name, and the menu file is deleted and written
        // again because it holds that name; the rest is kept.
        QTest::newRow("update") << int(CardWork::Update)
                                << QStringList {
                                       u"delete\t%CMENU.VXM"_qs,
                                       u"write\t%CMENU.VXM"_qs,
                                       u"keep\t%CBANKING/e0.BNK"_qs,
                                       u"keep\t%CBANKING/F8.bnk"_qs,
                                       u"keep\t%CBANKING/NOEXT"_qs,
                                       u"keep\t%CBANKING/notes.txt"_qs,
                                       u"keep\t%CSTARTUP/st.str"_qs,
                                       u"delete\t%CGAMES/RIVER.BIN"_qs,
                                       u"keep\t%CGAMES/PIT.BIN"_qs,
                                       u"copy\t%Sriver.a26\t%CGAMES/RIVRAID.BIN"_qs,
                                       u"keep\t%CGAMES/KABOOM.BIN"_qs,
                                       u"keep\t%CMANUALS/PIT.TXT"_qs,
                                   };
    }
    void dryRunListsTheStepsAndTouchesNothing()
    {
        QFETCH(int, work);
        QFETCH(QStringList, lines);
        BurnedCard fx;
        GameTable table = fx.table;
        // One changed name is enough for the update's plan to hold all four kinds of line: delete,
        // write, keep and copy.
        table.Games[1].ROMName.store(u"RIVRAID"_qs);
        const QMap<QString, QByteArray> bytesBefore = test::snapshot(fx.card());
        const QMap<QString, qint64> timesBefore = timesOf(fx.card());

        const auto steps = plannedSteps(CardWork(work), table, fx.card(), fx.program());
        QVERIFY2(steps, qPrintable(steps.message()));
        QStringList shown;
        for (const BurnStep &step : *steps)
            shown.append(stepLine(step));
        // replaceInStrings changes the list in place and returns it, so the calls can be chained.
        // The folders differ from run to run, hence the placeholders in the rows.
        lines.replaceInStrings(u"%C"_qs, fx.card())
            .replaceInStrings(u"%S"_qs, fx.sources())
            .replaceInStrings(u"%P"_qs, fx.program());
        QCOMPARE(shown, lines);
        QCOMPARE(test::snapshot(fx.card()), bytesBefore);
        QCOMPARE(timesOf(fx.card()), timesBefore);

        // The real run then does just that: what it deletes, and what it writes.
        QStringList deleted;
        QStringList writtenTargets;
        for (const BurnStep &step : *steps) {
            const QString relative = QDir(fx.card()).relativeFilePath(step.target);
            if (step.kind == BurnStep::Kind::Delete)
                deleted.append(relative);
            else if (step.kind != BurnStep::Kind::Keep)
                writtenTargets.append(relative);
        }
        // The same table and the untouched card are used, so the run faces just what the plan was
        // made from.
        const BurnResult result = CardWork(work) == CardWork::Burn
            ? burnDefinition(table, fx.card(), fx.program())
            : updateCard(table, fx.card(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        writtenTargets.sort();
        QCOMPARE(writtenSinceAged(fx.card()), writtenTargets);
        for (const QString &gone : deleted) {
            // A burn deletes PIT.BIN, for instance, and then copies it again, so it may well exist
            // afterwards. In both rows RIVER.BIN is the one file deleted without being written
            // again.
            if (!writtenTargets.contains(gone))
                QVERIFY2(!QFileInfo::exists(fx.card() + gone), qPrintable(gone));
        }
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardUpdate)
#include "tst_card_update.moc"
