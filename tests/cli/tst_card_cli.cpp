// SPDX-License-Identifier: GPL-3.0-or-later
#include "../core/tst_burn_fixture.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

// vexmire-cli update, and --dry-run and --no-verify of burn and update.
class TestCardCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Set again by init() before each test; ends with a separator, since names are appended to it
    // directly.
    QString m_root;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_root + u"program"_qs, args, m_work.path());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every run starts from the
    // same sources and an empty card.
    void init()
    {
        QVERIFY(m_work.isValid());
        m_root = test::folder(m_work.path());
        // Removes the work folder itself along with its contents; the mkpath below creates it
        // again together with "card".
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root + u"card"_qs));
        test::writeFile(m_root + u"program/banking/F8.bnk"_qs, "f8");
        QVERIFY(QDir().mkpath(m_root + u"program/startup"_qs));
        test::writeFile(m_root + u"roms/pit.bin"_qs, "pitfall image");
        test::writeFile(m_root + u"roms/river.bin"_qs, "river image");
        // Both entries use the F8 scheme, so its one banking file serves two games.
        GameTable table;
        table.Games.append(
            test::entry(u"Pitfall"_qs, m_root + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs));
        table.Games.append(
            test::entry(u"River"_qs, m_root + u"roms/river.bin"_qs, QString(), u"RIVER"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_qs, table).ok());
    }

    void updateSaysWhatItDid()
    {
        auto run = cli({ u"update"_qs, u"games.vxn"_qs, u"card"_qs });
        QCOMPARE(run.err, QByteArray());
        // The three copies are F8.bnk and the two ROM images; the menu file is not part of the
        // counts.
        QCOMPARE(run.out, QByteArray("Update complete: 3 copied, 0 kept, 0 deleted.\n"));
        QCOMPARE(run.exitCode, 0);
        // The new text is 10 bytes against the former 11, so the image differs in size as well as
        // in content.
        test::writeFile(m_root + u"roms/river.bin"_qs, "river, new");
        run = cli({ u"--no-verify"_qs, u"update"_qs, u"games.vxn"_qs, u"card"_qs });
        QCOMPARE(run.exitCode, 2); // options follow the command
        run = cli({ u"update"_qs, u"games.vxn"_qs, u"--no-verify"_qs, u"card"_qs });
        // The refused command above left the card alone, so the changed image is still due:
        // RIVER.BIN is copied, F8.bnk and PIT.BIN are kept.
        QCOMPARE(run.out, QByteArray("Update complete: 1 copied, 2 kept, 0 deleted.\n"));
        QCOMPARE(test::readFile(m_root + u"card/GAMES/RIVER.BIN"_qs), QByteArray("river, new"));
    }

    void dryRunListsAndTouchesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("lines"); // %R is the work folder
        // The card is already filled when this runs, so burn lists a delete for each file it
        // replaces. Both old games go before the first new one is copied.
        QTest::newRow("burn")
            << u"burn"_qs
            << u"delete\t%Rcard/MENU.VXM\nwrite\t%Rcard/MENU.VXM\ndelete\t%Rcard/BANKING/F8.bnk\n"
               "copy\t%Rprogram/banking/F8.bnk\t%Rcard/BANKING/F8.bnk\ndelete\t%Rcard/GAMES/PIT.BIN\n"
               "delete\t%Rcard/GAMES/RIVER.BIN\ncopy\t%Rroms/pit.bin\t%Rcard/GAMES/PIT.BIN\n"
               "copy\t%Rroms/river.bin\t%Rcard/GAMES/RIVER.BIN\n"_qs;
        // Only river.bin has changed since the burn, so it is the single copy. The menu has a keep
        // line here, although the summary of a real update leaves it out of its numbers.
        QTest::newRow("update")
            << u"update"_qs
            << u"keep\t%Rcard/MENU.VXM\nkeep\t%Rcard/BANKING/F8.bnk\nkeep\t%Rcard/GAMES/PIT.BIN\n"
               "copy\t%Rroms/river.bin\t%Rcard/GAMES/RIVER.BIN\n"_qs;
    }
    void dryRunListsAndTouchesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, lines);
        // A real burn comes first; on an empty card there would be nothing to delete or keep.
        QCOMPARE(cli({ u"burn"_qs, u"games.vxn"_qs, u"card"_qs }).exitCode, 0);
        test::writeFile(m_root + u"roms/river.bin"_qs, "river, new");
        // Taken after the burn and the source change, so a difference later can come only from the
        // dry run.
        const auto before = test::snapshot(m_root + u"card"_qs);
        const auto run = cli({ command, u"--dry-run"_qs, u"games.vxn"_qs, u"card"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(QString::fromUtf8(run.out), lines.replace(u"%R"_qs, m_root));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(test::snapshot(m_root + u"card"_qs), before);
    }

    // Code 2 stands for a command line that is wrong in itself, 1 for a well-formed command that
    // cannot be carried out.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unknown option")
            << QStringList { u"update"_qs, u"--verify-twice"_qs, u"games.vxn"_qs, u"card"_qs } << 2;
        // The option does not count as an argument, which leaves the definition without a
        // destination.
        QTest::newRow("one argument") << QStringList { u"update"_qs, u"--dry-run"_qs, u"games.vxn"_qs } << 2;
        // A dry run checks the destination too, instead of listing steps for a folder that is not
        // there.
        QTest::newRow("dry run, missing destination")
            << QStringList { u"burn"_qs, u"--dry-run"_qs, u"games.vxn"_qs, u"nowhere"_qs } << 1;
        QTest::newRow("update, missing destination")
            << QStringList { u"update"_qs, u"games.vxn"_qs, u"nowhere"_qs } << 1;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        // Covers the whole work folder rather than the card, so creating "nowhere" would show up
        // as well.
        const auto before = test::snapshot(m_root);
        const auto run = cli(args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(test::snapshot(m_root), before);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCardCli)
#include "tst_card_cli.moc"
