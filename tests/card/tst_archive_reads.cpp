// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LyingCard.h"
#include "support/TestArchives.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"
#include "core/burn/operations/CardUpdate.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vexmire;

namespace {

// Drops the file's pages from the page cache, so that the next reads reach the card.
void dropPages(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(fd);
}

} // namespace

// How often an archive of ROM images is read, counted by the tests' card, which holds it:
// each reading is one open (a flush at its close) and its bytes.
class TestArchiveReads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
    }

    // Members taken against the archive's order, one of them by two games: each step of the
    // burn (its copy, its read-back), the check and the update that compares every file
    // read the archive once, front to back, and that member once for both of its games.
    void eachArchiveReadOncePerStep()
    {
        test::BurnFixture fx;
        test::LyingCard card { fx.root() };
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString archive = card.root() + u"roms/set.zip"_qs;
        QVERIFY(QDir().mkpath(card.root() + u"roms"_qs));
        QList<test::ArchiveFile> files;
        // The member two games use is larger than what is unpacked whole for the read-back: it
        // is compared with both card files as it is unpacked.
        for (int k = 0; k < 4; ++k)
            files.append({ u"m%1.bin"_qs.arg(k), test::memberBytes(k == 1 ? (1 << 20) + 4096 : 64 << 10, k) });
        test::makeArchive(archive, test::ArchiveKind::ZipStored, files);
        const qint64 archiveSize = QFileInfo(archive).size();
        GameTable table;
        QMap<QString, QByteArray> expected;
        for (const auto &[member, name] : { std::pair { 3, u"LAST"_qs }, std::pair { 1, u"ONE"_qs },
                 std::pair { 2, u"TWO"_qs }, std::pair { 1, u"AGAIN"_qs } }) {
            table.Games.append(test::entry(
                name, archive + u"/m%1.bin"_qs.arg(member), QString(), name, u"F8"_qs, u"ST"_qs));
            expected.insert(name + u".BIN"_qs, files.at(member).bytes);
        }
        const QString zip = u"roms/set.zip"_qs;
        const auto opens = [&] { return card.countsOf(zip).flushes; };

        card.resetCounts();
        const BurnResult burned = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(burned.message, u"Burn complete."_qs);
        QMap<QString, QByteArray> games;
        for (const QString &name : test::filesIn(fx.card() + u"GAMES"_qs))
            games.insert(name, test::readFile(fx.card() + u"GAMES/"_qs + name));
        QCOMPARE(games, expected);
        // The checks list the archive, the copy reads it, the read-back reads it.
        QCOMPARE(opens(), 3);

        for (const bool checking : { true, false }) {
            dropPages(archive);
            card.resetCounts();
            if (checking) {
                const auto checked = checkCard(table, fx.card(), fx.program());
                QVERIFY2(checked && checked->matches(), qPrintable(checked.message()));
            } else {
                BurnOptions everyFile;
                everyFile.compareAll = true;
                QCOMPARE(updateCard(table, fx.card(), fx.program(), {}, everyFile).message,
                    u"Update complete: 0 copied, 9 kept, 0 deleted."_qs);
            }
            // Listed, then read once for the comparisons: no byte of it twice.
            QCOMPARE(opens(), 2);
            QVERIFY2(card.countsOf(zip).bytesRead <= archiveSize,
                qPrintable(u"%1 of %2 bytes"_qs.arg(card.countsOf(zip).bytesRead).arg(archiveSize)));
        }
    }

    // A solid 7z whose wanted member lies behind a huge one that nobody wants, on a slow
    // card: the burn, the check and the update that compares every file are cancelled once
    // the card has given a part of the huge member, and stop inside it, long before the
    // archive's end (which a reading deaf to the cancel until the next member would reach).
    void cancelHeardWhileAHugeMemberIsPassedOver_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("burn") << u"burn"_qs;
        QTest::newRow("check") << u"check"_qs;
        QTest::newRow("update, every file compared") << u"update"_qs;
    }
    void cancelHeardWhileAHugeMemberIsPassedOver()
    {
        QFETCH(QString, work);
        test::BurnFixture fx;
        test::LyingCard card { fx.root() };
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        QVERIFY(QDir().mkpath(card.root() + u"roms"_qs));
        const QString sevenZip = u"roms/passed.7z"_qs;
        const QString archive = card.root() + sevenZip;
        // Bytes that do not pack: the huge member is most of the archive's bytes.
        const QByteArray huge = test::memberBytes(6 << 20, 1);
        const QByteArray wanted = test::memberBytes(5000, 2);
        test::makeArchive(archive, test::ArchiveKind::SevenZipSolid,
            { { u"a.bin"_qs, test::memberBytes(3000, 3) }, { u"huge.bin"_qs, huge }, { u"z.bin"_qs, wanted } });
        const qint64 archiveSize = QFileInfo(archive).size();
        QVERIFY(archiveSize > huge.size());
        GameTable table;
        table.Games.append(test::entry(u"Z"_qs, archive + u"/z.bin"_qs, QString(), u"Z"_qs, u"F8"_qs, u"ST"_qs));
        QCOMPARE(burnDefinition(table, fx.card(), fx.program()).message, u"Burn complete."_qs);
        QCOMPARE(test::readFile(fx.card() + u"GAMES/Z.BIN"_qs), wanted);

        // 2 MiB a second: the huge member takes seconds to pass, the progress is asked every
        // tenth of one.
        QVERIFY(card.setThrottle({ 0, 2 << 20 }));
        dropPages(archive);
        card.resetCounts();
        const qint64 cancelFrom = 1 << 20;
        bool cancelled = false;
        const auto progress = [&](const ProgressStep &) {
            cancelled = cancelled || card.countsOf(sevenZip).bytesRead >= cancelFrom;
            return !cancelled;
        };
        if (work == u"check") {
            const auto checked = checkCard(table, fx.card(), fx.program(), progress);
            QVERIFY2(checked.ok(), qPrintable(checked.message()));
            QVERIFY(checked->cancelled);
        } else {
            BurnOptions everyFile;
            everyFile.compareAll = true;
            const BurnResult stopped = workOnCard(work == u"burn" ? CardWork::Burn : CardWork::Update, table,
                fx.card(), fx.program(), progress, everyFile);
            QVERIFY2(stopped.outcome == BurnResult::Outcome::Cancelled, qPrintable(stopped.message));
        }
        QVERIFY(cancelled);
        const qint64 read = card.countsOf(sevenZip).bytesRead;
        QVERIFY2(read < archiveSize / 2, qPrintable(u"%1 of %2 bytes"_qs.arg(read).arg(archiveSize)));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestArchiveReads)
#include "tst_archive_reads.moc"
