// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/ArchiveReader.h"
#include "core/common/FixedField.h"
#include "core/identify/AddAll.h"
#include "core/identify/MasterList.h"
#include "core/identify/RomFolder.h"
#include "core/identify/ScanReport.h"

#include "support/FaultInjection.h"
#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace vexmire;
using test::ProgressProbe;

namespace {

// Keys A, SKYRACE and EMPTY4; EMPTY4's line has an empty field 4.
const QByteArray masterListBytes = "Game A\tA\t\tSA\tTA\n"
                                   "Skyrace Deluxe\tSKYRACE\t\tSCHEMEA\tSTARTA\n"
                                   "Menu only\tEMPTY4\tx\t\tSTARTE\n";

// A temporary folder holding empty files of the given names; its path ends with a separator.
struct RomFolderFixture
{
    // Members are initialised before the constructor's body runs, so path() can be used here
    // although dir is declared last.
    explicit RomFolderFixture(const QStringList &names)
    {
        for (const QString &name : names)
            test::writeFile(path() + name, QByteArray());
    }
    QString path() const { return test::folder(dir.path()); }
    // Owns the folder: it is removed with its contents when the fixture goes out of scope, so a
    // test must keep the fixture alive while it reads the files.
    QTemporaryDir dir;
};

} // namespace

// Runs the listing, the scan report and the adding of games on real files in temporary folders,
// with one constant master list shared by the tests. Each test builds its own folder and game
// table, so none depends on what another left behind. Checks on failure and cancelling compare the
// table with a copy taken before the call, or count its games.
class TestFolder : public QObject
{
    Q_OBJECT

    const MasterList masterList = MasterList::parse(masterListBytes);

private Q_SLOTS:
    // Covers which names count as images and how they are ordered. The names "a.bin" and "A.bin"
    // stand side by side, so the test needs a file system that tells case apart.
    void listingOrderAndFilter()
    {
        RomFolderFixture roms({u"b.bin"_qs, u"a.bin"_qs, u"C.BIN"_qs, u"A.bin"_qs, u"_x.bin"_qs, u"ab.Bin"_qs,
                               u".hidden.bin"_qs, u"notes.txt"_qs, u"bin"_qs, u"x.bin.old"_qs});
        // A folder whose name ends in ".bin" must not be taken for an image.
        QVERIFY(QDir(roms.path()).mkdir(u"folder.bin"_qs));
        const auto files = ListRomFiles(roms.path());
        QVERIFY2(files.ok(), qPrintable(files.message()));
        QStringList expected;
        // Order ignores case first, and the capital goes first in a tie: "A.bin", "a.bin". The dot
        // sorts before "b", so "a.bin" precedes "ab.Bin". "_x.bin" comes last because the
        // underscore lies after "Z" in ASCII; comparing in lower case would put it first, as it
        // lies before "a". The hidden file, "bin" without a dot and "x.bin.old" drop out.
        for (const char *name : {"A.bin", "a.bin", "ab.Bin", "b.bin", "C.BIN", "_x.bin"})
            expected.append(roms.path() + QString::fromLatin1(name));
        QCOMPARE(*files, expected);
    }

    void listingFailureNamesTheFolder()
    {
        QTemporaryDir dir;
        const QString missing = test::folder(dir.path()) + u"gone/"_qs;
        const auto files = ListRomFiles(missing);
        QVERIFY(!files.ok());
        QCOMPARE(
            files.message(), u"Could not list the folder \"%1\": No such file or directory."_qs.arg(missing));
        QVERIFY(!ScanFolder(missing, masterList).ok());

        // A failed listing must leave the caller's table as it was, so the copy is taken after a
        // game is in it; an empty table would not show a lost entry.
        GameTable table;
        table.Games.append(test::entry(u"kept"_qs));
        const GameTable before = table;
        QVERIFY(!AddAllGames(table, missing, masterList).ok());
        QCOMPARE(table, before);
    }

    void unreadableFolderFails()
    {
        RomFolderFixture roms({u"a.bin"_qs});
        // Without the read bit the folder's names can't be listed, though the folder itself still
        // exists. That separates this failure from the missing folder above.
        QFile::setPermissions(roms.dir.path(), QFileDevice::WriteOwner);
        // Root is not held back by permission bits, so the scan runs while this object is engaged.
        // Holding it in an optional lets it end at a chosen point, before the end of the function.
        std::optional<test::UnprivilegedFiles> asNobody(std::in_place);
        VEXMIRE_REQUIRE_FACILITY(asNobody->problem());
        const auto scan = ScanFolder(roms.path(), masterList);
        // The object ends and the permissions come back before the checks, because a failing
        // QVERIFY returns from the function at once and would leave a folder that can't be cleaned
        // up.
        asNobody.reset();
        QFile::setPermissions(
            roms.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!scan.ok());
        QCOMPARE(
            scan.message(), u"Could not list the folder \"%1\": Permission denied."_qs.arg(roms.path()));
    }

    void scanReport_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("notRecognised");
        QTest::addColumn<int>("recognised");
        QTest::newRow("one of each") << QStringList{u"a.bin"_qs, u"b.bin"_qs}
                                     << QStringList{u"b.bin"_qs} << 1;
        // The hidden file would match the key SKYRACE by its letters, yet it counts neither as
        // recognised nor as unrecognised.
        QTest::newRow("no images") << QStringList{u"readme.txt"_qs, u".skyrace.bin"_qs} << QStringList() << 0;
        QTest::newRow("all recognised") << QStringList{u"SKYRACE.BIN"_qs, u"a.bin"_qs} << QStringList() << 2;
        // EMPTY4 is a key in the list, but its empty field 4 makes the image unrecognised.
        // "Skyrace.old.bin" is recognised by the part before its first dot, with case ignored, so
        // the counts are 1 and 2.
        QTest::newRow("empty field 4 is not recognised")
            << QStringList{u"Empty4.bin"_qs, u"Skyrace.old.bin"_qs, u"zz.bin"_qs}
            << QStringList{u"Empty4.bin"_qs, u"zz.bin"_qs} << 1;
    }
    void scanReport()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, notRecognised);
        QFETCH(int, recognised);
        RomFolderFixture roms(names);
        const auto scan = ScanFolder(roms.path(), masterList);
        QVERIFY2(scan.ok(), qPrintable(scan.message()));
        QVERIFY(!scan->cancelled);

        // The heading for unrecognised images stays even when no name follows it. For "one of
        // each" this makes seven lines: three at the top, "b.bin", a blank line and the two
        // counts.
        QStringList expected{u"Scan of directory "_qs + roms.path(), QString(),
                             u"ROM images not recognized in master list:"_qs};
        for (const QString &name : notRecognised)
            expected.append(roms.path() + name);
        expected << QString() << u"ROM images recognized: %1"_qs.arg(recognised)
                 << u"ROM images not recognized: %1"_qs.arg(notRecognised.size());
        // Lines are joined with CR LF and the last one ends with it too, so the text is compared
        // whole and not line by line.
        QCOMPARE(scan->report.ReportText(), expected.join(u"\r\n"_qs) + u"\r\n"_qs);
        QCOMPARE(scan->report.RecognisedCount, recognised);
        QCOMPARE(scan->report.NotRecognisedCount, int(notRecognised.size()));
    }

    // With 1234 unrecognised images a grouping separator would show up as "1,234", which smaller
    // counts could not reveal.
    void fourDigitCountsHaveNoSeparators()
    {
        QStringList names;
        // Padding to four digits makes name order equal number order: 7 becomes "rom0007.bin", and
        // "rom0000.bin" is the first name listed.
        for (int k = 0; k < 1234; ++k)
            names.append(u"rom%1.bin"_qs.arg(k, 4, 10, QChar(u'0')));
        RomFolderFixture roms(names);
        const auto scan = ScanFolder(roms.path(), masterList);
        QVERIFY(scan.ok());
        const QStringList lines = scan->report.lines();
        // Three lines stand before the names, and a blank line and two counts after them, 1240 in
        // all. The first name is therefore at index 3.
        QCOMPARE(lines.size(), 3 + 1234 + 3);
        QCOMPARE(lines.at(3), roms.path() + u"rom0000.bin"_qs);
        QCOMPARE(lines.last(), u"ROM images not recognized: 1234"_qs);
        QCOMPARE(lines.at(lines.size() - 2), u"ROM images recognized: 0"_qs);
    }

    void addAllAppendsRecognisedImages()
    {
        // The listing gives a.bin, Empty4.bin, other.bin, SkyRace.BIN. The middle two are not
        // recognised and "A.txt" is no image, which leaves two games to add.
        RomFolderFixture roms(
            {u"SkyRace.BIN"_qs, u"a.bin"_qs, u"Empty4.bin"_qs, u"other.bin"_qs, u"A.txt"_qs});
        GameTable table;
        // "Zebra" would sort behind both new games, so finding it still at index 0 shows that the
        // table is appended to and not sorted.
        table.Games.append(test::entry(u"Zebra"_qs, u"/z.bin"_qs, u"/z.txt"_qs, u"z"_qs, u"S"_qs, u"T"_qs));

        const auto result = AddAllGames(table, roms.path(), masterList);
        QVERIFY2(result.ok(), qPrintable(result.message()));
        QCOMPARE(result->added, 2);
        QVERIFY(result->notice.isEmpty());
        QCOMPARE(table.GameCount(), 3);
        QCOMPARE(table.Games.at(0).MenuEntry.trimmed(), u"Zebra"_qs);

        // Listing order, not sorted, case of the file names kept, no manual.
        const GameEntry &first = table.Games.at(1);
        // The menu entry comes from the first field of the matching master list line, while the
        // ROM name is the file name without its extension.
        QCOMPARE(first.MenuEntry.trimmed(), u"Game A"_qs);
        QCOMPARE(first.ROMFileName.trimmed(), roms.path() + u"a.bin"_qs);
        QCOMPARE(first.ROMName.trimmed(), u"a"_qs);
        const GameEntry &second = table.Games.at(2);
        QCOMPARE(second.MenuEntry.trimmed(), u"Skyrace Deluxe"_qs);
        QCOMPARE(second.ROMFileName.trimmed(), roms.path() + u"SkyRace.BIN"_qs);
        QCOMPARE(second.ROMName.trimmed(), u"SkyRace"_qs);
        QCOMPARE(second.Bankswitching.trimmed(), u"SCHEMEA"_qs);
        QCOMPARE(second.Startup.trimmed(), u"STARTA"_qs);
        for (int k = 1; k <= 2; ++k)
            QCOMPARE(table.Games.at(k).ManualFileName.trimmed(), QString());

        // Twice: appended again, nothing compared with what is there.
        const auto again = AddAllGames(table, roms.path(), masterList);
        QVERIFY(again.ok());
        QCOMPARE(again->added, 2);
        QCOMPARE(table.GameCount(), 5);
        // The second run yields entries equal to those of the first, so duplicates are kept and
        // the table grows from 3 to 5.
        QCOMPARE(table.Games.at(3), table.Games.at(1));
        QCOMPARE(table.Games.at(4), table.Games.at(2));

        QCOMPARE(
            addAllSummary(again->added, table.GameCount()), u"Added 2 games; the definition now holds 5."_qs);
        // The noun follows the number added and not the total: one gives "game", while zero takes
        // the plural.
        QCOMPARE(addAllSummary(1, 1), u"Added 1 game; the definition now holds 1."_qs);
        QCOMPARE(addAllSummary(0, 7), u"Added 0 games; the definition now holds 7."_qs);
    }

    // A name that is not valid UTF-8 is listed with replacement characters, which name no
    // file: such an image is left out and named, the others are added.
    void addAllLeavesOutNamesThatAreNotUtf8()
    {
        RomFolderFixture roms({ u"a.bin"_qs });
        // The byte 0xff can't occur in UTF-8, and a QString can't carry it through to a file name.
        // The path is therefore built as bytes and the file created with the system call.
        const QByteArray odd = QFile::encodeName(roms.path()) + "Sky\xffrace.bin";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Locals are destroyed in reverse order, so this removes the odd file by its exact bytes
        // before the fixture deletes its folder. It also runs when a check returns early.
        const auto removeOdd = qScopeGuard([&] { ::unlink(odd.constData()); });
        // The second key holds the UTF-8 bytes of U+FFFD, the replacement character. The name as
        // listed therefore matches a line of the list, and the image is left out for its name and
        // not for want of a match.
        const MasterList list
            = MasterList::parse("Game A\tA\t\tSA\tTA\nOdd\tSKY\xef\xbf\xbdRACE\t\tSB\tTB\n");
        GameTable table;
        const auto result = AddAllGames(table, roms.path(), list);
        QVERIFY2(result.ok(), qPrintable(result.message()));
        QCOMPARE(result->added, 1);
        QCOMPARE(table.GameCount(), 1);
        QCOMPARE(table.Games.at(0).ROMFileName.trimmed(), roms.path() + u"a.bin"_qs);
        // The notice shows the name with the replacement character in place of the bad byte, since
        // that is how it was listed.
        QCOMPARE(result->notice,
            u"1 recognised ROM image was not added: its name is not valid UTF-8, so a definition cannot name "
            u"it: \"%1Sky\ufffdrace.bin\"."_qs.arg(roms.path()));
    }

    // Three of the images are recognised, so the rows leave room for three, two and none of them.
    // The notice is empty as long as everything recognised fits.
    void addAllStopsAtTheCapacity_data()
    {
        QTest::addColumn<int>("already");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("notice");
        const QString full = u"The definition is full: it holds at most 5000 games. "_qs;
        QTest::newRow("room for all") << 4997 << 3 << QString();
        // 4998 and 2 make 5000, so one of the three recognised images is left over. The two
        // unrecognised ones don't enter this number.
        QTest::newRow("room for two") << 4998 << 2 << full + u"1 recognised ROM image was not added."_qs;
        QTest::newRow("already full") << 5000 << 0 << full + u"3 recognised ROM images were not added."_qs;
    }
    void addAllStopsAtTheCapacity()
    {
        QFETCH(int, already);
        QFETCH(int, added);
        QFETCH(QString, notice);
        RomFolderFixture roms(
            {u"a.bin"_qs, u"empty4.bin"_qs, u"none.bin"_qs, u"skyrace.bin"_qs, u"Skyrace.v2.bin"_qs});
        GameTable table;
        // Filling with a size also resizes the list, so the table starts with exactly "already"
        // games.
        table.Games.fill(test::entry(u"old"_qs), already);
        const auto result = AddAllGames(table, roms.path(), masterList);
        QVERIFY(result.ok());
        QCOMPARE(result->added, added);
        QCOMPARE(result->notice, notice);
        QCOMPARE(table.GameCount(), already + added);
        // With nothing added, index "already" would lie past the end of the list, so the first new
        // entry is looked at only when there is one.
        if (added > 0)
            QCOMPARE(table.Games.at(already).ROMFileName.trimmed(), roms.path() + u"a.bin"_qs);
    }

    // Three images make five progress calls: one for the listing, then 0 to 3 of 3. Stopping at
    // call 3 answers no at "1 of 3".
    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("before listing") << 1;
        QTest::newRow("after two images") << 3;
        // The last call reports 3 of 3, and a no even there must discard the whole result.
        QTest::newRow("at the end") << 5;
    }
    void cancelChangesNothing()
    {
        QFETCH(int, stopAt);
        RomFolderFixture roms({u"a.bin"_qs, u"b.bin"_qs, u"skyrace.bin"_qs});
        GameTable table;
        table.Games.append(test::entry(u"kept"_qs));
        const GameTable before = table;

        ProgressProbe addProbe{stopAt, {}};
        const auto added = AddAllGames(table, roms.path(), masterList, addProbe.callback());
        QVERIFY(added.ok());
        QVERIFY(added->cancelled);
        // Cancelling is a successful result with its flag set, not an error. Nothing counts as
        // added, and games already found are not put into the table.
        QCOMPARE(added->added, 0);
        QCOMPARE(table, before);
        // As many steps as stopAt means that the callback is not asked again after it has answered
        // no.
        QCOMPARE(addProbe.steps.size(), stopAt);

        ProgressProbe scanProbe{stopAt, {}};
        const auto scan = ScanFolder(roms.path(), masterList, scanProbe.callback());
        QVERIFY(scan.ok());
        QVERIFY(scan->cancelled);
        QCOMPARE(scanProbe.steps.size(), stopAt);
    }

    void progressCountsTheImages()
    {
        RomFolderFixture roms({u"a.bin"_qs, u"b.bin"_qs, u"skyrace.bin"_qs});
        ProgressProbe probe;
        const auto scan = ScanFolder(roms.path(), masterList, probe.callback());
        QVERIFY(scan.ok());
        QVERIFY(!scan->cancelled);
        QCOMPARE(probe.steps.size(), 5);
        // Step 0 belongs to the listing and is checked below for the folder's name. From step 1
        // on, step k reports k - 1 images done, so the last one reads 3 of 3.
        for (qsizetype k = 1; k < probe.steps.size(); ++k) {
            QCOMPARE(probe.steps.at(k).done, k - 1);
            QCOMPARE(probe.steps.at(k).total, 3);
        }
        QVERIFY(probe.steps.first().what.contains(roms.path()));
    }
    // Reading the archives' directories is the long part: the progress counts the archives
    // read (k of them before the k-th), then the images; a cancel between two archives stops
    // there, reads no further archive and adds nothing.
    void progressCountsTheArchives()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        RomFolderFixture roms({ u"a.bin"_qs });
        const QString f = roms.path();
        test::makeArchive(f + u"b.zip"_qs, test::ArchiveKind::Zip, { { u"skyrace.bin"_qs, "s" } });
        test::makeArchive(f + u"c.7z"_qs, test::ArchiveKind::SevenZip, { { u"b.bin"_qs, "b" } });
        test::makeArchive(f + u"d.zip"_qs, test::ArchiveKind::Zip, { { u"d.bin"_qs, "d" } });
        ProgressProbe probe;
        const auto scan = ScanFolder(f, masterList, probe.callback());
        QVERIFY2(scan.ok() && !scan->cancelled, qPrintable(scan.message()));
        QList<std::pair<qsizetype, qsizetype>> counts;
        for (const ProgressStep &step : std::as_const(probe.steps))
            counts.append({ step.done, step.total });
        // The first pair is the listing, when no total is known. Then come 0 to 3 of the three
        // archives, and 0 to 4 of the four images: a.bin and one member from each archive. The
        // count starts again at 0 between the two phases.
        const QList<std::pair<qsizetype, qsizetype>> expected { { 0, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 },
            { 3, 3 }, { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } };
        QCOMPARE(counts, expected);

        GameTable table;
        ProgressProbe stopped { 3, {} }; // answers no at "1 of 3": b.zip read, c.7z not
        const auto added = AddAllGames(table, f, masterList, stopped.callback());
        QVERIFY(added.ok());
        QVERIFY(added->cancelled);
        QCOMPARE(table.GameCount(), 0);
        // The three calls are the listing, "0 of 3" and "1 of 3".
        QCOMPARE(stopped.steps.size(), 3);
        QCOMPARE(stopped.steps.last().done, 1);
        QCOMPARE(stopped.steps.last().total, 3);
    }

    // The directory of one archive of many members is long to read on a slow card: a cancel
    // is heard within it, before the archive counts as read.
    void cancelHeardWithinALongDirectory()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        RomFolderFixture roms({});
        QList<test::ArchiveFile> many;
        // Enough members for the callback to be asked again while this one directory is being
        // read.
        for (int k = 0; k < 300; ++k)
            many.append({ u"g%1.bin"_qs.arg(k), QByteArray::number(k) });
        test::makeArchive(roms.path() + u"many.zip"_qs, test::ArchiveKind::Zip, many);
        GameTable table;
        ProgressProbe stopped { 3, {} };
        const auto added = AddAllGames(table, roms.path(), masterList, stopped.callback());
        QVERIFY(added.ok());
        QVERIFY(added->cancelled);
        QCOMPARE(table.GameCount(), 0);
        // The third call still says 0 of 1, so it came from inside the reading of the archive.
        // Were the callback asked only between archives, the third call would say 1 of 1.
        QCOMPARE(stopped.steps.size(), 3);
        QCOMPARE(stopped.steps.last().done, 0);
        QCOMPARE(stopped.steps.last().total, 1);
    }

    // Files and archives side by side: members ending in ".bin" are images in listing order
    // of the archive's name, then of the member's path; bad archives are named and skipped.
    void archivesAmongTheImages()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        RomFolderFixture roms({ u"a.bin"_qs, u"d.bin"_qs, u"notes.txt"_qs });
        const QString f = roms.path();
        test::makeArchive(f + u"b.zip"_qs, test::ArchiveKind::Zip,
            { { u"y.BIN"_qs, "y" }, { u"Skyrace.bin"_qs, "s" }, { u"notes.txt"_qs, "n" } });
        // The member lies in a subfolder, and the key is taken from its last path part:
        // "sub/A.bin" matches A.
        test::makeArchive(f + u"c.7z"_qs, test::ArchiveKind::SevenZip, { { u"sub/A.bin"_qs, "a" } });
        test::writeFile(f + u"bad.zip"_qs, "not an archive\n");
        // A ZIP keeps its directory at the end, so cutting the file loses it. The capital
        // extension shows that archives are found whatever the case of their ending.
        test::makeArchive(f + u"cut.ZIP"_qs, test::ArchiveKind::Zip,
            { { u"A.bin"_qs, test::memberBytes(40000, 1) },
                { u"SKYRACE.bin"_qs, test::memberBytes(40000, 2) } });
        test::truncateArchive(f + u"cut.ZIP"_qs, 50000);
        // A valid archive without members adds no image and is not named among the unreadable
        // ones.
        test::writeFile(f + u"empty.zip"_qs, test::emptyZip());
        // A folder named like an archive is neither entered nor reported, although the file in it
        // would match key A.
        test::writeFile(f + u"x.zip/A.bin"_qs, "in a folder named x.zip");
        // The messages are taken from listArchive itself, so the report and the notices below are
        // held to the same wording. For the cut archive just the start is fixed here, as the
        // detail in brackets may vary.
        const QString badMessage = listArchive(f + u"bad.zip"_qs).message();
        const QString cutMessage = listArchive(f + u"cut.ZIP"_qs).message();
        QCOMPARE(badMessage,
            u"Could not read the archive \"%1bad.zip\": It is not a ZIP or 7z archive."_qs.arg(f));
        QVERIFY2(
            cutMessage.startsWith(u"Could not read the archive \"%1cut.ZIP\": It is damaged ("_qs.arg(f)),
            qPrintable(cutMessage));

        const auto scan = ScanFolder(f, masterList);
        QVERIFY2(scan.ok(), qPrintable(scan.message()));
        // Five images are seen: a.bin, the two in b.zip, the one in c.7z, and d.bin. Members sit
        // at their archive's place in the order, so "b.zip/y.BIN" precedes "d.bin". The section on
        // unreadable archives appears between the names and the counts, and a scan without bad
        // archives doesn't have it.
        QCOMPARE(scan->report.lines(),
            QStringList({ u"Scan of directory "_qs + f, QString(),
                u"ROM images not recognized in master list:"_qs, f + u"b.zip/y.BIN"_qs, f + u"d.bin"_qs,
                QString(), u"Archives that could not be read:"_qs, badMessage, cutMessage, QString(),
                u"ROM images recognized: 3"_qs, u"ROM images not recognized: 2"_qs }));

        GameTable table;
        const auto added = AddAllGames(table, f, masterList);
        QVERIFY2(added.ok(), qPrintable(added.message()));
        QCOMPARE(test::romPaths(table),
            QStringList({ f + u"a.bin"_qs, f + u"b.zip/Skyrace.bin"_qs, f + u"c.7z/sub/A.bin"_qs }));
        QCOMPARE(table.Games.at(1).ROMName.trimmed(), u"Skyrace"_qs);
        QCOMPARE(table.Games.at(1).MenuEntry.trimmed(), u"Skyrace Deluxe"_qs);
        // One bad archive doesn't fail the call: the readable ones are still added, and the
        // messages are joined with a space in listing order.
        QCOMPARE(added->notice, badMessage + u' ' + cutMessage);
        QCOMPARE(added->unrecognised, QStringList({ f + u"b.zip/y.BIN"_qs, f + u"d.bin"_qs }));

        // Dropped: an archive stands for its images, in the order dropped.
        GameTable dropped;
        // Here the caller's order decides: c.7z goes before a.bin, the reverse of the folder
        // listing.
        const AddAllResult drop = AddRomImages(
            dropped, { f + u"c.7z"_qs, f + u"bad.zip"_qs, f + u"a.bin"_qs, f + u"b.zip"_qs }, masterList);
        QCOMPARE(test::romPaths(dropped),
            QStringList({ f + u"c.7z/sub/A.bin"_qs, f + u"a.bin"_qs, f + u"b.zip/Skyrace.bin"_qs }));
        // Just one message is expected, as cut.ZIP was not among the paths passed in.
        QCOMPARE(drop.notice, badMessage);
        QCOMPARE(drop.unrecognised, QStringList { f + u"b.zip/y.BIN"_qs });
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestFolder)
#include "tst_folder.moc"
