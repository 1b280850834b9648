// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardGames.h"
#include "support/LyingCard.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/CardRecord.h"
#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/definition/DefinitionFile.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexmire;

namespace {

constexpr time_t LongAgo = 946684800; // 2000-01-01

using test::threeGames;
QByteArray image(char seed, qsizetype size = 2 * 4096) { return test::pagedImage(seed, size); }

void run(const QStringList &command)
{
    const auto done = test::runProgram(command.first(), command.mid(1));
    QVERIFY2(done.exitCode == 0, qPrintable(command.join(u' ') + u": "_qs + QString::fromUtf8(done.err)));
}

void setTimes(const QString &path, time_t when)
{
    const struct timespec times[2] = { { when, 0 }, { when, 0 } };
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// A card burned with the three games, and what the tests change on it or its sources.
struct RecordedCard
{
    test::BurnFixture fx;
    GameTable table = threeGames(fx);
    test::LyingCard card { fx.root() };

    QString record() const { return card.root() + CardRecord::fileName(); }
    QString river() const { return fx.sources() + u"river.a26"_qs; }
    QString riverOnCard() const { return card.root() + u"GAMES/RIVER.BIN"_qs; }
    // Other bytes of the same size.
    static QByteArray otherRiver() { return image('R'); }
};

using Change = void (*)(RecordedCard &);

} // namespace

// The card's record: an update keeps a file unread while its line holds, falls back to
// reading it back whenever the line does not, and the card always ends as a full burn leaves it.
class TestCardRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per way a line stops holding; "GAMES/RIVER.BIN" is the file each row is about.
    void keepRule_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("readBack"); // RIVER.BIN is read from the card
        QTest::addColumn<bool>("copied"); // RIVER.BIN is written anew
        QTest::addColumn<QString>("note"); // a part of the note, or empty for none
        QTest::addColumn<bool>("othersRead"); // the record vouched for no file: all are read

        QTest::newRow("unchanged card")
            << Change([](RecordedCard &) {}) << false << false << QString() << false;
        QTest::newRow("source rewritten, same size and times (touch -r)") << Change([](RecordedCard &c) {
            run({ u"cp"_qs, u"-p"_qs, c.river(), c.fx.root() + u"times"_qs });
            test::writeFile(c.river(), RecordedCard::otherRiver());
            run({ u"touch"_qs, u"-r"_qs, c.fx.root() + u"times"_qs, c.river() });
        }) << true << true << QString() << false;
        QTest::newRow("source replaced by a cp -p copy, other bytes") << Change([](RecordedCard &c) {
            const QString copy = c.fx.root() + u"new.a26"_qs;
            test::writeFile(copy, RecordedCard::otherRiver());
            run({ u"touch"_qs, u"-r"_qs, c.river(), copy });
            run({ u"cp"_qs, u"-p"_qs, copy, c.river() + u".tmp"_qs });
            run({ u"mv"_qs, c.river() + u".tmp"_qs, c.river() });
        }) << true << true << QString() << false;
        QTest::newRow("source replaced by a cp -p copy, same bytes") << Change([](RecordedCard &c) {
            run({ u"cp"_qs, u"-p"_qs, c.river(), c.river() + u".tmp"_qs });
            run({ u"mv"_qs, c.river() + u".tmp"_qs, c.river() });
        }) << true << false << QString() << false;
        // Later than the 2 seconds that the rule allows for FAT's times.
        QTest::newRow("card file rewritten behind its back, same size") << Change([](RecordedCard &c) {
            QTest::qSleep(2100);
            test::writeFile(c.riverOnCard(), RecordedCard::otherRiver());
        }) << true << true << QString() << false;
        // The size is what tells a cut copy whose time was put back from the whole one.
        QTest::newRow("card file truncated, its time put back") << Change([](RecordedCard &c) {
            run({ u"cp"_qs, u"-p"_qs, c.riverOnCard(), c.fx.root() + u"times"_qs });
            test::writeFile(c.riverOnCard(), test::readFile(c.riverOnCard()).left(4096));
            run({ u"touch"_qs, u"-r"_qs, c.fx.root() + u"times"_qs, c.riverOnCard() });
        }) << true << true << QString() << false;
        QTest::newRow("record missing") << Change([](RecordedCard &c) { QVERIFY(QFile::remove(c.record())); })
                                        << true << false << QString() << true;
        QTest::newRow("record truncated") << Change([](RecordedCard &c) {
            const QByteArray whole = test::readFile(c.record());
            test::writeFile(c.record(), whole.left(whole.size() - 20));
        }) << true << false << u"was not used: it is damaged."_qs
                                          << true;
        QTest::newRow("record cut at a line's end") << Change([](RecordedCard &c) {
            const QByteArray whole = test::readFile(c.record());
            test::writeFile(c.record(), whole.left(whole.lastIndexOf('\n', whole.size() - 2) + 1));
        }) << true << false << u"was not used: it is damaged."_qs
                                                    << true;
        QTest::newRow("record garbage")
            << Change([](RecordedCard &c) { test::writeFile(c.record(), QByteArray(3000, '\x9c')); }) << true
            << false << u"was not used: it is damaged."_qs << true;
        QTest::newRow("record of a newer version") << Change([](RecordedCard &c) {
            test::writeFile(
                c.record(), test::readFile(c.record()).replace("vexmire-record 1", "vexmire-record 2"));
        }) << true << false << u"was not used: it was written by a newer version of the program."_qs
                                                   << true;
        QTest::newRow("record over 64 MiB") << Change([](RecordedCard &c) {
            QFile record(c.record());
            QVERIFY(record.open(QIODevice::ReadWrite));
            QVERIFY(record.resize(CardRecord::SizeLimit + 1));
        }) << true << false << u"It is larger than 64 MiB."_qs
                                            << true;
        // Another card burned from the same definition at another time: its lines name the
        // same files and sources, with that card's times.
        QTest::newRow("record of another card") << Change([](RecordedCard &c) {
            const QString other = c.fx.root() + u"other/"_qs;
            QVERIFY(QDir().mkpath(other));
            QVERIFY(burnDefinition(c.table, other, c.fx.program()).complete());
            for (const QString &folder : { u"BANKING"_qs, u"STARTUP"_qs, u"GAMES"_qs, u"MANUALS"_qs })
                for (const QString &name : test::filesIn(other + folder))
                    setTimes(other + folder + u'/' + name, LongAgo);
            QVERIFY(updateCard(c.table, other, c.fx.program()).complete());
            QVERIFY(test::readFile(other + CardRecord::fileName()).contains("\t946684800000000000\t"));
            QVERIFY(QFile::remove(c.record()));
            QVERIFY(QFile::copy(other + CardRecord::fileName(), c.record()));
        }) << true << false << QString() << true;
        QTest::newRow("line for a file that is gone")
            << Change([](RecordedCard &c) { QVERIFY(QFile::remove(c.riverOnCard())); }) << true << true
            << QString() << false;
    }
    void keepRule()
    {
        QFETCH(Change, change);
        QFETCH(bool, readBack);
        QFETCH(bool, copied);
        QFETCH(QString, note);
        QFETCH(bool, othersRead);
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        RecordedCard c;
        QVERIFY2(c.card.isMounted(), qPrintable(c.card.problem()));
        QVERIFY(burnDefinition(c.table, c.card.root(), c.fx.program()).complete());
        QVERIFY(QFile::exists(c.record()));
        change(c);
        if (QTest::currentTestFailed())
            return;

        c.card.resetCounts();
        const BurnResult result = updateCard(c.table, c.card.root(), c.fx.program());
        QVERIFY2(result.complete(), qPrintable(result.message));
        const auto counts = c.card.counts();
        const auto river = counts.value(u"GAMES/RIVER.BIN"_qs);
        QCOMPARE(river.reads > 0, readBack);
        QCOMPARE(river.creates > 0, copied);
        if (note.isEmpty())
            QCOMPARE(result.note, QString());
        else
            QVERIFY2(result.note.contains(note), qPrintable(result.note));
        // The other files of the four folders: read only where the record could not vouch
        // for them; the menu file always.
        for (const QString &file : { u"GAMES/PIT.BIN"_qs, u"GAMES/KABOOM.BIN"_qs, u"BANKING/F8.bnk"_qs })
            QVERIFY2((counts.value(file).reads > 0) == othersRead, qPrintable(file));
        QVERIFY(counts.value(u"MENU.VXM"_qs).reads > 0);

        // The card ends as a full burn leaves it, and its new record holds.
        QVERIFY(QDir().mkpath(c.fx.root() + u"full"_qs));
        QVERIFY(burnDefinition(c.table, c.fx.root() + u"full/"_qs, c.fx.program()).complete());
        QCOMPARE(test::snapshot(c.card.root()), test::snapshot(c.fx.root() + u"full/"_qs));
        const auto check = checkCard(c.table, c.card.root(), c.fx.program());
        QVERIFY2(check && check->matches(), qPrintable(check ? check->lines().join(u'\n') : check.message()));
        c.card.resetCounts();
        QVERIFY(updateCard(c.table, c.card.root(), c.fx.program()).complete());
        QCOMPARE(c.card.countsOf(u"GAMES/RIVER.BIN"_qs).reads, 0);
        QCOMPARE(c.card.countsOf(CardRecord::fileName()).creates, 0);
    }

    // A record that lies (a card file changed, its time put back): the check never trusts
    // it, and neither does update --compare-all, which mends the card.
    void recordThatLies()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        RecordedCard c;
        QVERIFY2(c.card.isMounted(), qPrintable(c.card.problem()));
        QVERIFY(burnDefinition(c.table, c.card.root(), c.fx.program()).complete());
        run({ u"cp"_qs, u"-p"_qs, c.riverOnCard(), c.fx.root() + u"times"_qs });
        test::writeFile(c.riverOnCard(), RecordedCard::otherRiver());
        run({ u"touch"_qs, u"-r"_qs, c.fx.root() + u"times"_qs, c.riverOnCard() });

        const auto check = checkCard(c.table, c.card.root(), c.fx.program());
        QVERIFY2(check, qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList { u"differs\t"_qs + c.riverOnCard() });

        const QString definition = c.fx.root() + u"three.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, c.table).ok());
        const QString cli = test::cliProgram();
        const QStringList common { u"--program-folder"_qs, c.fx.program() };
        const auto checked
            = test::runProgram(cli, common + QStringList { u"check"_qs, definition, c.card.root() });
        QCOMPARE(checked.exitCode, 3);
        // Its dry run neither: it lists the copy that the update then makes.
        const auto planned = test::runProgram(cli,
            common + QStringList { u"update"_qs, definition, c.card.root(), u"--compare-all"_qs, u"--dry-run"_qs });
        QCOMPARE(planned.exitCode, 0);
        const QStringList steps = QString::fromUtf8(planned.out).split(u'\n');
        QVERIFY2(steps.contains(u"copy\t"_qs + c.river() + u'\t' + c.riverOnCard()), planned.out.constData());
        QVERIFY2(!steps.contains(u"keep\t"_qs + c.riverOnCard()), planned.out.constData());
        c.card.resetCounts();
        const auto mended = test::runProgram(
            cli, common + QStringList { u"update"_qs, definition, c.card.root(), u"--compare-all"_qs });
        QCOMPARE(QString::fromUtf8(mended.err), QString());
        QCOMPARE(mended.out, QByteArray("Update complete: 1 copied, 8 kept, 0 deleted.\n"));
        QVERIFY(c.card.countsOf(u"GAMES/PIT.BIN"_qs).reads > 0);
        QCOMPARE(test::readFile(c.riverOnCard()), image('r'));
        const auto again
            = test::runProgram(cli, common + QStringList { u"check"_qs, definition, c.card.root() });
        QCOMPARE(QString::fromUtf8(again.out), u"The card matches the definition.\n"_qs);
        QCOMPARE(again.exitCode, 0);
    }

    // A line only for a file proven right with a source that did not change meanwhile: a
    // source touched while the card is read back gets none; a burn that does not read back
    // leaves no record, nor one whose read-back was cancelled.
    void recordOnlyOfWhatWasProven()
    {
        test::BurnFixture fx;
        const GameTable table = threeGames(fx);
        const QString record = fx.card() + CardRecord::fileName();
        bool touched = false;
        const BurnResult burned
            = burnDefinition(table, fx.card(), fx.program(), [&](const ProgressStep &step) {
                  if (!touched && step.what.startsWith(u"Checking"_qs)) {
                      setTimes(fx.sources() + u"river.a26"_qs, LongAgo);
                      touched = true;
                  }
                  return true;
              });
        QVERIFY2(burned.complete(), qPrintable(burned.message));
        QVERIFY(touched);
        const auto written = CardRecord::fromBytes(test::readFile(record));
        QVERIFY2(written, qPrintable(written.message()));
        QCOMPARE(written->size(), 8);
        QVERIFY(!written->lineFor(u"GAMES/RIVER.BIN"_qs));
        QVERIFY(written->lineFor(u"GAMES/PIT.BIN"_qs));
        QCOMPARE(
            written->lineFor(u"GAMES/PIT.BIN"_qs)->source, sourceIdentityOf(fx.sources() + u"pit.a26"_qs));

        BurnOptions unverified;
        unverified.verify = false;
        QVERIFY(burnDefinition(table, fx.card(), fx.program(), {}, unverified).complete());
        QVERIFY(!QFile::exists(record));
        QVERIFY(burnDefinition(table, fx.card(), fx.program()).complete());
        QVERIFY(QFile::exists(record));
        const BurnResult cancelled = burnDefinition(table, fx.card(), fx.program(),
            [](const ProgressStep &step) { return !step.what.startsWith(u"Checking"_qs); });
        QCOMPARE(cancelled.outcome, BurnResult::Outcome::Unchecked);
        QVERIFY(!QFile::exists(record));
    }

    // The record keeps any path: TAB, line ends and bytes that are not valid UTF-8 come back
    // as they went.
    void recordKeepsOddPaths()
    {
        CardRecord record;
        const QString odd = QFile::decodeName("GAMES/A\tB\nC \xff%.BIN");
        record.add({ odd, { 12, 34 }, { u"/src/x\ty\r\n%20.bin"_qs, 12, 5, 6, 7 } });
        record.add({ u"GAMES/PLAIN.BIN"_qs, { 1, 2 }, { u"/src/plain.bin"_qs, 1, 3, 4, 5 } });
        const auto back = CardRecord::fromBytes(record.bytes());
        QVERIFY2(back, qPrintable(back.message()));
        QCOMPARE(back->size(), 2);
        QVERIFY(back->lineFor(odd));
        QCOMPARE(back->lineFor(odd)->source.path, u"/src/x\ty\r\n%20.bin"_qs);
        QCOMPARE(back->lineFor(odd)->source.inode, 7u);
        QCOMPARE(back->lineFor(u"GAMES/PLAIN.BIN"_qs)->card, (CardFileStamp { 1, 2 }));
        // One byte changed anywhere is a damaged record.
        QByteArray bytes = record.bytes();
        bytes[bytes.indexOf("\t12\t") + 2] = '3';
        QCOMPARE(CardRecord::fromBytes(bytes).message(), u"it is damaged"_qs);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardRecord)
#include "tst_card_record.moc"
