// SPDX-License-Identifier: GPL-3.0-or-later
#include "tst_burn_fixture.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/burn/operations/CardVerify.h"

#include "core/common/Paths.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace vexmire;
using test::BurnFixture;

namespace {

// What is done to the card between the flush and the read-back, as a card that loses or
// changes bytes would do it. Paths are relative to the card.
struct Tampering
{
    // The last byte is overwritten in place, so the length stays the same and only the content
    // tells the difference.
    QStringList changeLastByte;
    // Each of these files loses one byte at its end; what remains is still as written.
    QStringList cut;
    QStringList remove;
};

// Pitfall brings an image and a manual, River an image only. Together with the menu file and the
// modules that makes the nine files the tests count on. Paths are joined to card() directly, so it
// has to end with a separator.
struct TwoGames : BurnFixture
{
    GameTable table;
    TwoGames()
    {
        table.Games.append(test::entry(u"Pitfall"_qs, source(u"pit.a26"_qs, QByteArray(3000, 'p')),
            source(u"pit.txt"_qs, "how to play"), u"PIT"_qs, u"F8"_qs));
        table.Games.append(
            test::entry(u"River"_qs, source(u"river.a26"_qs, QByteArray(3000, 'r')), QString(), u"RIVER"_qs));
    }

    void tamper(const Tampering &tampering) const
    {
        // The seek goes to size - 1, so a file named here must not be empty. In a 3000-byte image
        // of 'r' it lands on offset 2999, and that byte becomes 0x01.
        for (const QString &name : tampering.changeLastByte) {
            QFile file(card() + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() - 1));
            QCOMPARE(file.write("\x01", 1), qint64(1));
        }
        for (const QString &name : tampering.cut)
            QVERIFY(QFile::resize(card() + name, QFileInfo(card() + name).size() - 1));
        for (const QString &name : tampering.remove)
            QVERIFY(QFile::remove(card() + name));
    }

    // Tampers with the card at the read-back's first step, and records the read-back's steps.
    ProgressCallback tamperingAtCheck(
        const Tampering &tampering, QStringList &checked, int cancelAt = -1) const
    {
        // The tampering is captured by value, so callers may pass a temporary; the fixture and the
        // list are held by reference and must outlive the callback. Steps before the read-back are
        // let through untouched, as tampering then could be overwritten by the burn itself.
        return [this, tampering, &checked, cancelAt](const ProgressStep &step) {
            if (!step.what.startsWith(u"Checking"_qs))
                return true;
            // An empty list marks the first checking step. The name is appended only afterwards,
            // so the tampering happens once.
            if (checked.isEmpty())
                tamper(tampering);
            checked.append(step.what);
            // Returning false cancels. With cancelAt 3 the third step is recorded and then
            // refused; the default -1 equals no size, so nothing is cancelled.
            return int(checked.size()) != cancelAt;
        };
    }
};

} // namespace

// Lets QTest carry the struct in a data column. It stands at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(Tampering)

class TestCardVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readBackNamesWhatDiffers_data()
    {
        QTest::addColumn<Tampering>("tampering");
        QTest::addColumn<QString>("message"); // %C is the card
        QTest::newRow("all as written") << Tampering() << u"Burn complete."_qs;
        QTest::newRow("one byte of an image") << Tampering { { u"GAMES/RIVER.BIN"_qs }, {},
            {} } << u"The card does not hold what was written: \"%CGAMES/RIVER.BIN\" differs."_qs;
        QTest::newRow("the menu file") << Tampering { { u"MENU.VXM"_qs }, {},
            {} } << u"The card does not hold what was written: \"%CMENU.VXM\" differs."_qs;
        // The module is named although the image is listed first: modules come before images in
        // the burn's order. Two files differ, one is named, so the rest is "1 more file" in the
        // singular.
        QTest::newRow("an image cut short, a module gone") << Tampering {
            {}, { u"GAMES/PIT.BIN"_qs }, { u"BANKING/NOEXT"_qs }
        } << u"The card does not hold what was written: \"%CBANKING/NOEXT\" differs. 1 more file differs."_qs;
        // Three differ and one is named, which leaves 2 and the plural. The named one is again the
        // earliest in the burn's order, not the first in the lists.
        QTest::newRow("three files") << Tampering {
            { u"MANUALS/PIT.TXT"_qs, u"STARTUP/st.str"_qs }, { u"GAMES/RIVER.BIN"_qs }, {}
        } << u"The card does not hold what was written: \"%CSTARTUP/st.str\" differs. 2 more files differ."_qs;
    }
    void readBackNamesWhatDiffers()
    {
        QFETCH(Tampering, tampering);
        QFETCH(QString, message);
        TwoGames fx;
        QStringList checked;
        const BurnResult result
            = burnDefinition(fx.table, fx.card(), fx.program(), fx.tamperingAtCheck(tampering, checked));
        // replace() changes the local message itself. The comparison below still works, because
        // the success text holds no %C.
        QCOMPARE(result.message, message.replace(u"%C"_qs, fx.card()));
        QCOMPARE(result.complete(), message == u"Burn complete."_qs);
        if (!result.complete())
            QCOMPARE(result.outcome, BurnResult::Outcome::Failed);
        // The menu file, 5 modules, 2 images and a manual, each read back once.
        QCOMPARE(checked.size(), 9);
        // The step shows the bare file name, while the result's message gives the full path.
        QCOMPARE(checked.first(), u"Checking \"MENU.VXM\""_qs);
    }

    // The update reads back what it wrote (the menu file only when rewritten); what it kept
    // it had read back and compared just before, or its record vouched for.
    void updateIsReadBackToo_data()
    {
        QTest::addColumn<bool>("menuChanges");
        QTest::newRow("menu file kept") << false;
        QTest::newRow("menu file rewritten") << true;
    }
    void updateIsReadBackToo()
    {
        QFETCH(bool, menuChanges);
        TwoGames fx;
        QVERIFY(burnDefinition(fx.table, fx.card(), fx.program()).complete());
        // The new content has the old length, 3000 bytes, so the size alone does not show that the
        // image is out of date.
        test::writeFile(fx.sources() + u"river.a26"_qs, QByteArray(3000, 'R'));
        if (menuChanges)
            fx.table.Games[0].MenuEntry.store(u"Another name"_qs);
        QStringList checked;
        // When the menu file is rewritten, the first checking step is the menu's, yet RIVER.BIN is
        // already changed by then and is found when its own turn comes.
        const BurnResult result = updateCard(fx.table, fx.card(), fx.program(),
            fx.tamperingAtCheck(Tampering { { u"GAMES/RIVER.BIN"_qs }, {}, {} }, checked));
        QCOMPARE(result.message,
            u"The card does not hold what was written: \"%1GAMES/RIVER.BIN\" differs."_qs.arg(fx.card()));
        QStringList expected { u"Checking \"RIVER.BIN\""_qs };
        // The menu file is read back ahead of the images, so its step goes in front.
        if (menuChanges)
            expected.prepend(u"Checking \"MENU.VXM\""_qs);
        QCOMPARE(checked, expected);
    }

    void cancelledCheckSaysUnchecked_data()
    {
        // The enum travels as an int, which needs no metatype, and is cast back in the test.
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("message");
        QTest::newRow("burn")
            << int(CardWork::Burn)
            << u"The burn is complete, but its check was cancelled: the card was not read back to prove it."_qs;
        QTest::newRow("update")
            << int(CardWork::Update)
            << u"The update is complete, but its check was cancelled: the card was not read back to prove it."_qs;
    }
    void cancelledCheckSaysUnchecked()
    {
        QFETCH(int, work);
        QFETCH(QString, message);
        TwoGames fx;
        QStringList checked;
        // A file that differs, but the check stops before it reaches it.
        const ProgressCallback progress
            = fx.tamperingAtCheck(Tampering { { u"MANUALS/PIT.TXT"_qs }, {}, {} }, checked, 3);
        // The update starts from a card that was not burned before, so it too has enough files to
        // check to reach the third step.
        const BurnResult result = CardWork(work) == CardWork::Burn
            ? burnDefinition(fx.table, fx.card(), fx.program(), progress)
            : updateCard(fx.table, fx.card(), fx.program(), progress);
        // A cancelled check is an outcome of its own, neither complete nor failed: the files are
        // written, but nothing is claimed about them.
        QCOMPARE(result.outcome, BurnResult::Outcome::Unchecked);
        QCOMPARE(result.message, message);
        QCOMPARE(checked.size(), 3);
        // Cancelling the check leaves the written files in place.
        QCOMPARE(test::readFile(fx.card() + u"GAMES/RIVER.BIN"_qs), QByteArray(3000, 'r'));
    }

    // Many files read back at once: what is named is the first in the burn's order, not the
    // first found. The first file is large, so that the later ones are read before it ends.
    void manyFilesNamedInStepOrder_data()
    {
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<int>("sourceGone"); // -1: none
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message"); // %C: the card, %S: the sources
        QTest::newRow("all alike") << QList<int>() << -1 << int(VerifyResult::Outcome::Matches) << QString();
        QTest::newRow("the large first file and a late one")
            << QList<int>({ 0, 27 }) << -1 << int(VerifyResult::Outcome::Differs)
            << u"The card does not hold what was written: \"%C0.BIN\" differs. 1 more file differs."_qs;
        // The list is out of order on purpose. It is used only through contains(), and the files
        // are placed by rising number, so 12 is the one to be named and 2 remain.
        QTest::newRow("three late ones")
            << QList<int>({ 29, 12, 20 }) << -1 << int(VerifyResult::Outcome::Differs)
            << u"The card does not hold what was written: \"%C12.BIN\" differs. 2 more files differ."_qs;
        // A source that cannot be read outranks differences, even those of earlier files: the
        // outcome is Failed and the message speaks of file 16 alone.
        QTest::newRow("a source gone after files that differ")
            << QList<int>({ 0, 3 }) << 16 << int(VerifyResult::Outcome::Failed)
            << u"Could not read \"%S16.bin\": No such file or directory."_qs;
    }
    void manyFilesNamedInStepOrder()
    {
        QFETCH(QList<int>, changed);
        QFETCH(int, sourceGone);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString card = dir.path() + u"/card/"_qs;
        const QString sources = dir.path() + u"/src/"_qs;
        QList<PlacedFile> placed;
        for (int k = 0; k < 30; ++k) {
            // File 0 has 16 MiB, the others 500 + k bytes; file 27, for instance, is 527 times
            // 'b'. The fill is a lowercase letter, so a final '!' is sure to differ.
            QByteArray bytes(k == 0 ? 16 << 20 : 500 + k, char('a' + k % 26));
            // The source is written before the byte is changed, so that only the card's copy
            // differs.
            test::writeFile(sources + QString::number(k) + u".bin"_qs, bytes);
            if (changed.contains(k))
                bytes[bytes.size() - 1] = '!';
            test::writeFile(card + QString::number(k) + u".BIN"_qs, bytes);
            placed.append({ card + QString::number(k) + u".BIN"_qs, sources + QString::number(k) + u".bin"_qs,
                QByteArray() });
        }
        if (sourceGone >= 0)
            QVERIFY(QFile::remove(sources + QString::number(sourceGone) + u".bin"_qs));
        const VerifyResult result = verifyPlacedFiles(placed);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.message, message.replace(u"%C"_qs, card).replace(u"%S"_qs, sources));
    }

    // Eight files read at once and more waiting for a place: the step names one that is being
    // read, never one still waiting, and counts the files finished.
    void stepNamesAFileBeingRead()
    {
        constexpr int Files = 12;
        std::mutex mutex;
        std::condition_variable changed;
        QSet<QString> started;
        int finished = 0;
        bool release = false;
        const ReadBackPool::Comparison compare
            = [&](CardReadBack &, const QString &cardFile, const QString &, const QByteArray &) {
                  std::unique_lock lock(mutex);
                  started.insert(lastPathComponent(cardFile));
                  changed.notify_all();
                  changed.wait(lock, [&] { return release; });
                  ++finished;
                  return Expected<bool>(true);
              };
        QList<PlacedFile> placed;
        for (int k = 0; k < Files; ++k)
            placed.append({ u"/card/GAMES/G%1.BIN"_qs.arg(k), QString(), "x", 1 });
        QStringList wrong;
        int whileAllBusy = 0;
        int calls = 0;
        const ProgressCallback progress = [&](const ProgressStep &step) {
            const QString named = step.what.section(u'"', 1, 1);
            std::unique_lock lock(mutex);
            // Before each of the first files is handed to the pool, one step is asked: the
            // files handed so far are let start first, so that the ninth step finds every
            // place taken.
            ++calls;
            changed.wait_for(lock, std::chrono::seconds(5),
                [&] { return started.size() >= qMin(calls - 1, ReadBackPool::DefaultInFlight); });
            // While every place is taken, the next file waits: it must not be named.
            const bool allBusy = started.size() - finished == ReadBackPool::DefaultInFlight;
            if (allBusy && !started.contains(named))
                wrong.append(step.what);
            if (step.done > finished)
                wrong.append(u"%1 finished of %2"_qs.arg(step.done).arg(finished));
            // Once all eight places are taken and the next file waits, a few steps are looked at.
            if (started.size() == ReadBackPool::DefaultInFlight && ++whileAllBusy >= 3) {
                release = true;
                changed.notify_all();
            }
            return true;
        };
        const VerifyResult result = verifyPlacedFiles(placed, progress, compare);
        QCOMPARE(int(result.outcome), int(VerifyResult::Outcome::Matches));
        QVERIFY(whileAllBusy >= 3);
        QCOMPARE(finished, Files);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_qs)));
    }

    // Without the check there is no checking step, so the callback does not tamper either and the
    // empty list proves that nothing was read back.
    void noVerifyReadsNothingBack()
    {
        TwoGames fx;
        QStringList checked;
        BurnOptions options;
        options.verify = false;
        const BurnResult result = burnDefinition(fx.table, fx.card(), fx.program(),
            fx.tamperingAtCheck(Tampering { { u"GAMES/PIT.BIN"_qs }, {}, {} }, checked), options);
        QCOMPARE(result.message, u"Burn complete."_qs);
        QCOMPARE(checked, QStringList());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardVerify)
#include "tst_card_verify.moc"
