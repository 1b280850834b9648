// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveBlocks.h"

#include "support/CardImage.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/operations/Burn.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <malloc.h>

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

// The heap: blocks not yet freed (what a leak raises), and bytes in use (shown only: the
// allocator's caches move them by more than a small leak would).
struct Memory
{
    long long blocks = 0;
    qint64 bytes = 0;
};

Memory memoryNow()
{
    const struct mallinfo2 info = mallinfo2();
    return { test::liveHeapBlocks(), qint64(info.uordblks + info.hblkhd) };
}

} // namespace

// The same definition burned onto the same card image a hundred times in a row: the card
// holds the same files with the same bytes each time, and the program's memory does not grow.
class TestBurnSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hundredBurnsOntoOneCard()
    {
        const QString missing
            = test::MountedCard::missingFor(test::MountedCard::Kind::Fat32Fusefat);
        VEXMIRE_REQUIRE_FACILITY(missing);

        test::BurnFixture fx;
        test::MountedCard card(test::MountedCard::Kind::Fat32Fusefat, fx.root(), 64 << 20);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        test::writeFile(d + u"photo.jpg"_qs, "the user's own file");

        GameTable table;
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("GAME%1").arg(i);
            table.Games.append(test::entry(u"Game number %1"_qs.arg(i),
                fx.source(name + u".bin"_qs, randomBytes((i * 37) << 10, quint32(i))),
                i % 2 ? fx.source(name + u".txt"_qs, "manual " + name.toLatin1()) : QString(), name, u"F8"_qs,
                u"ST"_qs));
        }
        // One source on the card itself, in a folder that every burn empties.
        test::writeFile(d + u"GAMES/KEEP.BIN"_qs, randomBytes(3000, 99));
        test::writeFile(d + u"MENU.VXM"_qs, "an earlier burn's menu");
        table.Games.append(test::entry(
            u"Kept on the card"_qs, d + u"GAMES/KEEP.BIN"_qs, QString(), u"KEEP"_qs, u"E0"_qs, u"ST"_qs));

        constexpr int Burns = 100;
        constexpr int WarmUp = 5;
        QMap<QString, QByteArray> first;
        Memory warm;
        for (int n = 1; n <= Burns; ++n) {
            const BurnResult result = burnDefinition(table, d, fx.program());
            QVERIFY2(result.complete(), qPrintable(u"burn %1: "_qs.arg(n) + result.message));
            if (n == 1)
                first = test::snapshot(d);
            if (n == WarmUp)
                warm = memoryNow();
        }
        const Memory last = memoryNow();
        QCOMPARE(test::snapshot(d), first);
        QCOMPARE(first.value(u"GAMES/KEEP.BIN"_qs), randomBytes(3000, 99));
        QCOMPARE(first.value(u"photo.jpg"_qs), QByteArray("the user's own file"));
        QCOMPARE(first.value(u"MANUALS/GAME5.TXT"_qs), QByteArray("manual GAME5"));

        qInfo("heap after %d burns: %lld blocks, %lld bytes; after %d: %lld blocks, %lld bytes", WarmUp,
            warm.blocks, qint64(warm.bytes), Burns, last.blocks, qint64(last.bytes));
        if (test::underAddressSanitizer) {
            // Its allocator keeps freed memory in quarantine and hides the heap from mallinfo2:
            // the figures say nothing here. The release build of this test measures them; the
            // burns above were checked all the same.
            qInfo("memory growth is not measured under AddressSanitizer");
            QVERIFY(card.unmount());
            return;
        }
        // A leak of one block per burn, however small, adds 95; what Qt and the threads keep
        // for a while moves the count by a few.
        QVERIFY2(last.blocks - warm.blocks < (Burns - WarmUp) / 2,
            qPrintable(u"%1 more heap blocks after the burns than before"_qs.arg(last.blocks - warm.blocks)));

        QVERIFY(card.unmount());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestBurnSoak)
#include "tst_burn_soak.moc"
