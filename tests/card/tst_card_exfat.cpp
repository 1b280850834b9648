// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardImage.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/Drives.h"
#include "core/definition/DefinitionFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace vexmire;

namespace {

// Hashes the raw block device instead of the mounted files, so that the test also notices a write
// that leaves every file as it was. The sync comes first because writes still held in memory would
// otherwise reach the device later and change a hash taken afterwards. A device that cannot be
// opened gives an empty result.
QByteArray deviceHash(const QString &device)
{
    ::sync();
    QFile file(device);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

// An exFAT card (exfat-fuse on a loop device) too small for the games.
class TestCardExfat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooSmallCardIsRefusedUntouched()
    {
        const QString missing = test::MountedCard::missingFor(test::MountedCard::Kind::ExfatFuseOnLoop);
        VEXMIRE_REQUIRE_FACILITY(missing);

        // Declared before the card, which is set up under its root, so that it is destroyed after
        // the card.
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::ExfatFuseOnLoop, fx.root(), 8 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        // The card is offered among the drives of the destination dialog.
        QVERIFY2(machineDriveRoots().contains(d), qPrintable(machineDriveRoots().join(u", "_qs)));
        test::writeFile(d + u"MENU.VXM"_qs, QByteArray(64, 'x'));
        test::writeFile(d + u"GAMES/OLD.BIN"_qs, QByteArray(100 << 10, 'o'));
        test::writeFile(d + u"notes.txt"_qs, "the user's own file");

        // Eight images of 1 MiB do not fit in what an 8 MiB card has free, even with the
        // old game deleted.
        GameTable table;
        // Each image is filled with its own number, so that a copy under the wrong name would
        // show. Together they take 8 x 1 MiB, the size of the whole card image before the file
        // system's own structures.
        for (int i = 1; i <= 8; ++i) {
            const QString name = QStringLiteral("GAME%1").arg(i);
            table.Games.append(test::entry(name, fx.source(name + u".bin"_qs, QByteArray(1 << 20, char(i))),
                QString(), name, u"F8"_qs, u"ST"_qs));
        }
        const QString definition = fx.root() + u"big.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());

        const auto tree = test::snapshot(d);
        const QByteArray bytes = deviceHash(card.device());
        // Two failed readings would compare equal below and prove nothing.
        QVERIFY(!bytes.isEmpty());

        const QString cli = test::binFolder() + u"vexmire-cli"_qs;
        const auto run
            = test::runProgram(cli, { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, d });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        const QString message = QString::fromUtf8(run.err);
        // Only the wording around the two amounts is compared, since they depend on what the file
        // system takes for itself.
        QVERIFY2(
            message.startsWith(u"There is not enough room on the drive of \"%1\": the burn needs "_qs.arg(d)),
            qPrintable(message));
        QVERIFY2(message.contains(u" MiB are free."_qs), qPrintable(message));

        // The refusal has to come before the first deletion: OLD.BIN and the old menu must still
        // be there.
        QCOMPARE(test::snapshot(d), tree);
        QCOMPARE(deviceHash(card.device()), bytes);

        // Two of them fit: the copy works on this driver too.
        table.Games.resize(2);
        // The program reads the definition from disk, so the shortened table has to be written
        // again before the second run.
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const auto fits
            = test::runProgram(cli, { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, d });
        QCOMPARE(fits.err, QByteArray());
        QCOMPARE(fits.out, QByteArray("Burn complete.\n"));
        // OLD.BIN is no longer listed: this burn emptied the folder, while notes.txt outside it
        // stays.
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList({ u"GAME1.BIN"_qs, u"GAME2.BIN"_qs }));
        QCOMPARE(test::readFile(d + u"GAMES/GAME2.BIN"_qs), QByteArray(1 << 20, char(2)));
        QCOMPARE(test::readFile(d + u"notes.txt"_qs), QByteArray("the user's own file"));
        QVERIFY(card.unmount());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardExfat)
#include "tst_card_exfat.moc"
