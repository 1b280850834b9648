// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardImage.h"
#include "support/TestArchives.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/Drives.h"
#include "core/definition/DefinitionFile.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vexmire;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

QByteArray record(
    const QByteArray &menu, const QByteArray &romName, const QByteArray &bank, const QByteArray &startup)
{
    auto pad = [](const QByteArray &text, int width) { return text + QByteArray(width - text.size(), ' '); };
    return pad(menu, 40) + pad(romName, 8) + pad(bank, 8) + pad(startup, 8);
}

// The GAMES folder of the card image as mtools reads it on its own, copied into `into`:
// name -> bytes.
QMap<QString, QByteArray> gamesOnImage(const QString &image, const QString &into)
{
    QDir().mkpath(into);
    qputenv("MTOOLS_SKIP_CHECK", "1");
    const auto copied
        = test::runTool(u"mcopy"_qs, { u"-s"_qs, u"-n"_qs, u"-i"_qs, image, u"::GAMES"_qs, into });
    if (copied.exitCode != 0)
        qWarning("mcopy: %s", copied.err.constData());
    QMap<QString, QByteArray> games;
    for (const QString &name : test::filesIn(into + u"GAMES"_qs))
        games.insert(name, test::readFile(into + u"GAMES/"_qs + name));
    return games;
}

} // namespace

// A burn onto FAT32 mounted through FUSE (fusefat), read back with mtools, which reads the
// image on its own: what the device would see if the card were pulled right away.
class TestCardFat32 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void burnOntoFusefat()
    {
        const QString missing = test::MountedCard::missingFor(
            test::MountedCard::Kind::Fat32Fusefat, { { u"mcopy"_qs, u"mtools"_qs } });
        VEXMIRE_REQUIRE_FACILITY(missing);

        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 64 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        // The card is offered among the drives of the destination dialog.
        QVERIFY2(machineDriveRoots().contains(d), qPrintable(machineDriveRoots().join(u", "_qs)));

        // What an earlier burn and the user left on the card.
        test::writeFile(d + u"MENU.VXM"_qs, QByteArray(640, 'x'));
        test::writeFile(d + u"games/old.bin"_qs, "stale image");
        test::writeFile(d + u"games/keep me.bin"_qs, randomBytes(5000, 3));
        test::writeFile(d + u"games/sub/deep.txt"_qs, "in a subfolder");
        test::writeFile(d + u"BANKING/OLD.BNK"_qs, "stale module");
        test::writeFile(d + u"photo.jpg"_qs, "the user's own file");

        const QByteArray pitfall = randomBytes(4096 + 1, 1);
        const QByteArray river = randomBytes(70000, 2);
        GameTable table;
        table.Games.append(test::entry(u"Pitfall!"_qs, fx.source(u"pitfall.a26"_qs, pitfall),
            fx.source(u"pit.txt"_qs, "How to play\r\n"), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        table.Games.append(test::entry(
            u"River"_qs, fx.source(u"Riv.bin"_qs, river), QString(), u"RiverRd"_qs, u"e0"_qs, u"ST"_qs));
        // Lies in the folder that the burn empties, named in other letter case than on the card.
        table.Games.append(test::entry(
            u"Kept on the card"_qs, d + u"GAMES/KEEP ME.BIN"_qs, QString(), u"KEPT"_qs, u"F8"_qs, u"ST"_qs));
        table.Games.append(test::entry(u"Menu only"_qs));
        const QString definition = fx.root() + u"card.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());

        QString destination = d;
        destination.chop(1); // typed without its separator
        const auto run = test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
            { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, destination });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        QCOMPARE(run.exitCode, 0);

        // Read back from the image while it is still mounted.
        const QString readBack = fx.root() + u"read-back/"_qs;
        QVERIFY(QDir().mkpath(readBack));
        qputenv("MTOOLS_SKIP_CHECK", "1");
        const auto copied
            = test::runTool(u"mcopy"_qs, { u"-s"_qs, u"-n"_qs, u"-i"_qs, card.image(), u"::*"_qs, readBack });
        QVERIFY2(copied.exitCode == 0, copied.err.constData());

        QMap<QString, QByteArray> expected;
        expected.insert(u"MENU.VXM"_qs,
            record("Pitfall!", "PIT", "F8", "ST") + record("River", "RiverRd", "e0", "ST")
                + record("Kept on the card", "KEPT", "F8", "ST") + QByteArray("Menu only")
                + QByteArray(31, ' ') + QByteArray(24, ' '));
        expected.insert(u"BANKING"_qs, "<folder>");
        expected.insert(u"BANKING/F8.bnk"_qs, "bank f8");
        expected.insert(u"BANKING/e0.BNK"_qs, "bank e0");
        expected.insert(u"BANKING/notes.txt"_qs, "any extension is copied");
        expected.insert(u"BANKING/NOEXT"_qs, "no extension at all");
        expected.insert(u"STARTUP"_qs, "<folder>");
        expected.insert(u"STARTUP/st.str"_qs, "startup st");
        // The existing "games" folder is the "GAMES" folder.
        expected.insert(u"games"_qs, "<folder>");
        expected.insert(u"games/PIT.BIN"_qs, pitfall);
        expected.insert(u"games/RiverRd.BIN"_qs, river);
        expected.insert(u"games/KEPT.BIN"_qs, randomBytes(5000, 3));
        expected.insert(u"games/sub"_qs, "<folder>");
        expected.insert(u"games/sub/deep.txt"_qs, "in a subfolder");
        expected.insert(u"MANUALS"_qs, "<folder>");
        expected.insert(u"MANUALS/PIT.TXT"_qs, "How to play\r\n");
        expected.insert(u"photo.jpg"_qs, "the user's own file");
        const auto seen = test::snapshot(readBack);
        QCOMPARE(seen.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(seen.value(it.key()) == it.value(), qPrintable(it.key()));

        QVERIFY(card.unmount());
    }
    // Images inside ZIP and 7z archives, one of them lying in the card's own GAMES folder:
    // burned, updated and checked through the CLI, the card read back with mtools holds the
    // unpacked members; a damaged member fails naming it, and the next burn recovers.
    void burnFromArchivesOntoFusefat()
    {
        VEXMIRE_REQUIRE_FACILITY(test::MountedCard::missingFor(
            test::MountedCard::Kind::Fat32Fusefat, { { u"mcopy"_qs, u"mtools"_qs } }));
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 64 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();

        const QByteArray river = randomBytes(600000, 4);
        const QByteArray pit = randomBytes(4097, 5);
        const QByteArray boom = randomBytes(100000, 6);
        const QString zip = fx.sources() + u"Set (World).zip"_qs;
        test::makeArchive(
            zip, test::ArchiveKind::Zip, { { u"sub/River.bin"_qs, river }, { u"PIT.BIN"_qs, pit } });
        test::writeFile(d + u"MENU.VXM"_qs, "old menu"); // burned before
        const QString inGames = d + u"GAMES/boom.7z"_qs;
        test::makeArchive(inGames, test::ArchiveKind::SevenZip, { { u"Boom.bin"_qs, boom } });
        GameTable table;
        table.Games.append(
            test::entry(u"River"_qs, zip + u"/sub/River.bin"_qs, QString(), u"RIVER"_qs, u"F8"_qs));
        table.Games.append(test::entry(u"Pitfall"_qs, zip + u"/PIT.BIN"_qs, QString(), u"PIT"_qs, u"F8"_qs));
        table.Games.append(
            test::entry(u"Boom"_qs, inGames + u"/Boom.bin"_qs, QString(), u"BOOM"_qs, u"e0"_qs));
        const QString definition = fx.root() + u"archives.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const auto cli = [&](const QString &command, const QString &def) {
            return test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
                { u"--program-folder"_qs, fx.program(), command, def, d });
        };

        auto run = cli(u"burn"_qs, definition);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        const QMap<QString, QByteArray> games { { u"BOOM.BIN"_qs, boom }, { u"PIT.BIN"_qs, pit },
            { u"RIVER.BIN"_qs, river } };
        QCOMPARE(gamesOnImage(card.image(), fx.root() + u"first/"_qs), games);

        // The archive went with the folder it lay in; the definition now names the card's file.
        table.Games[2].ROMFileName.store(d + u"GAMES/BOOM.BIN"_qs);
        QVERIFY(writeDefinitionFile(definition, table).ok());
        run = cli(u"update"_qs, definition);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Update complete: 0 copied, 8 kept, 0 deleted.\n"));
        run = cli(u"check"_qs, definition);
        QCOMPARE(run.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(run.exitCode, 0);

        // A member damaged in its archive: the burn fails naming it, the card is whole again
        // after the next burn from a good archive.
        const QString crc = fx.sources() + u"crc.zip"_qs;
        const QByteArray damaged = randomBytes(50000, 7);
        test::makeArchive(crc, test::ArchiveKind::ZipStored, { { u"g.bin"_qs, damaged } });
        test::damageStoredBytes(crc, damaged.mid(30000, 64));
        table.Games.append(
            test::entry(u"Damaged"_qs, crc + u"/g.bin"_qs, QString(), u"DAMAGED"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(definition, table).ok());
        run = cli(u"burn"_qs, definition);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(
            run.err.startsWith(u"Could not read \"%1/g.bin\": Its CRC does not match"_qs.arg(crc).toUtf8()),
            run.err.constData());
        test::makeArchive(crc, test::ArchiveKind::ZipStored, { { u"g.bin"_qs, damaged } });
        run = cli(u"burn"_qs, definition);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        const auto second = gamesOnImage(card.image(), fx.root() + u"second/"_qs);
        QCOMPARE(second.value(u"DAMAGED.BIN"_qs), damaged);
        QCOMPARE(second.value(u"RIVER.BIN"_qs), river);
        QVERIFY(card.unmount());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardFat32)
#include "tst_card_fat32.moc"
