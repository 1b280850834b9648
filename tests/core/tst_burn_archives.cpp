// SPDX-License-Identifier: GPL-3.0-or-later
#include "tst_burn_fixture.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"
#include "core/burn/operations/CardUpdate.h"

#include "support/TestArchives.h"

#include <QTest>

#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vexmire;
using test::ArchiveKind;

namespace {

// Games whose images are members of archives of each kind (one in a subfolder, one named
// in other letter case), beside a plain file, all with distinct bytes.
struct ArchiveCard : test::BurnFixture
{
    GameTable table;
    QMap<QString, QByteArray> expectedGames; // card name in GAMES -> bytes

    ArchiveCard()
    {
        const QByteArray river = test::memberBytes(300000, 1);
        const QByteArray pit = test::memberBytes(5000, 2);
        const QByteArray boom = test::memberBytes(70001, 3);
        const QByteArray plain = test::memberBytes(1234, 4);
        test::makeArchive(sources() + u"set.zip"_qs, ArchiveKind::Zip,
            { { u"sub/River.BIN"_qs, river }, { u"pit.bin"_qs, pit }, { u"readme.txt"_qs, "r" } });
        test::makeArchive(sources() + u"boom.7z"_qs, ArchiveKind::SevenZip, { { u"Boom.bin"_qs, boom } });
        game(u"River"_qs, sources() + u"set.zip/sub/River.BIN"_qs, u"RIVER"_qs, river);
        game(u"Pitfall"_qs, sources() + u"set.zip/pit.bin"_qs, u"PIT"_qs, pit);
        game(u"Boom"_qs, sources() + u"boom.7z/Boom.bin"_qs, u"BOOM"_qs, boom);
        game(u"Plain"_qs, source(u"plain.bin"_qs, plain), u"PLAIN"_qs, plain);
    }

    void game(const QString &menu, const QString &rom, const QString &romName, const QByteArray &bytes)
    {
        table.Games.append(test::entry(menu, rom, QString(), romName, u"F8"_qs, u"ST"_qs));
        expectedGames.insert(romName + u".BIN"_qs, bytes);
    }

    QMap<QString, QByteArray> games() const
    {
        QMap<QString, QByteArray> found;
        for (const QString &name : test::filesIn(card() + u"GAMES"_qs))
            found.insert(name, test::readFile(card() + u"GAMES/"_qs + name));
        return found;
    }
};

} // namespace

class TestBurnArchives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools()); }

    // Burned, updated and checked from archives: the card holds the members' bytes.
    void burnUpdateAndCheckFromArchives()
    {
        ArchiveCard fx;
        const BurnResult burned = burnDefinition(fx.table, fx.card(), fx.program());
        QCOMPARE(burned.message, u"Burn complete."_qs);
        QCOMPARE(fx.games(), fx.expectedGames);
        QVERIFY(!QFileInfo::exists(fx.card() + u".vexmire-aside"_qs));
        auto checked = checkCard(fx.table, fx.card(), fx.program());
        QVERIFY2(checked.ok(), qPrintable(checked.message()));
        QVERIFY2(checked->matches(), qPrintable(checked->lines().join(u'\n')));

        QCOMPARE(updateCard(fx.table, fx.card(), fx.program()).message,
            u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);

        // One member changed in its archive: the update copies it alone; the check saw it.
        const QByteArray newPit = test::memberBytes(5000, 9);
        test::makeArchive(fx.sources() + u"set.zip"_qs, ArchiveKind::Zip,
            { { u"sub/River.BIN"_qs, fx.expectedGames.value(u"RIVER.BIN"_qs) }, { u"pit.bin"_qs, newPit } });
        checked = checkCard(fx.table, fx.card(), fx.program());
        QVERIFY2(checked.ok(), qPrintable(checked.message()));
        QCOMPARE(checked->lines(), QStringList { u"differs\t%1GAMES/PIT.BIN"_qs.arg(fx.card()) });
        QCOMPARE(updateCard(fx.table, fx.card(), fx.program()).message,
            u"Update complete: 1 copied, 8 kept, 0 deleted."_qs);
        fx.expectedGames[u"PIT.BIN"_qs] = newPit;
        QCOMPARE(fx.games(), fx.expectedGames);
    }

    // What the checks can know without unpacking is refused before the card is touched.
    void refusedBeforeTheCardIsTouched_data()
    {
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such member")
            << u"set.zip/other.bin"_qs
            << u"Could not read \"%1set.zip/other.bin\": The archive \"%1set.zip\" holds no such file."_qs;
        QTest::newRow("encrypted member")
            << u"secret.zip/g.bin"_qs << u"Could not read \"%1secret.zip/g.bin\": It is encrypted."_qs;
        QTest::newRow("not an archive")
            << u"text.zip/g.bin"_qs
            << u"Could not read the archive \"%1text.zip\": It is not a ZIP or 7z archive."_qs;
        QTest::newRow("no such archive")
            << u"gone.zip/g.bin"_qs << u"Could not read \"%1gone.zip/g.bin\": No such file or directory."_qs;
    }
    void refusedBeforeTheCardIsTouched()
    {
        QFETCH(QString, rom);
        QFETCH(QString, reason);
        ArchiveCard fx;
        QVERIFY(burnDefinition(fx.table, fx.card(), fx.program()).complete());
        test::makeArchive(
            fx.sources() + u"secret.zip"_qs, ArchiveKind::Zip, { { u"g.bin"_qs, "g" } }, u"pw"_qs);
        test::writeFile(fx.sources() + u"text.zip"_qs, "text");
        const auto before = test::snapshot(fx.card());
        GameTable table = fx.table;
        table.Games[1].ROMFileName.store(fx.sources() + rom);
        for (const CardWork work : { CardWork::Burn, CardWork::Update }) {
            const BurnResult refused = workOnCard(work, table, fx.card(), fx.program());
            QCOMPARE(refused.outcome, BurnResult::Outcome::Refused);
            QVERIFY2(refused.message.startsWith(reason.arg(fx.sources())), qPrintable(refused.message));
            QVERIFY2(refused.message.contains(u"Pitfall"_qs), qPrintable(refused.message));
            QCOMPARE(test::snapshot(fx.card()), before);
        }
        const auto checked = checkCard(table, fx.card(), fx.program());
        QVERIFY(!checked.ok());
        QVERIFY2(checked.message().contains(reason.arg(fx.sources())), qPrintable(checked.message()));
    }

    // A member whose bytes do not match its CRC fails the burn when it is unpacked, naming
    // it; nothing half-written stays, and the next burn from a good archive recovers. A small
    // member is compared with its card file once unpacked whole, a large one as it is unpacked.
    void damagedMemberFailsAndTheNextBurnRecovers_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("small") << qsizetype(40000);
        QTest::newRow("over 1 MiB") << qsizetype((1 << 20) + 40000);
    }
    void damagedMemberFailsAndTheNextBurnRecovers()
    {
        QFETCH(qsizetype, size);
        ArchiveCard fx;
        QVERIFY(burnDefinition(fx.table, fx.card(), fx.program()).complete());
        const QByteArray bytes = test::memberBytes(size, 7);
        const QString archive = fx.sources() + u"crc.zip"_qs;
        test::makeArchive(archive, ArchiveKind::ZipStored, { { u"g.bin"_qs, bytes } });
        test::damageStoredBytes(archive, bytes.mid(2000, 64));
        GameTable table = fx.table;
        table.Games.append(
            test::entry(u"Damaged"_qs, archive + u"/g.bin"_qs, QString(), u"DAMAGED"_qs, u"F8"_qs));

        const BurnResult failed = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(failed.outcome, BurnResult::Outcome::Failed);
        const QString start = u"Could not read \"%1/g.bin\": Its CRC does not match"_qs.arg(archive);
        QVERIFY2(failed.message.startsWith(start), qPrintable(failed.message));
        QVERIFY(!QFileInfo::exists(fx.card() + u"GAMES/DAMAGED.BIN"_qs));
        auto checked = checkCard(table, fx.card(), fx.program());
        QVERIFY2(checked.ok(), qPrintable(checked.message()));
        QCOMPARE(checked->lines(), QStringList { u"missing\t%1GAMES/DAMAGED.BIN"_qs.arg(fx.card()) });

        test::makeArchive(archive, ArchiveKind::ZipStored, { { u"g.bin"_qs, bytes } });
        QCOMPARE(burnDefinition(table, fx.card(), fx.program()).message, u"Burn complete."_qs);
        fx.expectedGames.insert(u"DAMAGED.BIN"_qs, bytes);
        QCOMPARE(fx.games(), fx.expectedGames);

        // Damaged again: comparing the card file with it fails the check and the update.
        test::damageStoredBytes(archive, bytes.mid(2000, 64));
        checked = checkCard(table, fx.card(), fx.program());
        QVERIFY(!checked.ok());
        QVERIFY2(checked.message().startsWith(start), qPrintable(checked.message()));
        const BurnResult update = updateCard(table, fx.card(), fx.program());
        QVERIFY(!update.complete());
        QVERIFY2(update.message.startsWith(start), qPrintable(update.message));
        QVERIFY2(update.message.endsWith(u" Nothing on \"%1\" was changed."_qs.arg(fx.card())),
            qPrintable(update.message));
        QCOMPARE(fx.games(), fx.expectedGames);
    }

    // An archive that lies in the card's GAMES folder, which the burn empties, is moved aside
    // and read there, as a file would be; afterwards it is gone like any other old file.
    void archiveInsideTheEmptiedFolder()
    {
        for (const CardWork work : { CardWork::Burn, CardWork::Update }) {
            ArchiveCard fx;
            const QString archive = fx.card() + u"GAMES/set.7z"_qs;
            // A card burned before: its folders may be emptied without a question.
            test::writeFile(fx.card() + u"MENU.VXM"_qs, "old menu");
            const QByteArray a = test::memberBytes(9000, 11);
            const QByteArray b = test::memberBytes(9001, 12);
            test::makeArchive(archive, ArchiveKind::SevenZip, { { u"a.bin"_qs, a }, { u"x/b.bin"_qs, b } });
            GameTable table;
            table.Games.append(test::entry(u"A"_qs, archive + u"/a.bin"_qs, QString(), u"A"_qs, u"F8"_qs));
            table.Games.append(test::entry(u"B"_qs, archive + u"/x/b.bin"_qs, QString(), u"B"_qs, u"F8"_qs));
            const BurnResult done = workOnCard(work, table, fx.card(), fx.program());
            QVERIFY2(done.complete(), qPrintable(done.message));
            QCOMPARE(fx.games(), (QMap<QString, QByteArray> { { u"A.BIN"_qs, a }, { u"B.BIN"_qs, b } }));
            QVERIFY(!QFileInfo::exists(fx.card() + u".vexmire-aside"_qs));
        }
    }

    // Members taken in another order than their archive keeps them, two archives in turn:
    // each is read on from where the last read stopped, or again from its start.
    void membersInAnyOrder()
    {
        test::BurnFixture fx;
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "old menu");
        QList<test::ArchiveFile> zipped, packed;
        for (int k = 1; k <= 5; ++k) {
            zipped.append({ u"m%1.bin"_qs.arg(k), test::memberBytes(3000 + k, k) });
            packed.append({ u"p%1.bin"_qs.arg(k), test::memberBytes(4000 + k, 10 + k) });
        }
        test::makeArchive(fx.sources() + u"z.zip"_qs, ArchiveKind::Zip, zipped);
        test::makeArchive(fx.sources() + u"p.7z"_qs, ArchiveKind::SevenZip, packed);
        GameTable table;
        QMap<QString, QByteArray> expected;
        for (const int k : { 3, 1, 5, 2, 4 }) {
            for (const auto &[archive, files, stem] : { std::tuple { u"z.zip"_qs, &zipped, u"M"_qs },
                     std::tuple { u"p.7z"_qs, &packed, u"P"_qs } }) {
                const test::ArchiveFile &file = files->at(k - 1);
                table.Games.append(
                    test::entry(stem + QString::number(k), fx.sources() + archive + u'/' + file.path,
                        QString(), stem + QString::number(k), u"F8"_qs));
                expected.insert(stem + QString::number(k) + u".BIN"_qs, file.bytes);
            }
        }
        QCOMPARE(burnDefinition(table, fx.card(), fx.program()).message, u"Burn complete."_qs);
        QMap<QString, QByteArray> games;
        for (const QString &name : test::filesIn(fx.card() + u"GAMES"_qs))
            games.insert(name, test::readFile(fx.card() + u"GAMES/"_qs + name));
        QCOMPARE(games, expected);
        const auto checked = checkCard(table, fx.card(), fx.program());
        QVERIFY2(checked.ok() && checked->matches(), qPrintable(checked.message()));
    }

    // A solid 7z, whose members libarchive unpacks only in their order (and cannot skip inside
    // the block): its members taken in reverse order, and one from its middle alone, are
    // burned with their read-back, checked, and compared by an update that trusts no record.
    void solidSevenZipInAnyOrder()
    {
        test::BurnFixture fx;
        QList<test::ArchiveFile> files;
        // Bytes that pack well, so that the block is far larger than what is read of it at once.
        for (int k = 0; k < 8; ++k)
            files.append({ u"m%1.bin"_qs.arg(k), test::memberBytes(4096, k).repeated(16) });
        const QString archive = fx.sources() + u"solid.7z"_qs;
        test::makeArchive(archive, ArchiveKind::SevenZipSolid, files);
        for (const QList<int> &order : { QList<int> { 7, 6, 5, 4, 3, 2, 1, 0 }, QList<int> { 4 } }) {
            GameTable table;
            QMap<QString, QByteArray> expected;
            for (const int k : order) {
                const QString name = u"M%1"_qs.arg(k);
                table.Games.append(
                    test::entry(name, archive + u"/m%1.bin"_qs.arg(k), QString(), name, u"F8"_qs, u"ST"_qs));
                expected.insert(name + u".BIN"_qs, files.at(k).bytes);
            }
            test::removeTree(fx.card());
            QVERIFY(QDir().mkpath(fx.card()));
            QCOMPARE(burnDefinition(table, fx.card(), fx.program()).message, u"Burn complete."_qs);
            QMap<QString, QByteArray> games;
            for (const QString &name : test::filesIn(fx.card() + u"GAMES"_qs))
                games.insert(name, test::readFile(fx.card() + u"GAMES/"_qs + name));
            QCOMPARE(games, expected);
            const auto checked = checkCard(table, fx.card(), fx.program());
            QVERIFY2(checked.ok(), qPrintable(checked.message()));
            QVERIFY2(checked->matches(), qPrintable(checked->lines().join(u'\n')));
            BurnOptions everyFile;
            everyFile.compareAll = true;
            QCOMPARE(updateCard(table, fx.card(), fx.program(), {}, everyFile).message,
                u"Update complete: 0 copied, %1 kept, 0 deleted."_qs.arg(order.size() + 5));
        }
    }

    // The members of an archive are copied in its order, whatever the definition's: cancelled
    // at the third, the card holds the two first of the archive and is incomplete. Cancelled
    // while they are read back, the card is complete but unchecked.
    void cancelWhileAnArchiveIsRead()
    {
        test::BurnFixture fx;
        QList<test::ArchiveFile> files;
        for (int k = 0; k < 6; ++k)
            files.append({ u"m%1.bin"_qs.arg(k), test::memberBytes(30000 + k, k) });
        const QString archive = fx.sources() + u"set.zip"_qs;
        test::makeArchive(archive, ArchiveKind::Zip, files);
        GameTable table;
        for (const int k : { 5, 3, 1, 0, 2, 4 }) {
            const QString name = u"M%1"_qs.arg(k);
            table.Games.append(
                test::entry(name, archive + u"/m%1.bin"_qs.arg(k), QString(), name, u"F8"_qs, u"ST"_qs));
        }
        int copying = 0;
        const BurnResult stopped = burnDefinition(table, fx.card(), fx.program(), [&](const ProgressStep &step) {
            copying += step.what.startsWith(u"Copying \"m"_qs) ? 1 : 0;
            return copying < 3;
        });
        QCOMPARE(stopped.outcome, BurnResult::Outcome::Cancelled);
        QCOMPARE(stopped.message, u"The burn was cancelled: \"%1\" is incomplete."_qs.arg(fx.card()));
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs), QStringList({ u"M0.BIN"_qs, u"M1.BIN"_qs }));

        const BurnResult unchecked = burnDefinition(table, fx.card(), fx.program(),
            [](const ProgressStep &step) { return !step.what.startsWith(u"Checking"_qs); });
        QCOMPARE(unchecked.outcome, BurnResult::Outcome::Unchecked);
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs).size(), 6);
    }

    // An archive may hold two members under one path: the first is the image, for the copy,
    // the read-back, the check and the update alike, also when two games name it.
    void twoMembersUnderOnePathGiveTheFirst()
    {
        test::BurnFixture fx;
        const QByteArray first = test::memberBytes(3000, 1);
        const QByteArray second = test::memberBytes(4000, 2);
        const QString zip = fx.sources() + u"twice.zip"_qs;
        test::makeArchive(zip, ArchiveKind::ZipStored, { { u"a.bin"_qs, first }, { u"b.bin"_qs, second } });
        QByteArray bytes = test::readFile(zip);
        QCOMPARE(bytes.count("b.bin"), 2); // the local header and the central directory
        test::writeFile(zip, bytes.replace("b.bin", "a.bin"));
        GameTable table;
        for (const QString &name : { u"ONE"_qs, u"TWO"_qs })
            table.Games.append(test::entry(name, zip + u"/a.bin"_qs, QString(), name, u"F8"_qs));

        const BurnResult burned = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(burned.message, u"Burn complete."_qs);
        QCOMPARE(test::readFile(fx.card() + u"GAMES/ONE.BIN"_qs), first);
        QCOMPARE(test::readFile(fx.card() + u"GAMES/TWO.BIN"_qs), first);
        const auto checked = checkCard(table, fx.card(), fx.program());
        QVERIFY2(checked.ok(), qPrintable(checked.message()));
        QVERIFY2(checked->matches(), qPrintable(checked->lines().join(u'\n')));
        BurnOptions everyFile;
        everyFile.compareAll = true;
        QCOMPARE(updateCard(table, fx.card(), fx.program(), {}, everyFile).message,
            u"Update complete: 0 copied, 7 kept, 0 deleted."_qs);
    }

    // The card's record identifies a member by its archive file: while the archive is the
    // same, an update keeps the member's card file unread (a card file changed behind the
    // record's back, its size and time kept, stays; the check, trusting no record, sees it);
    // once the archive changes, the file is compared again and copied.
    void recordKeepsMembersByTheirArchive()
    {
        ArchiveCard fx;
        QVERIFY(burnDefinition(fx.table, fx.card(), fx.program()).complete());
        QVERIFY(QFileInfo::exists(fx.card() + u".vexmire-record"_qs));
        const QString pit = fx.card() + u"GAMES/PIT.BIN"_qs;
        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(pit).constData(), &before), 0);
        test::writeFile(pit, test::memberBytes(5000, 99));
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(pit).constData(), times, 0), 0);

        QCOMPARE(updateCard(fx.table, fx.card(), fx.program()).message,
            u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);
        QCOMPARE(test::readFile(pit), test::memberBytes(5000, 99));
        const auto checked = checkCard(fx.table, fx.card(), fx.program());
        QVERIFY2(checked.ok(), qPrintable(checked.message()));
        QCOMPARE(checked->lines(), QStringList { u"differs\t%1"_qs.arg(pit) });

        // The archive written anew with the same members: compared, the changed file copied.
        const QString set = fx.sources() + u"set.zip"_qs;
        const QByteArray bytes = test::readFile(set);
        QVERIFY(QFile::remove(set));
        test::writeFile(set, bytes);
        QCOMPARE(updateCard(fx.table, fx.card(), fx.program()).message,
            u"Update complete: 1 copied, 8 kept, 0 deleted."_qs);
        QCOMPARE(test::readFile(pit), fx.expectedGames.value(u"PIT.BIN"_qs));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestBurnArchives)
#include "tst_burn_archives.moc"
