// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include "core/burn/card/ReadBackPool.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace vexmire;

namespace {

// Card files with their sources in one folder; sizes differ widely, so that comparisons
// started in one order end in another.
struct CardAndSources
{
    QTemporaryDir dir;

    QString card(int k) const { return dir.path() + QStringLiteral("/card/%1.BIN").arg(k); }
    QString source(int k) const { return dir.path() + QStringLiteral("/src/%1.bin").arg(k); }

    static QByteArray bytesOf(int k)
    {
        const int size = k % 7 == 0 ? 3 << 20 : 1000 + k;
        return QByteArray(size, char('a' + k % 26));
    }

    // File k on both sides; `changed` ones get another last byte on the card.
    void write(int count, const QSet<int> &changed = {}) const
    {
        for (int k = 0; k < count; ++k) {
            QByteArray bytes = bytesOf(k);
            test::writeFile(source(k), bytes);
            if (changed.contains(k))
                bytes[bytes.size() - 1] = '!';
            test::writeFile(card(k), bytes);
        }
    }
};

} // namespace

class TestCardReadBackPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each result belongs to its own id, however many run at once and whatever order they end in.
    void resultsKeepTheirIds_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("four at once") << 4;
        QTest::newRow("more at once than there are files") << 64;
    }
    void resultsKeepTheirIds()
    {
        QFETCH(int, inFlight);
        CardAndSources files;
        files.write(40, { 0, 13, 21, 39 });
        QVERIFY(QFile::remove(files.card(8)));
        ReadBackPool pool(inFlight);
        for (int k = 0; k < 40; ++k)
            QVERIFY(pool.start(k, files.card(k), files.source(k)));
        // Compared with bytes instead of a source: one right, one wrong.
        QVERIFY(pool.start(40, files.card(5), QString(), CardAndSources::bytesOf(5)));
        QVERIFY(pool.start(41, files.card(6), QString(), CardAndSources::bytesOf(7)));
        const ReadBackPool::Results results = pool.finish();
        QVERIFY2(results.failure.ok(), qPrintable(results.failure.message()));
        QList<int> differing;
        for (int id = 0; id < 42; ++id) {
            if (!results.same(id))
                differing.append(id);
        }
        QCOMPARE(differing, QList<int>({ 0, 8, 13, 21, 39, 41 }));
        QCOMPARE(pool.finishedCount(), qsizetype(42));
        QVERIFY(!results.same(42)); // never started
    }

    // Members of archives, taken against their archives' order and mixed with plain files,
    // one member held by two card files: each archive is read once by one thread, and each
    // result belongs to its own id, however few threads there are to read the card files
    // beside it (a member up to 1 MiB is handed to them, a larger one compared as it is
    // unpacked). A member the archive does not hold fails, named, and the rest is still known.
    void membersOfArchivesKeepTheirIds_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
        QTest::newRow("eight threads") << 8;
    }
    void membersOfArchivesKeepTheirIds()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        QFETCH(int, inFlight);
        CardAndSources files;
        files.write(3, { 1 });
        const QString zip = files.dir.path() + u"/src/set.zip"_qs;
        const QString solid = files.dir.path() + u"/src/set.7z"_qs;
        QList<test::ArchiveFile> zipped, packed;
        for (int k = 0; k < 6; ++k)
            zipped.append({ u"z%1.bin"_qs.arg(k), test::memberBytes(k == 4 ? (2 << 20) + 3 : 5000 + k, k) });
        for (int k = 0; k < 4; ++k)
            packed.append({ u"p%1.bin"_qs.arg(k), test::memberBytes(4096, 20 + k).repeated(16) });
        test::makeArchive(zip, test::ArchiveKind::Zip, zipped);
        test::makeArchive(solid, test::ArchiveKind::SevenZipSolid, packed);

        QList<ReadBackPool::Check> checks;
        QList<int> expectedDiffering;
        const auto add = [&](const QString &source, QByteArray onCard, bool differs) {
            const qsizetype id = checks.size();
            const QString card = files.dir.path() + u"/card/m%1.BIN"_qs.arg(id);
            if (differs) {
                onCard[onCard.size() / 2] = char(~onCard.at(onCard.size() / 2));
                expectedDiffering.append(int(id));
            }
            test::writeFile(card, onCard);
            checks.append({ id, card, source, QByteArray() });
        };
        add(files.source(0), CardAndSources::bytesOf(0), false);
        for (const int k : { 5, 2, 4, 0 })
            add(zip + u"/z%1.bin"_qs.arg(k), zipped.at(k).bytes, k == 2);
        add(files.source(1), CardAndSources::bytesOf(1), true);
        for (const int k : { 3, 1, 2 })
            add(solid + u"/p%1.bin"_qs.arg(k), packed.at(k).bytes, k == 1);
        add(zip + u"/z4.bin"_qs, zipped.at(4).bytes, true); // the large member again
        add(zip + u"/z1.bin"_qs, zipped.at(1).bytes, false);
        add(solid + u"/p3.bin"_qs, packed.at(3).bytes, false); // the solid member again
        add(files.source(2), CardAndSources::bytesOf(2), false);

        ReadBackPool pool(inFlight);
        QList<qsizetype> asked;
        QVERIFY(pool.startAll(checks, [&](const ReadBackPool::Check &check) {
            asked.append(check.id);
            return true;
        }));
        // Asked once for each plain file and each archive, where the list meets it.
        QCOMPARE(asked, QList<qsizetype>({ 0, 1, 5, 6, 12 }));
        ReadBackPool::Results results = pool.finish();
        QVERIFY2(results.failure.ok(), qPrintable(results.failure.message()));
        QList<int> differing;
        for (int id = 0; id < checks.size(); ++id) {
            if (!results.same(id))
                differing.append(id);
        }
        QCOMPARE(differing, expectedDiffering);

        ReadBackPool again(inFlight);
        checks[2].source = zip + u"/gone.bin"_qs;
        QVERIFY(again.startAll(checks.first(4)));
        results = again.finish();
        QCOMPARE(results.failure.message(),
            u"Could not read \"%1/gone.bin\": The archive \"%1\" holds no such file."_qs.arg(zip));
        QVERIFY(results.same(0) && !results.same(2));
    }

    // A source that cannot be read fails the comparison, named with the system's reason;
    // once a failure is known nothing more starts.
    void aFailureIsNamedAndStopsTheRest()
    {
        CardAndSources files;
        files.write(4);
        QVERIFY(QFile::remove(files.source(2)));
        ReadBackPool pool(1);
        QVERIFY(pool.start(0, files.card(0), files.source(0)));
        QVERIFY(pool.start(1, files.card(1), files.source(1)));
        QVERIFY(pool.start(2, files.card(2), files.source(2)));
        // One at a time: this start waits for the failing comparison, then refuses.
        QVERIFY(!pool.start(3, files.card(3), files.source(3)));
        const ReadBackPool::Results results = pool.finish();
        QCOMPARE(results.failure.message(),
            u"Could not read \"%1\": No such file or directory."_qs.arg(files.source(2)));
        QVERIFY(results.same(0));
        QVERIFY(results.same(1));
        QVERIFY(!results.same(3));
        QCOMPARE(pool.finishedCount(), qsizetype(3));
    }

    // Of two failures in flight together, the one of the lower id is reported, whichever
    // ends first. Ids 2 and 6 (the last) fail, each only once both are running; the one that
    // ends last waits until everything else has ended.
    void theLowerFailingIdIsReported_data()
    {
        QTest::addColumn<int>("endsFirst");
        QTest::newRow("the lower id ends first") << 2;
        QTest::newRow("the higher id ends first") << 6;
    }
    void theLowerFailingIdIsReported()
    {
        QFETCH(int, endsFirst);
        const ReadBackPool *running = nullptr;
        QSemaphore entered;
        std::atomic<bool> timedOut = false;
        auto waitFor = [&](const std::function<bool()> &condition) {
            QDeadlineTimer deadline(10000);
            while (!condition() && !deadline.hasExpired())
                QThread::msleep(1);
            if (!condition())
                timedOut = true;
        };
        const auto compare = [&](CardReadBack &, const QString &cardFile, const QString &,
                                 const QByteArray &) -> Expected<bool> {
            const int id = cardFile.toInt();
            if (id != 2 && id != 6)
                return true;
            entered.release();
            waitFor([&] { return entered.available() >= 2; });
            if (id != endsFirst)
                waitFor([&] { return running->finishedCount() == 6; });
            return Status::failure(u"Could not read \"%1\"."_qs.arg(id));
        };
        ReadBackPool pool(8, compare);
        running = &pool;
        for (int id = 0; id < 7; ++id)
            QVERIFY(pool.start(id, QString::number(id), u"source"_qs));
        const ReadBackPool::Results results = pool.finish();
        QVERIFY(!timedOut);
        QCOMPARE(results.failure.message(), u"Could not read \"2\"."_qs);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardReadBackPool)
#include "tst_card_read_back_pool.moc"
