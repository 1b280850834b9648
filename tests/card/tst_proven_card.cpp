// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardGames.h"
#include "support/CardImage.h"
#include "support/FaultInjection.h"
#include "support/LyingCard.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/burn/operations/CardVerify.h"
#include "core/burn/plan/BurnSteps.h"
#include "core/definition/DefinitionFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

using namespace vexmire;
using Lie = test::LyingCard::Lie;

namespace {

using test::threeGames;
QByteArray image(char seed, qsizetype size = 2 * 4096)
{
    return test::pagedImage(seed, size);
}

BurnResult work(CardWork work, const GameTable &table, const QString &card, const QString &program,
    const ProgressCallback &progress = {}, const BurnOptions &options = {})
{
    return work == CardWork::Burn ? burnDefinition(table, card, program, progress, options)
                                  : updateCard(table, card, program, progress, options);
}

// The files of the four folders and the menu file that were created or written, sorted.
QStringList writtenFiles(const test::LyingCard &card)
{
    QStringList written;
    const auto counts = card.counts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The card's record is written after every verified burn and update, and the
        // marker of a burn at work (in the aside folder) before each that changes the card.
        if (it.key().startsWith(u".vexmire-record"_qs) || it.key().startsWith(u".vexmire-aside/burning"_qs))
            continue;
        if (it->creates > 0 || it->writes > 0)
            written.append(it.key());
    }
    written.sort();
    return written;
}

using Change = void (*)(test::BurnFixture &, GameTable &);

} // namespace

Q_DECLARE_METATYPE(CardWork)

// The proven burn on cards: the read-back catches a card that lies, past the page cache; the
// update writes only what changed, on a FUSE card and on FAT; an interrupted update leaves
// only old or new files; a card pulled while it is read or written gives a message.
class TestProvenCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { VEXMIRE_REQUIRE_FACILITY(test::mountProblem()); }

    void lyingCardIsCaught_data()
    {
        QTest::addColumn<CardWork>("work");
        QTest::addColumn<Lie>("lie");
        QTest::addColumn<QString>("message"); // %C is the card's root
        const QString differs = u"The card does not hold what was written: \"%CGAMES/PIT.BIN\" differs."_qs;
        QTest::newRow("burn, plain") << CardWork::Burn << Lie::None << u"Burn complete."_qs;
        QTest::newRow("burn, corrupted") << CardWork::Burn << Lie::CorruptWrites << differs;
        QTest::newRow("burn, dropped") << CardWork::Burn << Lie::DropWrites << differs;
        QTest::newRow("update, plain")
            << CardWork::Update << Lie::None << u"Update complete: 1 copied, 8 kept, 0 deleted."_qs;
        QTest::newRow("update, corrupted") << CardWork::Update << Lie::CorruptWrites << differs;
        QTest::newRow("update, dropped") << CardWork::Update << Lie::DropWrites << differs;
    }
    void lyingCardIsCaught()
    {
        QFETCH(CardWork, work);
        QFETCH(Lie, lie);
        QFETCH(QString, message);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        GameTable table = threeGames(fx);
        test::LyingCard card(fx.root(), work == CardWork::Burn ? lie : Lie::None, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        if (work == CardWork::Update) {
            // An honest burn first; then the image changes and the card starts to lie.
            QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
            QVERIFY2(card.remount(lie, u"GAMES/PIT.BIN"_qs), qPrintable(card.problem()));
            test::writeFile(fx.sources() + u"pit.a26"_qs, image('q'));
        }
        const QByteArray written = test::readFile(fx.sources() + u"pit.a26"_qs);

        const BurnResult result = ::work(work, table, card.root(), fx.program());
        QCOMPARE(result.message, message.replace(u"%C"_qs, card.root()));
        QCOMPARE(result.complete(), lie == Lie::None);
    }

    // The image lies in the card's GAMES under another name, so the run moves it aside and
    // copies it from there; the card corrupts the copy. Until the read-back has proven the
    // copy, the file set aside is the only whole one: a failed read-back puts it back where
    // it lay, a cancelled one leaves it aside, named. The next honest burn places it.
    void setAsideStaysUntilProven_data()
    {
        QTest::addColumn<CardWork>("work");
        QTest::addColumn<bool>("cancelCheck");
        QTest::newRow("burn, the copy differs") << CardWork::Burn << false;
        QTest::newRow("update, the copy differs") << CardWork::Update << false;
        QTest::newRow("burn, check cancelled") << CardWork::Burn << true;
        QTest::newRow("update, check cancelled") << CardWork::Update << true;
    }
    void setAsideStaysUntilProven()
    {
        QFETCH(CardWork, work);
        QFETCH(bool, cancelCheck);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        test::LyingCard card(fx.root(), Lie::CorruptWrites, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        test::writeFile(card.root() + u"MENU.VXM"_qs, "burned before");
        test::writeFile(card.root() + u"GAMES/pitfall.img"_qs, image('p'));
        GameTable table;
        table.Games.append(
            test::entry(u"Pitfall"_qs, card.root() + u"GAMES/pitfall.img"_qs, QString(), u"PIT"_qs, u"F8"_qs));

        const BurnResult result = ::work(work, table, card.root(), fx.program(), [&](const ProgressStep &step) {
            return !(cancelCheck && step.what.startsWith(u"Checking"_qs));
        });
        QVERIFY(!result.complete());
        // What the card really stores, past any cache.
        const QString stored = card.backing() + (cancelCheck ? u".vexmire-aside/1"_qs : u"GAMES/pitfall.img"_qs);
        QCOMPARE(test::readFile(stored), image('p'));
        if (cancelCheck) {
            QCOMPARE(result.outcome, BurnResult::Outcome::Unchecked);
            QVERIFY2(result.message.endsWith(
                         u" The files that lay in the emptied folders are kept in \"%1.vexmire-aside\"; the next "
                         u"burn puts them back."_qs.arg(card.root())),
                qPrintable(result.message));
        } else {
            QCOMPARE(result.message,
                u"The card does not hold what was written: \"%1GAMES/PIT.BIN\" differs. The files that lay in "
                u"the emptied folders are back where they were."_qs.arg(card.root()));
            QVERIFY(!QFileInfo::exists(card.backing() + u".vexmire-aside"_qs));
        }

        QVERIFY2(card.remount(Lie::None), qPrintable(card.problem()));
        const BurnResult honest = burnDefinition(table, card.root(), fx.program());
        QVERIFY2(honest.complete(), qPrintable(honest.message));
        QCOMPARE(test::readFile(card.backing() + u"GAMES/PIT.BIN"_qs), image('p'));
        QVERIFY(!QFileInfo::exists(card.backing() + u".vexmire-aside"_qs));
    }

    // Right after the copy the page cache holds the bytes as written: a read that kept it
    // would match. The read-back does not.
    void readBackIsPastThePageCache()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        const GameTable table = threeGames(fx);
        test::LyingCard card(fx.root(), Lie::CorruptWrites, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        BurnOptions unchecked;
        unchecked.verify = false;
        QCOMPARE(
            burnDefinition(table, card.root(), fx.program(), {}, unchecked).message, u"Burn complete."_qs);

        const QString onCard = card.root() + u"GAMES/PIT.BIN"_qs;
        QVERIFY(test::readFile(card.backing() + u"GAMES/PIT.BIN"_qs) != image('p'));
        QCOMPARE(test::readFile(onCard), image('p'));
        const VerifyResult verified = verifyPlacedFiles({ { onCard, fx.sources() + u"pit.a26"_qs, {} } });
        QCOMPARE(verified.outcome, VerifyResult::Outcome::Differs);
        QCOMPARE(
            verified.message, u"The card does not hold what was written: \"%1\" differs."_qs.arg(onCard));
    }

    // The command line says the same, and --no-verify shows that only the read-back knows.
    void lyingCardThroughTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // %C is the card's root
        QTest::newRow("burn")
            << QStringList() << 1 << QString()
            << u"The card does not hold what was written: \"%CGAMES/PIT.BIN\" differs.\n"_qs;
        QTest::newRow("burn --no-verify")
            << QStringList { u"--no-verify"_qs } << 0 << u"Burn complete.\n"_qs << QString();
    }
    void lyingCardThroughTheCommandLine()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        test::LyingCard card(fx.root(), Lie::CorruptWrites, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString definition = fx.root() + u"three.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, threeGames(fx)).ok());
        const auto run = test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
            QStringList { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, card.root() }
                + options);
        QCOMPARE(QString::fromUtf8(run.err), err.replace(u"%C"_qs, card.root()));
        QCOMPARE(QString::fromUtf8(run.out), out);
        QCOMPARE(run.exitCode, exitCode);
    }

    // A driver may report a failed write only when the file is closed or synced: the burn
    // (also unchecked) and the update fail, naming the file. The file synced is the last one
    // written (the burn syncs it and the folder; the closes have handed the others over).
    void aFailedCloseOrFsyncFailsTheWork_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Lie>("lie");
        QTest::addColumn<QString>("liar");
        QTest::addColumn<QString>("err"); // %C is the card's root
        const QString closed
            = u"Could not write \"%CGAMES/PIT.BIN\": Input/output error. The %1 stopped there: "
              u"\"%C\" is incomplete."_qs;
        const QString synced = u"Could not flush the files to \"%CMANUALS/PIT.TXT\": Input/output error. The "
                               u"files may not all have reached the drive."_qs;
        for (const QString &command : { u"burn"_qs, u"burn --no-verify"_qs, u"update"_qs }) {
            const QString noun = command.section(u' ', 0, 0);
            QTest::addRow("%s, close fails", qPrintable(command))
                << command << Lie::FailClose << u"GAMES/PIT.BIN"_qs << closed.arg(noun);
            QTest::addRow("%s, fsync fails", qPrintable(command))
                << command << Lie::FailFsync << u"MANUALS/PIT.TXT"_qs << synced;
        }
    }
    void aFailedCloseOrFsyncFailsTheWork()
    {
        QFETCH(QString, command);
        QFETCH(Lie, lie);
        QFETCH(QString, liar);
        QFETCH(QString, err);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        const bool update = command.startsWith(u"update"_qs);
        test::LyingCard card(fx.root(), update ? Lie::None : lie, liar);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString definition = fx.root() + u"three.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, threeGames(fx)).ok());
        if (update) {
            // An honest burn first; then the file changes and the card starts to fail it.
            QVERIFY(burnDefinition(threeGames(fx), card.root(), fx.program()).complete());
            QVERIFY2(card.remount(lie, liar), qPrintable(card.problem()));
            test::writeFile(
                fx.sources() + (lie == Lie::FailClose ? u"pit.a26"_qs : u"pit.txt"_qs), image('z'));
        }
        const auto run = test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
            QStringList { u"--program-folder"_qs, fx.program() } + command.split(u' ')
                + QStringList { definition, card.root() });
        QCOMPARE(QString::fromUtf8(run.out), QString());
        QVERIFY2(
            QString::fromUtf8(run.err).startsWith(err.replace(u"%C"_qs, card.root())), run.err.constData());
        QCOMPARE(run.exitCode, 1);
    }

    void updateWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("nothing") << Change([](test::BurnFixture &, GameTable &) {}) << QStringList();
        QTest::newRow("one ROM image") << Change([](test::BurnFixture &fx, GameTable &) {
            QByteArray bytes = image('r');
            bytes[100] = 'x';
            test::writeFile(fx.sources() + u"river.a26"_qs, bytes);
        }) << QStringList { u"GAMES/RIVER.BIN"_qs };
        QTest::newRow("one entry deleted")
            << Change([](test::BurnFixture &, GameTable &table) { table.Games.removeAt(2); })
            << QStringList { u"MENU.VXM"_qs };
        QTest::newRow("one entry added") << Change([](test::BurnFixture &fx, GameTable &table) {
            table.Games.append(test::entry(
                u"Frogger"_qs, fx.source(u"frog.a26"_qs, image('f')), QString(), u"FROG"_qs, u"F8"_qs));
        }) << QStringList { u"GAMES/FROG.BIN"_qs, u"MENU.VXM"_qs };
        QTest::newRow("one ROM name renamed") << Change([](test::BurnFixture &, GameTable &table) {
            table.Games[1].ROMName.store(u"RIVRAID"_qs);
        }) << QStringList { u"GAMES/RIVRAID.BIN"_qs, u"MENU.VXM"_qs };
    }
    void updateWritesOnlyWhatChanged()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, written);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        GameTable table = threeGames(fx);
        test::LyingCard card(fx.root());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
        change(fx, table);
        QVERIFY(QDir().mkpath(fx.root() + u"full"_qs));
        QVERIFY(burnDefinition(table, fx.root() + u"full/"_qs, fx.program()).complete());

        card.resetCounts();
        const BurnResult result = updateCard(table, card.root(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QCOMPARE(writtenFiles(card), written);
        QCOMPARE(test::snapshot(card.root()), test::snapshot(fx.root() + u"full/"_qs));
    }

    // The dry run's lines are the steps the run then takes, in their order: what the card
    // was asked to delete and create, as it counted them.
    void dryRunIsWhatTheRunDoes_data()
    {
        QTest::addColumn<CardWork>("work");
        QTest::newRow("burn") << CardWork::Burn;
        QTest::newRow("update") << CardWork::Update;
    }
    void dryRunIsWhatTheRunDoes()
    {
        QFETCH(CardWork, work);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        GameTable table = threeGames(fx);
        test::LyingCard card(fx.root());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
        table.Games[1].ROMName.store(u"RIVRAID"_qs);
        test::writeFile(fx.sources() + u"kaboom.a26"_qs, image('K'));
        card.resetCounts();

        const auto steps = plannedSteps(work, table, card.root(), fx.program());
        QVERIFY2(steps, qPrintable(steps.message()));
        // Nothing changed on the card: the only calls are the flushes that closing a file
        // opened for reading sends.
        for (const QString &operation : card.operations())
            QVERIFY2(operation.startsWith(u"flush\t"_qs), qPrintable(operation));
        QStringList expected;
        for (const BurnStep &step : *steps) {
            const QString relative = step.target.mid(card.root().size());
            if (step.kind == BurnStep::Kind::Delete)
                expected.append(u"unlink\t"_qs + relative);
            else if (step.kind != BurnStep::Kind::Keep)
                expected.append(u"create\t"_qs + relative);
        }
        const BurnResult result = ::work(work, table, card.root(), fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        QStringList done;
        for (const QString &operation : card.operations()) {
            if (!operation.startsWith(u"unlink\t"_qs) && !operation.startsWith(u"create\t"_qs))
                continue;
            // The card's record is no step: it goes before the first and comes after the check;
            // nor is the marker, which comes before it and goes last.
            if (operation.contains(u"\t.vexmire-record"_qs)
                || operation.contains(u"\t.vexmire-aside/burning"_qs))
                continue;
            // A copy replaces what stands at its name: the card sees it go, then the new file.
            if (operation.startsWith(u"create\t"_qs) && !done.isEmpty()
                && done.last() == u"unlink\t"_qs + operation.mid(7) && !expected.contains(done.last()))
                done.removeLast();
            done.append(operation);
        }
        QCOMPARE(done, expected);
        QCOMPARE(expected.size(), work == CardWork::Burn ? 20 : 5);
        // The marker reaches the card before anything there changes, and goes last.
        const QStringList operations = card.operations();
        const auto changes = [](const QString &operation) {
            return !operation.startsWith(u"flush\t"_qs) && !operation.startsWith(u"fsync\t"_qs);
        };
        const auto firstChange = std::find_if(operations.cbegin(), operations.cend(), changes);
        const auto marked = std::find(operations.cbegin(), operations.cend(),
            u"rename\t.vexmire-aside/burning.new\t.vexmire-aside/burning"_qs);
        QVERIFY2(marked != operations.cend(), qPrintable(operations.join(u'\n')));
        for (auto it = firstChange; it != marked; ++it)
            QVERIFY2(it->contains(u".vexmire-aside"_qs), qPrintable(*it));
        const auto lastChange = std::find_if(operations.crbegin(), operations.crend(), changes);
        QCOMPARE(*lastChange, u"unlink\t.vexmire-aside/burning"_qs);
        QVERIFY(!QFileInfo::exists(card.backing() + u".vexmire-aside"_qs));
    }

    // An update stopped after the menu file went and before its new one stood (its close
    // fails here, as a kill or a pulled card at that moment leaves it): the card holds no
    // menu file and no record, yet its marker; the next update completes without --force,
    // deleting what the definition no longer holds, and leaves no marker.
    void updateStoppedBetweenMenuFilesIsStillACard()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        GameTable table = threeGames(fx);
        test::LyingCard card(fx.root());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
        QVERIFY2(card.remount(Lie::FailClose, u"MENU.VXM"_qs), qPrintable(card.problem()));
        table.Games.removeLast();
        const BurnResult stopped = updateCard(table, card.root(), fx.program());
        QCOMPARE(stopped.outcome, BurnResult::Outcome::Failed);
        QVERIFY(!QFile::exists(card.backing() + u"MENU.VXM"_qs));
        QVERIFY(!QFile::exists(card.backing() + u".vexmire-record"_qs));

        QVERIFY2(card.remount(Lie::None), qPrintable(card.problem()));
        const BurnResult next = updateCard(table, card.root(), fx.program());
        QVERIFY2(next.complete(), qPrintable(next.message));
        QVERIFY(!QFileInfo::exists(card.backing() + u".vexmire-aside"_qs));
        QVERIFY(QDir().mkpath(fx.root() + u"full"_qs));
        QVERIFY(burnDefinition(table, fx.root() + u"full/"_qs, fx.program()).complete());
        QCOMPARE(test::snapshot(card.root()), test::snapshot(fx.root() + u"full/"_qs));
    }

    // On FAT two spellings are one name: the card's files are the targets and keep their
    // spelling; only the menu file, which holds the ROM name, is written.
    void letterCaseOnFat()
    {
        VEXMIRE_REQUIRE_FACILITY(test::MountedCard::missingFor(test::MountedCard::Kind::Fat32Fusefat));
        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 32 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        GameTable table = threeGames(fx);
        QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
        table.Games[0].ROMName.store(u"Pit"_qs);

        const BurnResult result = updateCard(table, card.root(), fx.program());
        QCOMPARE(result.message, u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);
        QCOMPARE(test::filesIn(card.root() + u"GAMES"_qs),
            QStringList({ u"KABOOM.BIN"_qs, u"PIT.BIN"_qs, u"RIVER.BIN"_qs }));
        QCOMPARE(test::filesIn(card.root() + u"MANUALS"_qs), QStringList(u"PIT.TXT"_qs));
        QCOMPARE(test::readFile(card.root() + u"GAMES/PIT.BIN"_qs), image('p'));
        QVERIFY(QDir().mkpath(fx.root() + u"full"_qs));
        QVERIFY(burnDefinition(table, fx.root() + u"full/"_qs, fx.program()).complete());
        auto onCard = test::snapshot(card.root());
        onCard.remove(u"VEXCARD"_qs); // the volume label, which fusefat lists as an entry
        auto full = test::snapshot(fx.root() + u"full/"_qs);
        full.insert(u"GAMES/PIT.BIN"_qs, full.take(u"GAMES/Pit.BIN"_qs));
        full.insert(u"MANUALS/PIT.TXT"_qs, full.take(u"MANUALS/Pit.TXT"_qs));
        QCOMPARE(onCard, full);
    }

    // Stopped at any step, or by a full card, every file on the card is its old content or
    // its new one (or absent, and the next update copies it).
    void interruptedUpdateLeavesOldOrNew_data()
    {
        QTest::addColumn<int>("stopAt"); // the progress step that cancels; 0: the card fills up
        QTest::newRow("full card") << 0;
        for (const int step : { 3, 6, 9, 12, 14 })
            QTest::addRow("cancelled at step %d", step) << step;
    }
    void interruptedUpdateLeavesOldOrNew()
    {
        QFETCH(int, stopAt);
        test::BurnFixture fx;
        test::ScratchVolume volume(fx.root() + u"card"_qs, 4 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        GameTable table = threeGames(fx);
        QVERIFY(burnDefinition(table, volume.root(), fx.program()).complete());
        const QMap<QString, QByteArray> old = test::snapshot(volume.root());
        // Every image grows and changes; one more game and module arrive.
        test::writeFile(fx.sources() + u"pit.a26"_qs, image('P', 300000));
        test::writeFile(fx.sources() + u"river.a26"_qs, image('R', 300000));
        test::writeFile(fx.sources() + u"kaboom.a26"_qs, image('K', 300000));
        table.Games.append(test::entry(
            u"Frogger"_qs, fx.source(u"frog.a26"_qs, image('F', 300000)), QString(), u"FROG"_qs, u"F8"_qs));
        test::writeFile(fx.program() + u"banking/F8.bnk"_qs, "bank F8, new");
        QVERIFY(QDir().mkpath(fx.root() + u"full"_qs));
        QVERIFY(burnDefinition(table, fx.root() + u"full/"_qs, fx.program()).complete());
        const QMap<QString, QByteArray> updated = test::snapshot(fx.root() + u"full/"_qs);

        int steps = 0;
        bool filled = false;
        const BurnResult result
            = updateCard(table, volume.root(), fx.program(), [&](const ProgressStep &step) {
                  ++steps;
                  if (stopAt == 0 && !filled && step.what.startsWith(u"Copying"_qs)) {
                      // Room runs out after the checks counted it, as when another program writes.
                      filled = true;
                      volume.fill();
                  }
                  return steps != stopAt;
              });
        QVERIFY2(!result.complete(), qPrintable(result.message));
        if (stopAt == 0)
            QVERIFY2(result.message.contains(u"No space left on device"_qs), qPrintable(result.message));
        else
            QCOMPARE(result.outcome, BurnResult::Outcome::Cancelled);
        const QMap<QString, QByteArray> now = test::snapshot(volume.root());
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (it.key() == u".filler"_qs)
                continue;
            QVERIFY2(
                it.value() == old.value(it.key(), "none") || it.value() == updated.value(it.key(), "none"),
                qPrintable(it.key() + u" is neither the old nor the new file"_qs));
        }
    }

    // A card pulled while the update compares, while it copies, or while the read-back runs.
    void pulledCardGivesAMessage_data()
    {
        QTest::addColumn<CardWork>("work");
        QTest::addColumn<QString>("pullAt"); // the first progress step that begins so
        QTest::addColumn<QString>("begins"); // %C is the card's root
        const QString readBack
            = u"Could not read \"%CMENU.VXM\": Transport endpoint is not connected. The card could "
              "not be read back, so what it holds is not proven."_qs;
        QTest::newRow("burn, reading back") << CardWork::Burn << u"Checking"_qs << readBack;
        // The update's menu file stays as it was, compared just before: what it copied is read.
        QTest::newRow("update, reading back")
            << CardWork::Update << u"Checking"_qs
            << QString(readBack).replace(u"MENU.VXM"_qs, u"GAMES/RIVER.BIN"_qs);
        QTest::newRow("update, comparing")
            << CardWork::Update << u"Comparing"_qs
            << u"Could not read \"%CMENU.VXM\": Transport endpoint is not connected."_qs;
        QTest::newRow("update, copying")
            << CardWork::Update << u"Copying"_qs
            << u"Could not write \"%CGAMES/RIVER.BIN\": Transport endpoint is not connected. The update stopped there"_qs;
    }
    void pulledCardGivesAMessage()
    {
        QFETCH(CardWork, work);
        QFETCH(QString, pullAt);
        QFETCH(QString, begins);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::BurnFixture fx;
        GameTable table = threeGames(fx);
        test::LyingCard card(fx.root());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        if (work == CardWork::Update) {
            QVERIFY(burnDefinition(table, card.root(), fx.program()).complete());
            test::writeFile(fx.sources() + u"river.a26"_qs, image('s'));
        }
        bool pulled = false;
        const BurnResult result
            = ::work(work, table, card.root(), fx.program(), [&](const ProgressStep &step) {
                  if (!pulled && step.what.startsWith(pullAt)) {
                      pulled = true;
                      card.pull();
                  }
                  return true;
              });
        QVERIFY(pulled);
        QVERIFY2(
            result.message.startsWith(begins.replace(u"%C"_qs, card.root())), qPrintable(result.message));
        QVERIFY(!result.complete());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestProvenCard)
#include "tst_proven_card.moc"
