// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

// Runs the identify, scan and add-all commands of the command-line program as real processes and
// compares their output byte for byte with what one small set of files must give. That set is
// built once, before the first test, and shared by the rest, so a file added to the roms folder
// changes the counts the scan test expects. The only file a test here adds is the definition
// add-all writes, and it stays outside that folder.
class TestFolderCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_programFolder;
    QString m_roms;

    // The process works in the temporary folder, which is what lets the tests pass relative paths
    // such as "roms/Skyrace.bin". An empty programFolder stands for the one holding the master
    // list.
    test::ProcessResult cli(const QStringList &args, const QString &programFolder = QString())
    {
        return test::runCli(programFolder.isEmpty() ? m_programFolder : programFolder, args, m_work.path());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_programFolder = test::folder(m_work.path()) + u"program/"_qs;
        m_roms = test::folder(m_work.path()) + u"roms/"_qs;
        // Half is listed with an empty fourth field, and the tests count it as unrecognised
        // although its name and STARTH are still printed. The two lines end differently, CRLF and
        // LF, and both must be read.
        test::writeFile(m_programFolder + u"vxmmasterlist.txt"_qs,
            "Skyrace Deluxe\tSKYRACE\tx\tSCHEMEA\tSTARTA\r\nHalf\tHALF\tx\t\tSTARTH\n");
        // The images are empty, so only their names can identify them. The letter cases differ on
        // purpose, and notes.txt must turn up in no report.
        for (const char *name : { "Skyrace.bin", "half.bin", "zz.BIN", "notes.txt" })
            test::writeFile(m_roms + QString::fromLatin1(name), QByteArray());
        QDir().mkpath(m_programFolder + u"empty"_qs);
    }

    void identifyPrintsOneLinePerPath()
    {
        // Nothing creates the second path, yet it gets its line and the exit code stays 0.
        // "Half.old.bin" is matched as "Half", with everything from the first dot dropped.
        const auto run = cli({ u"identify"_qs, u"roms/Skyrace.bin"_qs, u"/elsewhere/Half.old.bin"_qs });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const QByteArray expected = "recognised\tSkyrace Deluxe\tSkyrace\tSCHEMEA\tSTARTA\t" + m_roms.toUtf8()
            + "Skyrace.bin\n"
              "unrecognised\tHalf\tHalf\t\tSTARTH\t/elsewhere/Half.old.bin\n";
        QCOMPARE(run.out, expected);
    }

    void missingMasterListIsANoticeOnce()
    {
        const QString empty = m_programFolder + u"empty/"_qs;
        const auto run = cli({ u"identify"_qs, u"a.bin"_qs, u"b.bin"_qs }, empty);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err,
            "\"vxmmasterlist.txt\" was not found in the program folder \"" + empty.toUtf8() + "\".\n");
        QCOMPARE(run.out.count('\n'), 2);
        // Without a master list the name comes from the file name alone and the other fields stay
        // empty; the path that ends the line is not compared here.
        QVERIFY(run.out.startsWith("unrecognised\ta\ta\t\t\t"));
    }

    void scanPrintsTheReport()
    {
        // A relative folder without its trailing separator.
        const auto run = cli({ u"scan"_qs, u"roms"_qs });
        QCOMPARE(run.exitCode, 0);
        const QByteArray roms = m_roms.toUtf8();
        // Of the four files, Skyrace.bin is the one recognised, half.bin and zz.BIN are not, and
        // notes.txt is in neither count.
        QCOMPARE(run.out,
            "Scan of directory " + roms + "\n\nROM images not recognized in master list:\n" + roms
                + "half.bin\n" + roms + "zz.BIN\n\nROM images recognized: 1\nROM images not recognized: 2\n");
    }

    void scanOfAMissingFolderFails()
    {
        const auto run = cli({ u"scan"_qs, u"nowhere"_qs });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // The message shows the relative argument as an absolute folder with its separator added.
        // Exit code 1 tells this failure from wrong usage, which gives 2.
        QCOMPARE(run.err,
            "Could not list the folder \"" + test::folder(m_work.path()).toUtf8()
                + "nowhere/\": No such file or directory.\n");
    }

    void addAllSavesTheDefinition()
    {
        const QString definition = test::folder(m_work.path()) + u"games.vxn"_qs;
        auto run = cli({ u"add-all"_qs, u"games.vxn"_qs, m_roms });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("Added 1 game; the definition now holds 1.\n"));
        // The second run swaps which path is relative and which is absolute; both runs must reach
        // the same definition and the same images.
        run = cli({ u"add-all"_qs, definition, u"roms"_qs });
        QCOMPARE(run.out, QByteArray("Added 1 game; the definition now holds 2.\n"));

        // The definition starts with the number of games, then has six lines for each, the third
        // empty here. Adding the same image again appends an equal entry, so the count goes from 1
        // to 2.
        const QByteArray entry
            = "Skyrace Deluxe\r\n" + m_roms.toUtf8() + "Skyrace.bin\r\n\r\nSkyrace\r\nSCHEMEA\r\nSTARTA\r\n";
        QCOMPARE(test::readFile(definition), "2\r\n" + entry + entry);
    }

    void addAllWithWrongUsage()
    {
        QCOMPARE(cli({ u"add-all"_qs, u"only.vxn"_qs }).exitCode, 2);
        QCOMPARE(cli({ u"scan"_qs }).exitCode, 2);
        QCOMPARE(cli({ u"identify"_qs }).exitCode, 2);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestFolderCli)
#include "tst_folder_cli.moc"
