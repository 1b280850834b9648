// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardReadBack.h"
#include "core/burn/card/ReadBackPool.h"
#include "core/common/Progress.h"
#include "core/common/ProgressMeter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace vexmire;

// The words of the progress, its pace, and the copy and read-back that stop when told.
class TestProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytesText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << u"0 B"_qs;
        QTest::newRow("under a kilobyte") << qint64(999) << u"999 B"_qs;
        QTest::newRow("a kilobyte") << qint64(1000) << u"1.0 kB"_qs;
        QTest::newRow("rounds up into the next unit") << qint64(999'960) << u"1.0 MB"_qs;
        QTest::newRow("megabytes") << qint64(45'200'000) << u"45.2 MB"_qs;
        QTest::newRow("300 MB") << qint64(300'000'000) << u"300.0 MB"_qs;
        QTest::newRow("gigabytes") << qint64(2'147'483'648) << u"2.1 GB"_qs;
    }
    void bytesText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ProgressMeter::bytesText(bytes), text);
    }

    // The bytes from the first; the rate and the time left once a phase has run two seconds,
    // measured from that phase's start; a phase whose bytes go back starts anew.
    void linesSayBytesThenRate()
    {
        ProgressMeter meter;
        // The step worked on, counted from 1: two done before it, then all nine done.
        QCOMPARE(meter.lines({ u"Writing \"MENU.VXM\""_qs, 0, 9 }, 0),
            QStringList { u"Writing \"MENU.VXM\" (1 of 9)"_qs });
        QCOMPARE(meter.lines({ u"Preparing \"GAMES\""_qs, 2, 9 }, 0),
            QStringList { u"Preparing \"GAMES\" (3 of 9)"_qs });
        QCOMPARE(meter.lines({ u"Flushing the files to the drive"_qs, 9, 9 }, 0),
            QStringList { u"Flushing the files to the drive (9 of 9)"_qs });
        QCOMPARE(meter.lines({ u"Scanning"_qs, 0, 0 }, 0), QStringList { u"Scanning"_qs });
        const qint64 total = 300'000'000;
        QCOMPARE(meter.lines({ u"Copying \"BIG.BIN\""_qs, 3, 9, 0, total }, 1000),
            QStringList({ u"Copying \"BIG.BIN\" (4 of 9)"_qs, u"0 B of 300.0 MB"_qs }));
        QCOMPARE(meter.lines({ u"Copying \"BIG.BIN\""_qs, 3, 9, 20'000'000, total }, 2999),
            QStringList({ u"Copying \"BIG.BIN\" (4 of 9)"_qs, u"20.0 MB of 300.0 MB"_qs }));
        // 40 MB in 2 s since the phase began at 1000 ms: 20 MB/s, 260 MB left.
        QCOMPARE(meter.lines({ u"Copying \"BIG.BIN\""_qs, 3, 9, 40'000'000, total }, 3000).last(),
            u"40.0 MB of 300.0 MB, 20.0 MB/s, about 13 s left"_qs);
        QCOMPARE(meter.lines({ u"Copying \"BIG.BIN\""_qs, 3, 9, 45'000'000, total }, 1000 + 450'000).last(),
            u"45.0 MB of 300.0 MB, 100.0 kB/s, about 43 min left"_qs);
        // The read-back: its bytes start again from nothing, and so does its rate.
        QCOMPARE(meter.lines({ u"Checking \"BIG.BIN\""_qs, 0, 9, 0, total }, 500'000).last(),
            u"0 B of 300.0 MB"_qs);
        QCOMPARE(meter.lines({ u"Checking \"BIG.BIN\""_qs, 0, 9, 100'000'000, total }, 501'000).last(),
            u"100.0 MB of 300.0 MB"_qs);
        QCOMPARE(meter.lines({ u"Checking \"BIG.BIN\""_qs, 0, 9, 150'000'000, total }, 502'000).last(),
            u"150.0 MB of 300.0 MB, 75.0 MB/s, about 2 s left"_qs);
        // Seen only now and then: steps that go back start a phase too, although its bytes
        // have passed the last ones seen.
        QCOMPARE(meter.lines({ u"Checking \"BIG.BIN\""_qs, 8, 9, 200'000'000, total }, 503'000).last(),
            u"200.0 MB of 300.0 MB, 66.7 MB/s, about 2 s left"_qs);
        QCOMPARE(meter.lines({ u"Checking \"A.BIN\""_qs, 2, 9, 250'000'000, total }, 503'100).last(),
            u"250.0 MB of 300.0 MB"_qs);
        QCOMPARE(meter.lines({ u"Checking \"A.BIN\""_qs, 3, 9, 290'000'000, total }, 505'100).last(),
            u"290.0 MB of 300.0 MB, 20.0 MB/s, about 1 s left"_qs);
    }

    // A step is reported at once; the bytes in between at most every IntervalMs; once the
    // callback said stop, nothing more is asked and everything answers false.
    void paceAsksStepsAtOnceAndBytesWhenDue()
    {
        test::ProgressProbe probe;
        const ProgressCallback callback = probe.callback();
        ProgressPace pace(callback, 3, 1000);
        QVERIFY(pace.step(u"Copying \"A\""_qs, 0));
        for (int k = 0; k < 100; ++k)
            QVERIFY(pace.moved(1));
        QCOMPARE(probe.steps.size(), 1);
        QThread::msleep(ProgressPace::IntervalMs + 20);
        QVERIFY(pace.moved(1));
        QCOMPARE(probe.steps.size(), 2);
        QCOMPARE(probe.steps.last().bytesDone, 101);
        QCOMPARE(probe.steps.last().bytesTotal, 1000);
        QCOMPARE(probe.steps.last().total, 3);
        QVERIFY(pace.step(u"Copying \"B\""_qs, 1));
        QCOMPARE(probe.steps.size(), 3);

        probe.stopAt = 4;
        QVERIFY(!pace.step(u"Copying \"C\""_qs, 2));
        QVERIFY(pace.cancelled());
        QVERIFY(!pace.moved(1));
        QVERIFY(!pace.at(u"Copying \"C\""_qs, 2, 500, true));
        QCOMPARE(probe.steps.size(), 4);

        // Without a callback there is nothing to pace: the copy loop may move all at once.
        ProgressPace unwatched(ProgressCallback(), 1, 1);
        QVERIFY(!unwatched.hook());
    }

    // A copy told to stop ends within the file and leaves no part of it; the chunks it tells
    // of add up to the file when it goes on.
    void copyStopsWithinTheFileWhenTold_data()
    {
        QTest::addColumn<qint64>("stopAfter"); // bytes; -1: never
        QTest::addColumn<bool>("inArchive"); // the source a member of a ZIP, unpacked on the way
        for (const bool inArchive : { false, true }) {
            const char *kind = inArchive ? "archive member" : "file";
            QTest::addRow("%s, goes on", kind) << qint64(-1) << inArchive;
            QTest::addRow("%s, stops after the first chunk", kind) << qint64(1) << inArchive;
            QTest::addRow("%s, stops half-way", kind) << qint64(2 << 20) << inArchive;
        }
    }
    void copyStopsWithinTheFileWhenTold()
    {
        QFETCH(qint64, stopAfter);
        QFETCH(bool, inArchive);
        QTemporaryDir dir;
        const QString folder = test::folder(dir.path());
        const QByteArray bytes(5 << 20, 'x');
        QString source = folder + u"source.bin"_qs;
        if (inArchive) {
            VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
            test::makeArchive(
                folder + u"set.zip"_qs, test::ArchiveKind::Zip, { { u"source.bin"_qs, bytes } });
            source = folder + u"set.zip/source.bin"_qs;
        } else {
            test::writeFile(source, bytes);
        }
        const QString target = folder + u"card/BIG.BIN"_qs;
        QVERIFY(QDir().mkpath(folder + u"card"_qs));
        CardCopy card(folder + u"card/"_qs);
        qint64 told = 0;
        int chunks = 0;
        const Expected<bool> copied = card.copy(source, target, [&](qint64 moved) {
            told += moved;
            ++chunks;
            return stopAfter < 0 || told < stopAfter;
        });
        QVERIFY2(copied.ok(), qPrintable(copied.message()));
        if (stopAfter < 0) {
            QVERIFY(*copied);
            QCOMPARE(told, bytes.size());
            QVERIFY(chunks >= 4);
            QCOMPARE(test::readFile(target), bytes);
        } else {
            QVERIFY(!*copied);
            QVERIFY(told < bytes.size());
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    // A read-back told to stop ends within the file, saying so.
    void readBackStopsWithinTheFileWhenTold()
    {
        QTemporaryDir dir;
        const QString folder = test::folder(dir.path());
        const QByteArray bytes(5 << 20, 'r');
        test::writeFile(folder + u"source.bin"_qs, bytes);
        test::writeFile(folder + u"BIG.BIN"_qs, bytes);
        CardReadBack reader;
        qint64 told = 0;
        reader.setBytesRead([&](qint64 read) {
            told += read;
            return true;
        });
        const Expected<bool> whole = reader.holdsFile(folder + u"BIG.BIN"_qs, folder + u"source.bin"_qs);
        QVERIFY(whole.ok() && *whole);
        QCOMPARE(told, bytes.size());

        told = 0;
        reader.setBytesRead([&](qint64 read) {
            told += read;
            return false;
        });
        const Expected<bool> stopped = reader.holdsFile(folder + u"BIG.BIN"_qs, folder + u"source.bin"_qs);
        QCOMPARE(stopped.message(), u"Could not read \"%1BIG.BIN\": The check was cancelled."_qs.arg(folder));
        QVERIFY(told > 0 && told < bytes.size());
        const Expected<bool> fromBytes = reader.holdsBytes(folder + u"BIG.BIN"_qs, bytes);
        QVERIFY(!fromBytes.ok());
    }

    // While the pool waits it reports on the caller's thread, naming the file being read;
    // a report that says stop cancels: nothing more starts, and what runs is not reported
    // as failed.
    void poolReportsWhileItWaitsAndCancels()
    {
        std::atomic<bool> cancelled = false;
        const ReadBackPool *running = nullptr;
        const auto compare
            = [&](CardReadBack &, const QString &, const QString &, const QByteArray &) -> Expected<bool> {
            // Runs until the pool is cancelled, as a read of a slow card would.
            for (int k = 0; k < 1000 && !cancelled; ++k)
                QThread::msleep(5);
            return Status::failure(u"Could not read: stopped."_qs);
        };
        ReadBackPool pool(2, compare);
        running = &pool;
        QList<ReadBackPool::Standing> reports;
        const Qt::HANDLE caller = QThread::currentThreadId();
        bool onCaller = true;
        pool.setReport([&](const ReadBackPool::Standing &now) {
            onCaller = onCaller && QThread::currentThreadId() == caller;
            reports.append(now);
            if (reports.size() < 3)
                return true;
            cancelled = true;
            return false;
        });
        QVERIFY(pool.start(0, u"A.BIN"_qs, u"a"_qs));
        QVERIFY(pool.start(1, u"B.BIN"_qs, u"b"_qs));
        // Waits for a free place, reporting, until the report cancels.
        QVERIFY(!pool.start(2, u"C.BIN"_qs, u"c"_qs));
        const ReadBackPool::Results results = pool.finish();
        QVERIFY(results.cancelled);
        QVERIFY(results.failure.ok());
        QVERIFY(onCaller);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.first().reading, u"A.BIN"_qs);
        QCOMPARE(running->finishedCount(), qsizetype(2));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
