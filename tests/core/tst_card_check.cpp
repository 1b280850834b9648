// SPDX-License-Identifier: GPL-3.0-or-later
#include "tst_burn_fixture.h"

#include "support/TestRun.h"

#include "core/burn/operations/Burn.h"
#include "core/burn/card/CardAside.h"
#include "core/burn/operations/CardCheck.h"

#include <QDateTime>
#include <QTest>

using namespace vexmire;
using test::BurnFixture;
using Kind = CardDifference::Kind;

namespace {

// Every entry below the folder with its bytes and its modification time, so that a change
// of either shows.
QMap<QString, QString> treeWithTimes(const QString &folder)
{
    QMap<QString, QString> tree;
    const auto bytes = test::snapshot(folder);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
        const QFileInfo info(folder + it.key());
        tree.insert(it.key(),
            QString::fromLatin1(it.value().toHex()) + u' '
                + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return tree;
}

} // namespace

// The check of a card against a definition: what it finds, in what order, and that it
// changes nothing.
class TestCardCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<BurnFixture> m_fx;
    GameTable m_table;

    QString card() const { return m_fx->card(); }

    void burn()
    {
        const BurnResult burned = burnDefinition(m_table, card(), m_fx->program());
        QVERIFY2(burned.complete(), qPrintable(burned.message));
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<BurnFixture>();
        m_table = GameTable();
        m_table.Games.append(test::entry(u"Pitfall!"_qs, m_fx->source(u"pitfall.a26"_qs, "pitfall image"),
            m_fx->source(u"pit.txt"_qs, "How to play\r\n"), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        m_table.Games.append(test::entry(u"River"_qs, m_fx->source(u"river.bin"_qs, "river image"), QString(),
            u"RIV"_qs, u"e0"_qs, u"ST"_qs));
        m_table.Games.append(test::entry(u"Menu only"_qs));
    }

    void aCardJustBurnedMatches()
    {
        burn();
        // The user's own files outside the four folders, hidden files and subfolders in them,
        // are no business of the check.
        test::writeFile(card() + u"photo.jpg"_qs, "mine");
        test::writeFile(card() + u"GAMES/.hidden"_qs, "hidden");
        test::writeFile(card() + u"GAMES/sub/deep.bin"_qs, "deep");
        const auto before = treeWithTimes(card());

        const auto check = checkCard(m_table, card(), m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList());
        QCOMPARE(check->leftAside, QString());
        QVERIFY(check->matches());
        QVERIFY(!check->cancelled);
        QCOMPARE(treeWithTimes(card()), before);
    }

    void differencesComeInTheOrderOfTheBurnsSteps()
    {
        burn();
        const QString d = card();
        // Same size, other bytes: only a comparison of the bytes finds it.
        test::writeFile(d + u"GAMES/PIT.BIN"_qs, "PITFALL IMAGE");
        QVERIFY(QFile::remove(d + u"GAMES/RIV.BIN"_qs));
        test::writeFile(d + u"GAMES/OLD.BIN"_qs, "left by an earlier burn");
        test::writeFile(d + u"MANUALS/PIT.TXT"_qs, "a longer manual than it was");
        test::writeFile(d + u"BANKING/OLD.BNK"_qs, "stale module");
        QVERIFY(QFile::remove(d + u"STARTUP/st.str"_qs));
        test::writeFile(d + u"MENU.VXM"_qs, test::readFile(d + u"MENU.VXM"_qs).left(128));
        const auto before = treeWithTimes(d);

        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(),
            QStringList({
                u"differs\t"_qs + d + u"MENU.VXM"_qs,
                u"extra\t"_qs + d + u"BANKING/OLD.BNK"_qs,
                u"missing\t"_qs + d + u"STARTUP/st.str"_qs,
                u"extra\t"_qs + d + u"GAMES/OLD.BIN"_qs,
                u"differs\t"_qs + d + u"GAMES/PIT.BIN"_qs,
                u"missing\t"_qs + d + u"GAMES/RIV.BIN"_qs,
                u"differs\t"_qs + d + u"MANUALS/PIT.TXT"_qs,
            }));
        QVERIFY(!check->matches());
        QCOMPARE(treeWithTimes(d), before);
    }

    // The device finds files ignoring letter case: a file in another spelling is the
    // burn's file, reported only when its bytes differ, under its own name.
    void aNameInOtherLetterCaseIsTheBurnsName()
    {
        burn();
        const QString d = card();
        QVERIFY(QFile::rename(d + u"GAMES/PIT.BIN"_qs, d + u"GAMES/pit.bin"_qs));
        auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList());
        test::writeFile(d + u"GAMES/pit.bin"_qs, "other bytes");
        check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList(u"differs\t"_qs + d + u"GAMES/pit.bin"_qs));
    }

    // An empty ROM name stores its files as ".BIN" and ".TXT", hidden here, yet the burn
    // deletes them as its own: a card that still holds them after the game lost its image
    // and manual is not what a burn leaves.
    void theBurnsOwnHiddenFilesAreExtraWhenNoLongerWritten()
    {
        m_table.Games[2].ROMFileName.store(m_fx->source(u"nameless.bin"_qs, "nameless image"));
        m_table.Games[2].ManualFileName.store(m_fx->source(u"nameless.txt"_qs, "nameless manual"));
        burn();
        const QString d = card();
        QVERIFY(QFileInfo::exists(d + u"GAMES/.BIN"_qs));
        m_table.Games[2].ROMFileName.store(QString());
        m_table.Games[2].ManualFileName.store(QString());

        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(),
            QStringList({ u"extra\t"_qs + d + u"GAMES/.BIN"_qs, u"extra\t"_qs + d + u"MANUALS/.TXT"_qs }));
    }

    void anEmptyCardMissesEverything()
    {
        m_table.Games.removeAt(0);
        const QString d = card();
        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(),
            QStringList({
                u"missing\t"_qs + d + u"MENU.VXM"_qs,
                u"missing\t"_qs + d + u"BANKING/e0.BNK"_qs,
                u"missing\t"_qs + d + u"BANKING/F8.bnk"_qs,
                u"missing\t"_qs + d + u"BANKING/NOEXT"_qs,
                u"missing\t"_qs + d + u"BANKING/notes.txt"_qs,
                u"missing\t"_qs + d + u"STARTUP/st.str"_qs,
                u"missing\t"_qs + d + u"GAMES/RIV.BIN"_qs,
            }));
        // Nothing was created to look.
        QCOMPARE(test::snapshot(d), (QMap<QString, QByteArray>()));
    }

    void whatAStoppedBurnLeftAsideIsReportedAndLeft()
    {
        burn();
        const QString d = card();
        // A stopped burn had moved the card's own River image aside.
        CardAside aside(d);
        QVERIFY(aside.moveAside({ { d + u"GAMES/RIV.BIN"_qs, d + u"GAMES/RIV.BIN"_qs } }).ok());
        const auto before = treeWithTimes(d);

        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QCOMPARE(check->lines(), QStringList { u"missing\t"_qs + d + u"GAMES/RIV.BIN"_qs });
        QCOMPARE(check->leftAside,
            u"A burn that stopped part-way left 1 file of the card in \"%1.vexmire-aside\" (from "
            u"\"GAMES/RIV.BIN\"); "
            u"the next burn or update puts it back."_qs.arg(d));
        QVERIFY(!check->matches());
        QCOMPARE(treeWithTimes(d), before);
    }

    // The stopped burn had moved a source of the definition aside: the check cannot read it
    // where the definition names it, and says where it is.
    void aSourceLeftAsideIsNamedWhenTheCheckCannotRun()
    {
        burn();
        const QString d = card();
        m_table.Games[1].ROMFileName.store(d + u"GAMES/RIV.BIN"_qs);
        CardAside aside(d);
        QVERIFY(aside.moveAside({ { d + u"GAMES/RIV.BIN"_qs, d + u"GAMES/RIV.BIN"_qs } }).ok());
        const auto before = treeWithTimes(d);

        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY(!check.ok());
        QCOMPARE(check.message(),
            u"Could not read \"%1GAMES/RIV.BIN\": No such file or directory. It is the ROM image of entry 2 "
            u"(\"River\"). A burn that stopped part-way left 1 file of the card in \"%1.vexmire-aside\" "
            u"(from \"GAMES/RIV.BIN\"); the next burn or update puts it back."_qs.arg(d));
        QCOMPARE(treeWithTimes(d), before);
    }

    // A card that a burn would refuse has nothing to compare with; the refusal is the
    // check's own, and the card is left as it was.
    void aCardThatABurnWouldRefuseIsNotChecked()
    {
        burn();
        const QString d = card();
        const QString elsewhere = m_fx->root() + u"elsewhere"_qs;
        QVERIFY(QDir().rename(d + u"GAMES"_qs, elsewhere));
        QVERIFY(QFile::link(elsewhere, d + u"GAMES"_qs));
        const auto before = treeWithTimes(d);

        const auto check = checkCard(m_table, d, m_fx->program());
        QVERIFY(!check.ok());
        QCOMPARE(check.message(),
            u"Could not check \"%1\": \"%1GAMES\" is a symbolic link, and the burn writes nothing through "
            u"links."_qs.arg(d));
        QCOMPARE(treeWithTimes(d), before);
    }

    void aCheckThatCannotRunSaysWhy_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("romPath");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such destination")
            << u"%1missing/"_qs << QString()
            << u"Could not check \"%1missing/\": No such file or directory."_qs;
        QTest::newRow("a source that is gone")
            << u"%1card/"_qs << u"%1src/gone.bin"_qs
            << u"Could not read \"%1src/gone.bin\": No such file or directory. "
               u"It is the ROM image of entry 1 (\"Pitfall!\")."_qs;
    }

    void aCheckThatCannotRunSaysWhy()
    {
        QFETCH(QString, destination);
        QFETCH(QString, romPath);
        QFETCH(QString, message);
        const QString root = m_fx->root();
        if (!romPath.isEmpty())
            m_table.Games[0].ROMFileName.store(romPath.arg(root));
        const auto check = checkCard(m_table, destination.arg(root), m_fx->program());
        QVERIFY(!check.ok());
        QCOMPARE(check.message(), message.arg(root));
    }

    void aCancelledCheckSaysSo()
    {
        burn();
        test::ProgressProbe probe;
        probe.stopAt = 2;
        const auto check = checkCard(m_table, card(), m_fx->program(), probe.callback());
        QVERIFY2(check.ok(), qPrintable(check.message()));
        QVERIFY(check->cancelled);
        QCOMPARE(probe.steps.size(), 2);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardCheck)
#include "tst_card_check.moc"
