// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

// Runs the command-line program's burn command and checks its exit code, its two output streams
// and the files it leaves on disk. One work folder, filled once before the first test, serves as
// the current folder of every run, so the arguments can be relative. The tests share that folder
// without resetting it; real burns, dry runs and refusals therefore aim at different destinations,
// and a check that a folder is still empty is not upset by an earlier burn.
class TestBurnCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Must end with a separator, because file names are appended to it directly.
    QString m_root;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_root + u"program"_qs, args, m_work.path());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_root = test::folder(m_work.path());
        test::writeFile(m_root + u"program/banking/F8.bnk"_qs, "f8");
        QVERIFY(QDir().mkpath(m_root + u"program/startup"_qs));
        test::writeFile(m_root + u"roms/pit.bin"_qs, "pitfall image");
        // One table is saved twice. games.vxn gets the first entry alone; broken.vxn also gets a
        // second one, whose image gone.bin is never written, so reading it has to fail.
        GameTable table;
        table.Games.append(
            test::entry(u"Pitfall"_qs, m_root + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_qs, table).ok());
        table.Games.append(test::entry(u"Gone"_qs, m_root + u"roms/gone.bin"_qs, QString(), u"GONE"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"broken.vxn"_qs, table).ok());
    }

    void burnsIntoARelativeDestination()
    {
        // The folder has to exist first: burn refuses a missing destination, as the "nowhere" row
        // of refusals expects.
        QVERIFY(QDir().mkpath(m_root + u"card"_qs));
        const auto run = cli({ u"burn"_qs, u"games.vxn"_qs, u"card"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("Burn complete.\n"));
        QCOMPARE(QFileInfo(m_root + u"card/MENU.VXM"_qs).size(), 64);
        QCOMPARE(test::readFile(m_root + u"card/GAMES/PIT.BIN"_qs), QByteArray("pitfall image"));
        QCOMPARE(test::readFile(m_root + u"card/BANKING/F8.bnk"_qs), QByteArray("f8"));
        // Joining "card" and the menu's name without a separator would put the file beside the
        // folder under this name.
        QVERIFY(!QFileInfo::exists(m_root + u"cardMENU.VXM"_qs));
    }

    // The steps name the card's files by clean absolute paths, whatever "." or ".." the
    // destination was typed with, and its trailing separator is not doubled.
    void dryRunOfARelativeDestinationNamesCleanPaths_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("dot") << u"./dry"_qs;
        QTest::newRow("dot-dot") << u"roms/../dry/"_qs;
        QTest::newRow("doubled separators") << u"dry//"_qs;
    }
    void dryRunOfARelativeDestinationNamesCleanPaths()
    {
        QFETCH(QString, destination);
        // mkpath also succeeds when the folder is already there, so each row can repeat it.
        QVERIFY(QDir().mkpath(m_root + u"dry"_qs));
        QVERIFY(QDir(m_root + u"dry"_qs).isEmpty());
        const auto run = cli({ u"burn"_qs, u"games.vxn"_qs, destination, u"--dry-run"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QByteArray root = m_root.toUtf8();
        // Each step is one line of tab-separated fields, a copy giving source before destination.
        // All three spellings must yield this same text: "roms/../dry/" and "dry//" both become
        // the work folder plus "dry/".
        QCOMPARE(run.out,
            "write\t" + root
                + "dry/MENU.VXM\n"
                  "copy\t"
                + root + "program/banking/F8.bnk\t" + root
                + "dry/BANKING/F8.bnk\n"
                  "copy\t"
                + root + "roms/pit.bin\t" + root + "dry/GAMES/PIT.BIN\n");
        QVERIFY(QDir(m_root + u"dry"_qs).isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message"); // "%R" is the work folder
        // The detour through ".." shows that the folders are compared after the path is resolved,
        // not as typed.
        QTest::newRow("program folder") << QStringList { u"burn"_qs, u"games.vxn"_qs,
            u"program/../program"_qs } << u"You cannot burn to the same folder as the program."_qs;
        QTest::newRow("empty destination") << QStringList { u"burn"_qs, u"games.vxn"_qs, u"  "_qs }
                                           << u"Please specify a location to burn the files to."_qs;
        QTest::newRow("missing destination") << QStringList { u"burn"_qs, u"games.vxn"_qs,
            u"nowhere"_qs } << u"Could not burn to \"%Rnowhere/\": No such file or directory."_qs;
        QTest::newRow("missing ROM image") << QStringList { u"burn"_qs, u"broken.vxn"_qs, u"untouched"_qs }
                                           << u"Could not read \"%Rroms/gone.bin\": No such file or "
                                              u"directory. It is the ROM image of entry 2 "
                                              u"(\"Gone\")."_qs;
        QTest::newRow("missing definition") << QStringList { u"burn"_qs, u"none.vxn"_qs,
            u"untouched"_qs } << u"Could not read \"%Rnone.vxn\": No such file or directory."_qs;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Created for every row, so the emptiness check below also holds for rows that name
        // another destination.
        QVERIFY(QDir().mkpath(m_root + u"untouched"_qs));
        const auto run = cli(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), message.replace(u"%R"_qs, m_root) + u'\n');
        QVERIFY(QDir(m_root + u"untouched"_qs).isEmpty());
        // A menu here would mean that writing began before the program folder was recognised as
        // the destination.
        QVERIFY(!QFileInfo::exists(m_root + u"program/MENU.VXM"_qs));
    }

    // Exit code 2 marks a command line that cannot be understood; refusals of well-formed commands
    // give 1.
    void wrongUsage()
    {
        const auto run = cli({ u"burn"_qs, u"games.vxn"_qs });
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err,
            QByteArray("burn takes a definition file and a destination folder.\nTry 'vexmire-cli burn --help'.\n"));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestBurnCli)
#include "tst_burn_cli.moc"
