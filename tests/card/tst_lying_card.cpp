// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"
#include "support/LyingCard.h"

#include "core/burn/card/Drives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace vexmire;
using Lie = test::LyingCard::Lie;

namespace {

// The 251-byte cycle does not divide 4096, so blocks of a file differ: byte 4096 is seed + 80
// (4096 % 251), not seed again. A block stored at the wrong place or twice would therefore fail a
// comparison.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

// Takes its argument by value, so the caller's bytes stay as they were. Flipping all bits changes
// each byte, so no position can match the original by chance.
QByteArray inverted(QByteArray bytes)
{
    for (char &b : bytes)
        b = char(~b);
    return bytes;
}

// Writes in chunks of `chunk` bytes, then fsyncs once.
void writeInChunks(const QString &path, const QByteArray &bytes, qsizetype chunk)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed check here returns from this helper only: the calling test is marked as failed but
    // runs on.
    QVERIFY2(fd >= 0, qPrintable(path + u": "_qs + QString::fromLocal8Bit(strerror(errno))));
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        // The last chunk is what remains: 5000 bytes in chunks of 4096 give writes of 4096 and
        // 904.
        const qsizetype size = std::min(chunk, bytes.size() - at);
        // One write() per chunk, with a short write taken as a failure instead of being continued;
        // countsTheCallsPerFile() relies on this for its number of writes.
        QCOMPARE(::write(fd, bytes.constData() + at, size_t(size)), ssize_t(size));
    }
    // Syncing leaves the file's pages clean. uncachedRead() needs that, since POSIX_FADV_DONTNEED
    // does not drop dirty pages.
    QCOMPARE(::fsync(fd), 0);
    QCOMPARE(::close(fd), 0);
}

// A read that keeps whatever the page cache holds.
QByteArray cachedRead(const QString &path)
{
    QFile file(path);
    // The marker text keeps a failed open apart from an empty file, which is a valid result when
    // writes are dropped.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// A read of what the card stores: the file's cached pages dropped first.
QByteArray uncachedRead(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    QByteArray bytes;
    char buffer[65536];
    ssize_t got;
    // read() gives 0 at the end of the file and -1 on an error; both end the loop, and the sign of
    // `got` tells them apart afterwards. Bytes read before an error are discarded.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(fd);
    return got < 0 ? QByteArray("unreadable") : bytes;
}

} // namespace

// The tests' own lying card: what it stores, what a cached and an uncached read see, what it
// counts, and a pulled card.
class TestLyingCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every run gets its own
    // empty folder. Replacing m_work deletes the folder of the run before; the cards are locals of
    // the tests and are gone by then.
    void init()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
    }

    // With both flags false the liar's file must be stored exactly as written.
    void storesWhatItShould_data()
    {
        QTest::addColumn<Lie>("lie");
        QTest::addColumn<bool>("liarStoredInverted");
        QTest::addColumn<bool>("liarStoredEmpty");
        QTest::newRow("plain") << Lie::None << false << false;
        QTest::newRow("corrupt") << Lie::CorruptWrites << true << false;
        QTest::newRow("drop") << Lie::DropWrites << false << true;
    }

    // The liar is named in other letter case than it is written; its neighbour is honest.
    void storesWhatItShould()
    {
        QFETCH(Lie, lie);
        QFETCH(bool, liarStoredInverted);
        QFETCH(bool, liarStoredEmpty);
        test::LyingCard card(work(), lie, u"games/pit.bin"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(QDir().mkpath(card.root() + u"GAMES"_qs));

        // Three whole pages for the liar; the neighbour's 5000 bytes end inside a page, which
        // covers a partial last write too.
        const QByteArray liarBytes = pattern(3 * 4096, 'a');
        const QByteArray honestBytes = pattern(5000, 'z');
        writeInChunks(card.root() + u"GAMES/PIT.BIN"_qs, liarBytes, 4096);
        writeInChunks(card.root() + u"GAMES/RIVER.BIN"_qs, honestBytes, 4096);

        // Read from the backing folder, not through the mount, so the page cache of the mounted
        // file plays no part.
        const QByteArray stored = test::readFile(card.backing() + u"GAMES/PIT.BIN"_qs);
        if (liarStoredInverted)
            QCOMPARE(stored, inverted(liarBytes));
        else if (liarStoredEmpty)
            QCOMPARE(stored, QByteArray());
        else
            QCOMPARE(stored, liarBytes);
        QCOMPARE(test::readFile(card.backing() + u"GAMES/RIVER.BIN"_qs), honestBytes);

        // The page cache still holds what was written; past it the card shows what it stores.
        if (lie == Lie::CorruptWrites)
            QCOMPARE(cachedRead(card.root() + u"GAMES/PIT.BIN"_qs), liarBytes);
        // Must come after the cached read, because it drops the pages that one depends on.
        // Comparing with `stored` fits each row: the pattern, its inverse or nothing.
        QCOMPARE(uncachedRead(card.root() + u"GAMES/PIT.BIN"_qs), stored);
        QCOMPARE(uncachedRead(card.root() + u"GAMES/RIVER.BIN"_qs), honestBytes);
    }

    // The failing liar stores its bytes but fails its close() or its fsync() with EIO; its
    // neighbour does neither.
    void failsTheCloseOrTheFsyncOfOneFile_data()
    {
        QTest::addColumn<Lie>("lie");
        QTest::newRow("close") << Lie::FailClose;
        QTest::newRow("fsync") << Lie::FailFsync;
    }
    void failsTheCloseOrTheFsyncOfOneFile()
    {
        QFETCH(Lie, lie);
        test::LyingCard card(work(), lie, u"games/pit.bin"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(QDir().mkpath(card.root() + u"GAMES"_qs));
        for (const QString &name : { u"GAMES/PIT.BIN"_qs, u"GAMES/RIVER.BIN"_qs }) {
            const bool liar = name.contains(u"PIT"_qs);
            const int fd
                = ::open(QFile::encodeName(card.root() + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "bytes", 5), 5);
            // Each errno is saved at once, before the next call can overwrite it. The close() runs
            // even after a failed fsync(), so one descriptor gives both results.
            const int synced = ::fsync(fd);
            const int syncError = errno;
            const int closed = ::close(fd);
            const int closeError = errno;
            // For PIT.BIN under FailFsync both sides of the || are false, so fsync() must fail;
            // under FailClose the right side is true, so it must succeed. For RIVER.BIN !liar is
            // true and both calls must succeed.
            QCOMPARE(synced == 0, !liar || lie != Lie::FailFsync);
            if (synced != 0)
                QCOMPARE(syncError, EIO);
            QCOMPARE(closed == 0, !liar || lie != Lie::FailClose);
            if (closed != 0)
                QCOMPARE(closeError, EIO);
            // The lie is in the reported result only: the five bytes are stored for both files.
            QCOMPARE(test::readFile(card.backing() + name), QByteArray("bytes"));
        }
    }

    void countsTheCallsPerFile()
    {
        test::LyingCard card(work());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        // Written before the reset and only read after it, so a write counted for this file would
        // be a leftover.
        test::writeFile(card.root() + u"MENU.VXM"_qs, pattern(64, 'm'));
        card.resetCounts();

        // 3 * 4096 + 10 is 12298 bytes: three full writes and one of 10, hence the 4 writes
        // expected below.
        writeInChunks(card.root() + u"A.BIN"_qs, pattern(3 * 4096 + 10, 'a'), 4096);
        QVERIFY(cachedRead(card.root() + u"MENU.VXM"_qs).size() == 64);
        // rename(2) itself: QFile::rename() asks for renameat2() flags that this file system
        // refuses, and then links and unlinks instead.
        QCOMPARE(::rename(QFile::encodeName(card.root() + u"A.BIN"_qs).constData(),
                     QFile::encodeName(card.root() + u"B.BIN"_qs).constData()),
            0);
        QVERIFY(QFile::remove(card.root() + u"B.BIN"_qs));

        const auto counts = card.counts();
        // Counts stay under the name a file had at the time of the call: the rename does not move
        // A.BIN's counts, and the later unlink belongs to B.BIN.
        const test::LyingCard::FileCounts a = counts.value(u"A.BIN"_qs);
        QCOMPARE(a.creates, 1);
        QCOMPARE(a.writes, 4);
        QCOMPARE(a.bytesWritten, qint64(12298));
        QCOMPARE(a.fsyncs, 1);
        QVERIFY(a.flushes >= 1); // at least the close
        QCOMPARE(counts.value(u"B.BIN"_qs).unlinks, 1);
        // Reads are not counted, and what came before the reset is gone.
        QVERIFY(!counts.contains(u"MENU.VXM"_qs) || counts.value(u"MENU.VXM"_qs).writes == 0);
        QVERIFY2(card.operations().contains(u"rename\tA.BIN\tB.BIN"_qs),
            qPrintable(card.operations().join(u'\n')));

        // A reset removes the entries themselves, not just their numbers.
        card.resetCounts();
        QVERIFY(card.counts().isEmpty());
    }

    void remountKeepsTheBackingAndChangesTheLie()
    {
        test::LyingCard card(work());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        test::writeFile(card.root() + u"KEPT.BIN"_qs, "kept");
        // KEPT.BIN is written before the remount and NEW.BIN after it, so one shows that the
        // backing survives and the other that the new lie is in force.
        QVERIFY2(card.remount(Lie::DropWrites, u"NEW.BIN"_qs), qPrintable(card.problem()));
        QCOMPARE(test::readFile(card.root() + u"KEPT.BIN"_qs), QByteArray("kept"));
        test::writeFile(card.root() + u"NEW.BIN"_qs, pattern(4096, 'n'));
        QCOMPARE(test::readFile(card.backing() + u"NEW.BIN"_qs), QByteArray());
    }

    void aPulledCardFailsEveryAccess()
    {
        auto card = std::make_unique<test::LyingCard>(work());
        QVERIFY2(card->isMounted(), qPrintable(card->problem()));
        test::writeFile(card->root() + u"A.BIN"_qs, "bytes");
        const QString path = card->root() + u"A.BIN"_qs;
        card->pull();

        // The path still leads into the mount: a pull ends the service behind it but leaves the
        // mount point attached, which is why open() gives ENOTCONN and not ENOENT.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(fd, -1);
        QCOMPARE(error, ENOTCONN);
        // The unmount has to come before the folder is listed, as until then any access to the
        // mount point fails.
        QVERIFY(card->unmount());
        QVERIFY(!card->isMounted());
        // The mount point is an empty folder again; the backing keeps what was written.
        QCOMPARE(QDir(card->root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(test::readFile(card->backing() + u"A.BIN"_qs), QByteArray("bytes"));
    }

    // A stopped card holds every look at it; the drive list does not wait for it past its
    // patience and names it as not answering, then as answering once it goes on.
    void aStoppedCardIsListedAsNotAnswering()
    {
        test::LyingCard card(work());
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QList<MountedVolume> volumes { { u"/"_qs, "ext4" },
            { card.root().chopped(1), "fuse.lying_card" } };
        card.stopAnswering();
        const QList<Drive> stopped = lookAtDrives(volumes, std::chrono::milliseconds(300));
        card.answerAgain();
        QCOMPARE(stopped, QList<Drive>({ { u"/"_qs, true }, { card.root(), false } }));
        QCOMPARE(stopped.last().caption(), card.root() + u" (not answering)"_qs);
        QCOMPARE(lookAtDrives(volumes), QList<Drive>({ { u"/"_qs, true }, { card.root(), true } }));
    }

private:
    // Ends in a slash because path() has none and names are appended directly.
    QString work() const { return m_work->path() + u'/'; }

    // Set by init(), so it is null until the first test starts.
    std::unique_ptr<QTemporaryDir> m_work;
};

VEXMIRE_TEST_GUILESS_MAIN(TestLyingCard)
#include "tst_lying_card.moc"
