// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardImage.h"
#include "support/FaultInjection.h"
#include "support/LyingCard.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/card/MenuRecord.h"
#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"
#include "core/definition/DefinitionFile.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexmire;

namespace {

QString fusefatMissing()
{
    return test::MountedCard::missingFor(test::MountedCard::Kind::Fat32Fusefat);
}

// What a failed burn adds to the failure: where it stopped and what it had written.
QString stoppedThere(const QString &destination, const QString &written)
{
    return u" The burn stopped there: \"%1\" is incomplete. %2"_qs.arg(destination, written);
}
const QString stoppedInGames = u"MENU.VXM, BANKING and STARTUP were written; GAMES and MANUALS were not."_qs;

// Three games; the second has a manual. Sources lie in the fixture's source folder.
GameTable threeGames(const test::BurnFixture &fx, const QByteArray &secondImage = "image two")
{
    GameTable table;
    table.Games.append(test::entry(
        u"One"_qs, fx.source(u"one.bin"_qs, "image one"), QString(), u"ONE"_qs, u"F8"_qs, u"ST"_qs));
    table.Games.append(test::entry(u"Two"_qs, fx.source(u"two.bin"_qs, secondImage),
        fx.source(u"two.txt"_qs, "manual two"), u"TWO"_qs, u"F8"_qs, u"ST"_qs));
    table.Games.append(test::entry(
        u"Three"_qs, fx.source(u"three.bin"_qs, "image three"), QString(), u"THREE"_qs, u"E0"_qs, u"ST"_qs));
    return table;
}

// What an earlier burn and the user left on a card.
void earlierBurn(const QString &card)
{
    test::writeFile(card + u"MENU.VXM"_qs, QByteArray(5 * MenuRecord::Size, 'm'));
    test::writeFile(card + u"BANKING/OLD.BNK"_qs, "old module");
    test::writeFile(card + u"GAMES/OLD.BIN"_qs, "old image");
    test::writeFile(card + u"MANUALS/OLD.TXT"_qs, "old manual");
    test::writeFile(card + u"photo.jpg"_qs, "the user's own file");
}

// The drive-sync calls as they are made, each named: "fsync file", "fsync folder", "sync",
// "syncfs"; each is then made for real. Appended by the thread that makes the call.
CardCopy::DriveSync recordingDriveSync(QStringList &calls)
{
    CardCopy::DriveSync recorded;
    recorded.syncFile = [&calls](int fd) {
        struct stat info = {};
        ::fstat(fd, &info);
        calls.append(S_ISDIR(info.st_mode) ? u"fsync folder"_qs : u"fsync file"_qs);
        return ::fsync(fd);
    };
    recorded.syncAll = [&calls] {
        calls.append(u"sync"_qs);
        ::sync();
    };
    recorded.syncFileSystem = [&calls](int fd) {
        calls.append(u"syncfs"_qs);
        return ::syncfs(fd);
    };
    return recorded;
}

test::ProcessResult cliBurn(const test::BurnFixture &fx, const GameTable &table, const QString &destination)
{
    const QString definition = fx.root() + u"burn me.vxn"_qs;
    if (!writeDefinitionFile(definition, table).ok())
        return {};
    return test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
        { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, destination });
}

} // namespace

// Burns onto cards that are read-only or full, and with sources that vanish after the
// checks: the message names the file and the reason, what was done before stays, and no
// file of the user's is lost.
class TestFaultsBurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnlyCardImage_data()
    {
        QTest::addColumn<bool>("burnedBefore");
        QTest::newRow("card with an earlier burn") << true;
        QTest::newRow("blank card") << false;
    }
    void readOnlyCardImage()
    {
        QFETCH(bool, burnedBefore);
        VEXMIRE_REQUIRE_FACILITY(fusefatMissing());
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        if (burnedBefore)
            earlierBurn(d);
        QVERIFY2(card.remount(test::MountedCard::Access::ReadOnly), qPrintable(card.problem()));
        const auto before = test::snapshot(d);

        const GameTable table = threeGames(fx);
        // Refused before anything is tried, however much the card held.
        const QString expected
            = u"Could not burn to \"%1\": \"%1\" cannot be written: Read-only file system."_qs.arg(d);
        const BurnResult result = burnDefinition(table, d, fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message, expected);
        QCOMPARE(test::snapshot(d), before);

        // The command line says the same on standard error and fails.
        const auto run = cliBurn(fx, table, d);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), expected + u'\n');
        QCOMPARE(test::snapshot(d), before);

        // Mounted writable again, the card holds exactly what it held.
        QVERIFY2(card.remount(test::MountedCard::Access::ReadWrite), qPrintable(card.problem()));
        QCOMPARE(test::snapshot(d), before);
    }

    // A check only reads: a write-protected card is checked, not refused as a burn would be.
    void aWriteProtectedCardIsStillChecked()
    {
        VEXMIRE_REQUIRE_FACILITY(fusefatMissing());
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        const GameTable table = threeGames(fx);
        const BurnResult burned = burnDefinition(table, d, fx.program());
        QVERIFY2(burned.complete(), qPrintable(burned.message));
        QVERIFY2(card.remount(test::MountedCard::Access::ReadOnly), qPrintable(card.problem()));
        const auto before = test::snapshot(d);

        const auto matching = checkCard(table, d, fx.program());
        QVERIFY2(matching.ok(), qPrintable(matching.message()));
        QVERIFY(matching->matches());

        GameTable fewer = table;
        fewer.Games.removeLast();
        const QString definition = fx.root() + u"two games.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, fewer).ok());
        const auto run = test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
            { u"--program-folder"_qs, fx.program(), u"check"_qs, definition, d });
        QCOMPARE(QString::fromUtf8(run.err), QString());
        QCOMPARE(QString::fromUtf8(run.out), u"differs\t%1MENU.VXM\nextra\t%1GAMES/THREE.BIN\n"_qs.arg(d));
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(test::snapshot(d), before);
    }

    // A source on the card, in a folder the burn empties, and the burn stopped after that
    // folder was emptied but before the source was copied back: the source was moved aside on
    // the card, never off it, and goes back where it was; nothing is left in a temporary
    // folder.
    void sourceOnTheCardGoesBackWhenTheBurnStops()
    {
        test::BurnFixture fx;
        const QString temporary = fx.root() + u"tmp"_qs;
        QVERIFY(QDir().mkpath(temporary));
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });

        const QString d = fx.card();
        earlierBurn(d);
        GameTable table;
        table.Games.append(test::entry(
            u"On the card"_qs, d + u"GAMES/OLD.BIN"_qs, QString(), u"KEPT"_qs, u"F8"_qs, u"ST"_qs));
        bool asideDuringTheBurn = false;
        const auto cancelAtGameCopy = [&](const ProgressStep &step) {
            if (!step.what.startsWith(u"Copying \"OLD.BIN\""_qs))
                return true;
            asideDuringTheBurn = !QFileInfo::exists(d + u"GAMES/OLD.BIN"_qs)
                && test::readFile(d + u".vexmire-aside/1"_qs) == "old image";
            return false;
        };
        const BurnResult result = burnDefinition(table, d, fx.program(), cancelAtGameCopy);
        QVERIFY(asideDuringTheBurn);
        QCOMPARE(result.outcome, BurnResult::Outcome::Cancelled);
        QCOMPARE(result.message,
            u"The burn was cancelled: \"%1\" is incomplete. The files that lay in the emptied folders are "
            u"back "
            u"where they were."_qs.arg(d));
        QCOMPARE(test::readFile(d + u"GAMES/OLD.BIN"_qs), QByteArray("old image"));
        QVERIFY(!QFileInfo::exists(d + u".vexmire-aside"_qs));
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A read-only card with a source on it, in a folder that the burn would empty: refused
    // before anything is moved, and nothing is left anywhere.
    void readOnlyCardKeepsNoCopyAside()
    {
        VEXMIRE_REQUIRE_FACILITY(fusefatMissing());
        test::BurnFixture fx;
        const QString temporary = fx.root() + u"tmp"_qs;
        QVERIFY(QDir().mkpath(temporary));
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });

        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        earlierBurn(d);
        GameTable table;
        table.Games.append(test::entry(
            u"On the card"_qs, d + u"GAMES/OLD.BIN"_qs, QString(), u"OLD"_qs, u"F8"_qs, u"ST"_qs));
        QVERIFY2(card.remount(test::MountedCard::Access::ReadOnly), qPrintable(card.problem()));
        const auto before = test::snapshot(d);

        const BurnResult result = burnDefinition(table, d, fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message,
            u"Could not burn to \"%1\": \"%1\" cannot be written: Read-only file system."_qs.arg(d));
        QCOMPARE(test::snapshot(d), before);
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A FAT card through fusefat reports no size, so the room check cannot see that it is
    // full: the burn runs into the full card part-way.
    void fullCardOfUnknownSize()
    {
        VEXMIRE_REQUIRE_FACILITY(fusefatMissing());
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        earlierBurn(d);
        // The user's files fill the card but for about 200 KiB.
        test::writeFile(d + u"reserve"_qs, QByteArray(200 << 10, 'r'));
        {
            QFile filler(d + u"user data.bin"_qs);
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(64 << 10, 'u');
            while (filler.write(block) == block.size()) { }
        }
        const qint64 userData = QFileInfo(d + u"user data.bin"_qs).size();
        QVERIFY(userData > (30 << 20));
        QVERIFY(QFile::remove(d + u"reserve"_qs));

        const GameTable table = threeGames(fx, QByteArray(1 << 20, 'b'));
        const BurnResult result = burnDefinition(table, d, fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
        // fusefat answers a full card with EPERM rather than ENOSPC; the message passes on
        // whatever the driver said.
        const QString target = d + u"GAMES/TWO.BIN"_qs;
        const QStringList acceptable { u"Could not write \"%1\": No space left on device."_qs.arg(target)
                + stoppedThere(d, stoppedInGames),
            u"Could not write \"%1\": Operation not permitted."_qs.arg(target)
                + stoppedThere(d, stoppedInGames) };
        QVERIFY2(acceptable.contains(result.message), qPrintable(result.message));

        // The steps before stand; the half-written image is gone; nothing after was done.
        QCOMPARE(test::readFile(d + u"MENU.VXM"_qs), menuFileBytes(table));
        QCOMPARE(test::filesIn(d + u"BANKING"_qs),
            QStringList({ u"F8.bnk"_qs, u"NOEXT"_qs, u"e0.BNK"_qs, u"notes.txt"_qs }));
        QCOMPARE(test::filesIn(d + u"STARTUP"_qs), QStringList(u"st.str"_qs));
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"ONE.BIN"_qs));
        QCOMPARE(test::readFile(d + u"GAMES/ONE.BIN"_qs), QByteArray("image one"));
        QCOMPARE(test::filesIn(d + u"MANUALS"_qs), QStringList(u"OLD.TXT"_qs));
        // The user's files are untouched.
        QCOMPARE(test::readFile(d + u"photo.jpg"_qs), QByteArray("the user's own file"));
        QCOMPARE(QFileInfo(d + u"user data.bin"_qs).size(), userData);
    }

    // A card that fills up while the burn runs (something else writes to it): the room check
    // passed, the copy that finds no room fails.
    void cardFillsDuringTheBurn()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        test::BurnFixture fx;
        test::ScratchVolume volume(fx.root() + u"small card"_qs, 1 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        const QString d = volume.root();
        earlierBurn(d);

        const GameTable table = threeGames(fx, QByteArray(100 << 10, 'b'));
        qint64 freeWhenFilled = -1;
        const ProgressCallback fillBeforeTwo = [&](const ProgressStep &step) {
            if (step.what == u"Copying \"two.bin\""_qs)
                freeWhenFilled = volume.fill(u"other program's file"_qs);
            return true;
        };
        const BurnResult result = burnDefinition(table, d, fx.program(), fillBeforeTwo);
        QCOMPARE(freeWhenFilled, 0);
        QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
        QCOMPARE(result.message,
            u"Could not write \"%1\": No space left on device."_qs.arg(d + u"GAMES/TWO.BIN"_qs)
                + stoppedThere(d, stoppedInGames));
        QCOMPARE(test::readFile(d + u"MENU.VXM"_qs), menuFileBytes(table));
        QCOMPARE(test::filesIn(d + u"BANKING"_qs).size(), 4);
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"ONE.BIN"_qs));
        QCOMPARE(test::filesIn(d + u"MANUALS"_qs), QStringList(u"OLD.TXT"_qs));
        QCOMPARE(test::readFile(d + u"photo.jpg"_qs), QByteArray("the user's own file"));
    }

    // ROM names that are odd but valid on a card: spaces, "#", letters beyond ASCII. exFAT
    // takes them; fusefat refuses every name beyond ASCII. Either the burn completes with the names
    // as written, or it stops at the first name the driver refuses, saying which and why, with
    // the earlier steps in place and the user's files untouched.
    void oddRomNamesOnCards_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("FAT32 through fusefat") << int(test::MountedCard::Kind::Fat32Fusefat);
        QTest::newRow("exFAT through exfat-fuse") << int(test::MountedCard::Kind::ExfatFuseOnLoop);
    }
    void oddRomNamesOnCards()
    {
        QFETCH(int, kind);
        const auto cardKind = test::MountedCard::Kind(kind);
        const QString missing = cardKind == test::MountedCard::Kind::Fat32Fusefat
            ? fusefatMissing()
            : test::MountedCard::missingFor(test::MountedCard::Kind::ExfatFuseOnLoop);
        VEXMIRE_REQUIRE_FACILITY(missing);
        test::BurnFixture fx;
        test::MountedCard card(cardKind, fx.root(), 40 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        test::writeFile(d + u"photo #1.jpg"_qs, "the user's own file");

        const QStringList names { u"Space #1"_qs, u"QU #3 \u00dc"_qs, u"\u00c9t\u00e9 \u20ac"_qs };
        GameTable table;
        for (const QString &name : names)
            table.Games.append(test::entry(u"Game "_qs + name,
                fx.source(name + u" \"src\".bin"_qs, name.toUtf8()), QString(), name, u"F8"_qs, u"ST"_qs));
        const BurnResult result = burnDefinition(table, d, fx.program());
        QCOMPARE(test::readFile(d + u"MENU.VXM"_qs), menuFileBytes(table));
        QCOMPARE(test::readFile(d + u"photo #1.jpg"_qs), QByteArray("the user's own file"));
        if (result.complete()) {
            QStringList files;
            for (const QString &name : names)
                files.append(name + u".BIN"_qs);
            std::sort(files.begin(), files.end());
            QCOMPARE(test::filesIn(d + u"GAMES"_qs), files);
            for (const QString &name : names)
                QCOMPARE(test::readFile(d + u"GAMES/"_qs + name + u".BIN"_qs), name.toUtf8());
        } else {
            QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
            const QString refused = d + u"GAMES/QU #3 \u00dc.BIN"_qs;
            QVERIFY2(result.message.startsWith(u"Could not write \"%1\": "_qs.arg(refused))
                    && result.message.endsWith(stoppedThere(d, stoppedInGames)),
                qPrintable(result.message));
            QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"Space #1.BIN"_qs));
        }
        if (cardKind == test::MountedCard::Kind::ExfatFuseOnLoop)
            QVERIFY2(result.complete(), qPrintable(result.message));
        QVERIFY(card.unmount());
    }

    // The checks found every source; then one went away before its copy. The progress
    // callback runs right before each copy, which is where the file is taken away.
    void sourceVanishesAfterTheChecks_data()
    {
        QTest::addColumn<QString>("source"); // relative to the fixture's root
        QTest::addColumn<QString>("replacement"); // what takes its place: "", "folder", "fifo"
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("games"); // GAMES afterwards
        QTest::addColumn<QStringList>("manuals"); // MANUALS afterwards
        QTest::addColumn<QString>("written"); // what the message says was written
        const QStringList oldManuals { u"OLD.TXT"_qs };
        QTest::newRow("ROM image deleted")
            << u"src/two.bin"_qs << QString() << u"No such file or directory"_qs
            << QStringList { u"ONE.BIN"_qs } << oldManuals << stoppedInGames;
        QTest::newRow("ROM image replaced by a folder")
            << u"src/three.bin"_qs << u"folder"_qs << u"Is a directory"_qs
            << QStringList { u"ONE.BIN"_qs, u"TWO.BIN"_qs } << oldManuals << stoppedInGames;
        QTest::newRow("ROM image replaced by a FIFO")
            << u"src/three.bin"_qs << u"fifo"_qs << u"It is not a regular file"_qs
            << QStringList { u"ONE.BIN"_qs, u"TWO.BIN"_qs } << oldManuals << stoppedInGames;
        QTest::newRow("manual deleted")
            << u"src/two.txt"_qs << QString() << u"No such file or directory"_qs
            << QStringList { u"ONE.BIN"_qs, u"THREE.BIN"_qs, u"TWO.BIN"_qs } << QStringList()
            << u"MENU.VXM, BANKING, STARTUP and GAMES were written; MANUALS was not."_qs;
        QTest::newRow("module deleted")
            << u"prog/startup/st.str"_qs << QString() << u"No such file or directory"_qs
            << QStringList { u"OLD.BIN"_qs } << oldManuals
            << u"MENU.VXM and BANKING were written; STARTUP, GAMES and MANUALS were not."_qs;
    }
    void sourceVanishesAfterTheChecks()
    {
        QFETCH(QString, source);
        QFETCH(QString, replacement);
        QFETCH(QString, reason);
        QFETCH(QStringList, games);
        QFETCH(QStringList, manuals);
        QFETCH(QString, written);
        test::BurnFixture fx;
        earlierBurn(fx.card());
        const GameTable table = threeGames(fx);
        const QString path = fx.root() + source;

        bool taken = false;
        const auto takeAway = [&] {
            if (!QFile::remove(path))
                return false;
            if (replacement == u"folder"_qs)
                return QDir().mkpath(path);
            if (replacement == u"fifo"_qs)
                return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
            return true;
        };
        const ProgressCallback beforeItsCopy = [&](const ProgressStep &step) {
            if (!taken && step.what == u"Copying \"%1\""_qs.arg(QFileInfo(path).fileName()))
                taken = takeAway();
            return true;
        };
        const BurnResult result = burnDefinition(table, fx.card(), fx.program(), beforeItsCopy);
        QVERIFY(taken);
        QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
        QCOMPARE(result.message,
            u"Could not read \"%1\": %2."_qs.arg(path, reason) + stoppedThere(fx.card(), written));

        // Every step before the failed copy stands, the ones after were not done.
        QCOMPARE(test::readFile(fx.card() + u"MENU.VXM"_qs), menuFileBytes(table));
        QCOMPARE(test::filesIn(fx.card() + u"BANKING"_qs),
            QStringList({ u"F8.bnk"_qs, u"NOEXT"_qs, u"e0.BNK"_qs, u"notes.txt"_qs }));
        QCOMPARE(test::filesIn(fx.card() + u"GAMES"_qs), games);
        for (const QString &game : games) {
            if (game != u"OLD.BIN"_qs)
                QCOMPARE(test::readFile(fx.card() + u"GAMES/"_qs + game),
                    test::readFile(fx.sources() + game.section(u'.', 0, 0).toLower() + u".bin"_qs));
        }
        QCOMPARE(test::filesIn(fx.card() + u"MANUALS"_qs), manuals);
        if (manuals == QStringList { u"OLD.TXT"_qs })
            QCOMPARE(test::readFile(fx.card() + u"MANUALS/OLD.TXT"_qs), QByteArray("old manual"));
        QCOMPARE(test::readFile(fx.card() + u"photo.jpg"_qs), QByteArray("the user's own file"));
        // The other sources are where they were.
        for (const QString &other : { u"src/one.bin"_qs, u"src/two.bin"_qs, u"src/three.bin"_qs })
            QVERIFY(other == source || QFileInfo(fx.root() + other).isFile());
    }

    // The flush makes the calls that reach the drive of each kind of destination: through a
    // FUSE driver the last file's and the folder's fsync, then a system-wide sync (for the
    // device under a driver that has no fsync of its own), then the file system's sync; on a
    // kernel file system that one sync alone.
    void flushMakesTheCallsOfItsDrive()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        test::LyingCard fuse(fx.root() + u"lying/"_qs);
        QVERIFY2(fuse.isMounted(), qPrintable(fuse.problem()));
        for (const QString &folder : { fuse.root(), fx.card() }) {
            QStringList calls;
            CardCopy card(folder, recordingDriveSync(calls));
            QVERIFY(card.write(folder + u"MENU.VXM"_qs, "menu").ok());
            const Status flushed = card.flush();
            QVERIFY2(flushed.ok(), qPrintable(flushed.message()));
            QCOMPARE(calls,
                folder == fuse.root()
                    ? QStringList({ u"fsync file"_qs, u"fsync folder"_qs, u"sync"_qs, u"syncfs"_qs })
                    : QStringList(u"syncfs"_qs));
        }
    }

    // A record present means the card was verified in that state: its new name reaches the
    // drive once renamed (the file's fsync, under its new name, and the folder's), and its
    // removal before the card changes (the folder's fsync).
    void recordNameAndRemovalFlushed()
    {
        test::BurnFixture fx;
        const QString folder = QFileInfo(fx.card()).canonicalFilePath();
        QStringList calls;
        CardCopy::DriveSync sync = CardCopy::DriveSync::system();
        sync.syncFile = [&calls](int fd) {
            calls.append(QFileInfo(u"/proc/self/fd/"_qs + QString::number(fd)).symLinkTarget());
            return ::fsync(fd);
        };
        CardCopy card(fx.card(), sync);
        CardRecord record;
        record.add({ u"GAMES/ONE.BIN"_qs, { 9, 1 }, { fx.source(u"one.bin"_qs, "image one"), 9, 1, 1, 1 } });
        const QString written = folder + u'/' + CardRecord::fileName();

        QVERIFY(writeCardRecord(card, fx.card(), record).ok());
        QVERIFY(QFile::exists(written));
        QCOMPARE(calls, QStringList({ written, folder }));
        calls.clear();
        QVERIFY(removeCardRecord(card, fx.card()).ok());
        QVERIFY(!QFile::exists(written));
        QCOMPARE(calls, QStringList(folder));
    }

    // On a kernel file system a sync of it starts in the background once 8 MiB are written,
    // and the flush waits for it before its own; through FUSE nothing starts early.
    void syncStartsWhileCopying_data()
    {
        QTest::addColumn<bool>("throughFuse");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("kernel, 7 MiB") << false << 7 << QStringList(u"syncfs"_qs);
        QTest::newRow("kernel, 9 MiB") << false << 9 << QStringList({ u"syncfs"_qs, u"syncfs"_qs });
        QTest::newRow("FUSE, 9 MiB") << true << 9
                                     << QStringList({ u"fsync file"_qs, u"fsync folder"_qs, u"sync"_qs,
                                            u"syncfs"_qs });
    }
    void syncStartsWhileCopying()
    {
        QFETCH(bool, throughFuse);
        QFETCH(int, megabytes);
        QFETCH(QStringList, calls);
        VEXMIRE_REQUIRE_FACILITY(throughFuse ? test::LyingCard::missing() : QString());
        test::BurnFixture fx;
        std::unique_ptr<test::LyingCard> fuse;
        QString folder = fx.card();
        if (throughFuse) {
            fuse = std::make_unique<test::LyingCard>(fx.root() + u"lying/"_qs);
            QVERIFY2(fuse->isMounted(), qPrintable(fuse->problem()));
            folder = fuse->root();
        }
        const QString source = fx.source(u"big.bin"_qs, QByteArray(megabytes << 20, 'b'));
        // Each call is recorded by the thread that makes it; the flush waits for the
        // background one before it makes its own, so they never run at once.
        QStringList made;
        CardCopy card(folder, recordingDriveSync(made));
        QVERIFY(card.copy(source, folder + u"BIG.BIN"_qs).ok());
        const Status flushed = card.flush();
        QVERIFY2(flushed.ok(), qPrintable(flushed.message()));
        QCOMPARE(made, calls);
    }

    // A sync in the background that fails fails the next flush, with its reason, even when
    // the flush's own sync succeeds.
    void backgroundSyncFailureFailsTheFlush()
    {
        test::BurnFixture fx;
        int syncs = 0;
        CardCopy::DriveSync failingFirst = CardCopy::DriveSync::system();
        failingFirst.syncFileSystem = [&](int fd) {
            if (++syncs == 1) {
                errno = EIO;
                return -1;
            }
            return ::syncfs(fd);
        };
        CardCopy card(fx.card(), failingFirst);
        QVERIFY(card.write(fx.card() + u"MENU.VXM"_qs, QByteArray(9 << 20, 'm')).ok());
        QCOMPARE(card.flush().message(),
            u"Could not flush the files to \"%1\": Input/output error."_qs.arg(fx.card()));
        QCOMPARE(syncs, 2);
        // Told once: the next flush has nothing more to report.
        QVERIFY(card.flush().ok());
    }

    // Through FUSE the last written file is opened again for its fsync: when that fails the
    // flush fails, naming the file, instead of skipping the fsync.
    void flushFailsWhenTheLastFileCannotBeReopened()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        test::LyingCard fuse(fx.root() + u"lying/"_qs);
        QVERIFY2(fuse.isMounted(), qPrintable(fuse.problem()));
        CardCopy card(fuse.root());
        QVERIFY(card.write(fuse.root() + u"MENU.VXM"_qs, "menu").ok());
        QVERIFY(QFile::remove(fuse.root() + u"MENU.VXM"_qs));
        QCOMPARE(card.flush().message(),
            u"Could not flush the files to \"%1MENU.VXM\": No such file or directory."_qs.arg(fuse.root()));
    }

    // "Burn complete." only once what was written is flushed: on a FUSE card the driver saw
    // the last file's fsync after every write.
    void burnCompleteComesAfterTheFlush()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        test::LyingCard card(fx.root() + u"lying/"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const BurnResult result = burnDefinition(threeGames(fx), card.root(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        const QStringList operations = card.operations();
        qsizetype lastWrite = -1;
        qsizetype lastFsync = -1;
        for (qsizetype i = 0; i < operations.size(); ++i) {
            // The card's record is written once the card is proven.
            if (operations.at(i).startsWith(u"write\t"_qs)
                && !operations.at(i).contains(u".vexmire-record"_qs))
                lastWrite = i;
            if (operations.at(i) == u"fsync\tMANUALS/TWO.TXT"_qs)
                lastFsync = i;
        }
        QVERIFY(lastWrite >= 0);
        QVERIFY2(lastFsync > lastWrite,
            qPrintable(operations.mid(qMax<qsizetype>(0, lastWrite - 3)).join(u" | "_qs)));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestFaultsBurn)
#include "tst_faults_burn.moc"
