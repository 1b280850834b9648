// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/definition/DefinitionFile.h"

#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

namespace {

using test::fieldsOf;

} // namespace

// Runs the command-line program's add command, then reads back the definition it saved or checks
// that a refused run saved nothing. The master list and the files named by the options are written
// once and shared, while games.vxn is removed before each test and data row, so adding to it
// starts a new definition. Tests that need an existing definition write their own or run add
// twice. Expected texts carry a placeholder for the work folder, which is expanded just before
// use.
class TestCliAdd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Current folder of the runs and base of all test files; ends with a separator, since names
    // are appended to it directly.
    QString m_workFolder;
    QString m_programFolder;

    // An empty programFolder selects the shared one holding the master list; the missing-list test
    // passes another.
    test::ProcessResult cli(const QStringList &args, const QString &programFolder = QString())
    {
        return test::runCli(programFolder.isEmpty() ? m_programFolder : programFolder, args, m_workFolder);
    }

    // "<work>/" in an expected text stands for the working folder of the runs.
    QStringList withWorkFolder(QStringList texts) const
    {
        // The list was taken by value, so replacing in place leaves the caller's texts as they
        // were.
        for (QString &text : texts)
            text.replace(u"<work>/"_qs, m_workFolder);
        return texts;
    }

    QString definitionPath(const char *name) const { return m_workFolder + QString::fromLatin1(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_workFolder = test::folder(m_work.path());
        m_programFolder = m_workFolder + u"program/"_qs;
        // One tab-separated record. Skyrace.bin matches its second column whatever the case, and
        // the entry then takes "Skyrace Deluxe", SKYRACE, SCHEMEA and STARTA from it; the "x"
        // appears in no expected field.
        test::writeFile(
            m_programFolder + u"vxmmasterlist.txt"_qs, "Skyrace Deluxe\tSKYRACE\tx\tSCHEMEA\tSTARTA\n");
        // Files the options name exist: one that does not is said on standard error.
        for (const char *name : { "roms/Skyrace.bin", "docs/sky.txt", "cart/Skyrace.bin", "cart/home-made.v2.bin" })
            test::writeFile(m_workFolder + QString::fromLatin1(name), "image");
    }

    // On the first run there is no file yet; remove() then just returns false, which is ignored.
    void init() { QFile::remove(definitionPath("games.vxn")); }

    // The six fields are, in order: menu entry, ROM path, manual path, ROM name, bankswitching
    // scheme and startup module. Notes do not stop the save: the exit code stays 0.
    void addsOneEntry_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("fields");
        // What a typed text could not show, said on standard error.
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("ROM identified, paths made absolute")
            << QStringList { u"--rom"_qs, u"roms/Skyrace.bin"_qs, u"--manual"_qs, u"docs/sky.txt"_qs }
            << QStringList { u"Skyrace Deluxe"_qs, u"<work>/roms/Skyrace.bin"_qs, u"<work>/docs/sky.txt"_qs,
                   u"SKYRACE"_qs, u"SCHEMEA"_qs, u"STARTA"_qs }
            << QStringList {};
        QTest::newRow("relative paths with . and .. stored clean, as a file dialog gives them")
            << QStringList { u"--rom"_qs, u"./roms/../roms//Skyrace.bin"_qs, u"--manual"_qs,
                   u"docs/./sky.txt"_qs }
            << QStringList { u"Skyrace Deluxe"_qs, u"<work>/roms/Skyrace.bin"_qs, u"<work>/docs/sky.txt"_qs,
                   u"SKYRACE"_qs, u"SCHEMEA"_qs, u"STARTA"_qs }
            << QStringList {};
        // "sky race 2" has 10 characters, so it is cut to 8 and put in upper case;
        // "schemeLongName" is cut too but keeps its case. "startb" fits and gives no note. The
        // menu entry only loses its leading spaces.
        QTest::newRow("options replace the identified fields as typed")
            << QStringList { u"--rom"_qs, u"<work>/cart/Skyrace.bin"_qs, u"--menu-entry"_qs,
                   u"  Skyrace, the long edition with extras"_qs, u"--rom-name"_qs, u"sky race 2"_qs,
                   u"--bankswitching"_qs, u"schemeLongName"_qs, u"--startup"_qs, u"startb"_qs }
            << QStringList { u"Skyrace, the long edition with extras"_qs, u"<work>/cart/Skyrace.bin"_qs, QString(),
                   u"SKY RACE"_qs, u"schemeLo"_qs, u"startb"_qs }
            << QStringList { u"--rom-name was cut to 8 characters: \"SKY RACE\"."_qs,
                   u"--bankswitching was cut to 8 characters: \"schemeLo\"."_qs };
        // The menu entry is the file name up to its first dot, "home-made", not "home-made.v2".
        // The ROM name comes from it in upper case, cut to 8 characters; no note is expected,
        // since nobody typed that name.
        QTest::newRow("an unrecognised ROM completed by hand")
            << QStringList { u"--rom"_qs, u"<work>/cart/home-made.v2.bin"_qs, u"--bankswitching"_qs, u"B2"_qs,
                   u"--startup"_qs, u"S1"_qs }
            << QStringList { u"home-made"_qs, u"<work>/cart/home-made.v2.bin"_qs, QString(), u"HOME-MAD"_qs,
                   u"B2"_qs, u"S1"_qs }
            << QStringList {};
        // Without a ROM the other fields may stay empty, so a plain line of the menu can be
        // stored.
        QTest::newRow("a menu entry alone")
            << QStringList { u"--menu-entry"_qs, u"Divider"_qs }
            << QStringList { u"Divider"_qs, QString(), QString(), QString(), QString(), QString() }
            << QStringList {};
        // Were the spaces taken as a path, the run would ask for a bankswitching scheme and a
        // startup module.
        QTest::newRow("a ROM path of spaces chooses nothing")
            << QStringList { u"--rom"_qs, u"   "_qs, u"--menu-entry"_qs, u"Divider"_qs }
            << QStringList { u"Divider"_qs, QString(), QString(), QString(), QString(), QString() }
            << QStringList {};
    }
    void addsOneEntry()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, notes);
        const auto run = cli(QStringList { u"add"_qs, u"games.vxn"_qs } + withWorkFolder(args));
        // With no notes the stream must be empty, not a lone line break; two notes give two lines,
        // each ended by one.
        QCOMPARE(QString::fromUtf8(run.err), notes.isEmpty() ? QString() : notes.join(u'\n') + u'\n');
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
        const auto read = readDefinitionFile(definitionPath("games.vxn"));
        QVERIFY2(read.ok(), qPrintable(read.message()));
        QCOMPARE(read->table.GameCount(), 1);
        QCOMPARE(fieldsOf(read->table.Games.first()), withWorkFolder(fields));
    }

    // --rom takes an archive that holds one ROM image; of several it names one, saving nothing.
    void romInAnArchive()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        const QString path = definitionPath("games.vxn");
        // The image lies in a subfolder. The stored path is the archive's path followed by the
        // path inside it, and identification goes by the image's own name.
        test::makeArchive(
            m_workFolder + u"one.zip"_qs, test::ArchiveKind::Zip, { { u"in/Skyrace.bin"_qs, "s" } });
        // The images are listed with b.bin first, yet the message is expected to suggest a.bin.
        test::makeArchive(m_workFolder + u"two.7z"_qs, test::ArchiveKind::SevenZip,
            { { u"b.bin"_qs, "b" }, { u"a.bin"_qs, "a" } });
        auto run = cli({ u"add"_qs, path, u"--rom"_qs, u"one.zip"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const auto read = readDefinitionFile(path);
        QVERIFY(read.ok());
        QCOMPARE(fieldsOf(read->table.Games.first()),
            withWorkFolder({ u"Skyrace Deluxe"_qs, u"<work>/one.zip/in/Skyrace.bin"_qs, QString(),
                u"SKYRACE"_qs, u"SCHEMEA"_qs, u"STARTA"_qs }));
        const QByteArray saved = test::readFile(path);
        // Scheme and startup are given so that the refusal can only be about the choice of image,
        // not about a missing field.
        run = cli({ u"add"_qs, path, u"--rom"_qs, u"two.7z"_qs, u"--bankswitching"_qs, u"B"_qs,
            u"--startup"_qs, u"S"_qs });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
            withWorkFolder({ u"The archive \"<work>/two.7z\" holds 2 ROM images; name one of them: "
                             u"\"<work>/two.7z/a.bin\".\n"_qs })
                .first());
        QCOMPARE(test::readFile(path), saved);
    }

    void appendsToAnExistingDefinition()
    {
        const QString path = definitionPath("games.vxn");
        QVERIFY(cli({ u"add"_qs, path, u"--menu-entry"_qs, u"First"_qs }).exitCode == 0);
        QVERIFY(cli({ u"add"_qs, path, u"--menu-entry"_qs, u"Second"_qs }).exitCode == 0);
        // The layout on disk: a line with the number of games, then six lines per game, empty
        // fields included, each ended by CR LF. The second run therefore has to raise the count
        // from 1 to 2 as well as append its lines.
        QCOMPARE(test::readFile(path),
            QByteArray("2\r\nFirst\r\n\r\n\r\n\r\n\r\n\r\nSecond\r\n\r\n\r\n\r\n\r\n\r\n"));
    }

    // The rows fix the order of the checks: menu entry, bankswitching, startup, ROM name. Each
    // later row supplies what the one before was refused for, so the next message comes up.
    void refusesAndSavesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing given") << QStringList() << u"Please enter a menu entry name."_qs;
        QTest::newRow("menu entry of spaces, the rest complete")
            << QStringList { u"--rom"_qs, u"/cart/Skyrace.bin"_qs, u"--menu-entry"_qs, u"    "_qs }
            << u"Please enter a menu entry name."_qs;
        // An explicit empty --rom-name overrides the name that would be taken from the file. It is
        // missing here as well, but the scheme is reported first.
        QTest::newRow("unrecognised ROM: bankswitching first")
            << QStringList { u"--rom"_qs, u"/cart/Other.bin"_qs, u"--rom-name"_qs, QString() }
            << u"Please enter a bankswitching scheme for this ROM."_qs;
        QTest::newRow("then startup") << QStringList { u"--rom"_qs, u"/cart/Other.bin"_qs, u"--rom-name"_qs,
            QString(), u"--bankswitching"_qs, u"B2"_qs }
                                      << u"Please enter a startup code module for this ROM."_qs;
        QTest::newRow("then ROM name") << QStringList { u"--rom"_qs, u"/cart/Other.bin"_qs, u"--rom-name"_qs,
            u"  "_qs, u"--bankswitching"_qs, u"B2"_qs, u"--startup"_qs, u"S1"_qs }
                                       << u"Please enter a ROM name for this ROM."_qs;
        // A definition keeps one field per line, so a break inside a field would shift all that
        // follow. A carriage return alone is refused too.
        QTest::newRow("a line break in a field")
            << QStringList { u"--menu-entry"_qs, u"Two\nlines"_qs }
            << u"The text of --menu-entry holds a line break, which a definition cannot store."_qs;
        QTest::newRow("a carriage return in a path")
            << QStringList { u"--menu-entry"_qs, u"x"_qs, u"--manual"_qs, u"/m\r.txt"_qs }
            << u"The text of --manual holds a line break, which a definition cannot store."_qs;
    }
    // Every row runs twice, against a definition that does not exist and against one that does:
    // the first must not be created, the second must keep its bytes.
    void refusesAndSavesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString missing = definitionPath("games.vxn");
        auto run = cli(QStringList { u"add"_qs, missing } + args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, message.toUtf8() + '\n');
        QVERIFY(!QFile::exists(missing));

        // Written afresh for each row, because init() removes only games.vxn.
        const QString existing = definitionPath("kept.vxn");
        const QByteArray before = "1\r\nKept\r\n\r\n\r\n\r\n\r\n\r\n";
        test::writeFile(existing, before);
        run = cli(QStringList { u"add"_qs, existing } + args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(test::readFile(existing), before);
    }

    void refusesAFullDefinition()
    {
        // Exactly at the limit: the count line says 5000 and 5000 games of six lines follow, so
        // the file is valid and only the 5001st game is refused.
        QByteArray full = "5000\r\n";
        for (int i = 0; i < 5000; ++i)
            full += "Game\r\n\r\n\r\n\r\n\r\n\r\n";
        const QString path = definitionPath("full.vxn");
        test::writeFile(path, full);
        const auto run = cli({ u"add"_qs, path, u"--menu-entry"_qs, u"One more"_qs });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("The definition is full: it holds at most 5000 games.\n"));
        QCOMPARE(test::readFile(path), full);
    }

    // Without the list nothing supplies scheme and startup, so both are given by hand. The run
    // then succeeds and the notice on standard error is its only complaint.
    void missingMasterListIsOnlyANotice()
    {
        const QString empty = m_workFolder + u"empty/"_qs;
        QVERIFY(QDir().mkpath(empty));
        const auto run = cli({ u"add"_qs, u"games.vxn"_qs, u"--rom"_qs, m_workFolder + u"cart/Skyrace.bin"_qs,
                                 u"--bankswitching"_qs, u"SCHEMEA"_qs, u"--startup"_qs, u"STARTA"_qs },
            empty);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err,
            "\"vxmmasterlist.txt\" was not found in the program folder \"" + empty.toUtf8() + "\".\n");
        const auto read = readDefinitionFile(definitionPath("games.vxn"));
        // value(0) gives a default entry if the table is empty, so that case fails in the
        // comparison instead of stopping the program.
        QVERIFY(read.ok());
        // Identified from the file name alone.
        QCOMPARE(fieldsOf(read->table.Games.value(0)),
            (QStringList { u"Skyrace"_qs, m_workFolder + u"cart/Skyrace.bin"_qs, QString(), u"SKYRACE"_qs, u"SCHEMEA"_qs,
                u"STARTA"_qs }));
    }

    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no definition") << QStringList { u"--menu-entry"_qs, u"x"_qs };
        QTest::newRow("two definitions")
            << QStringList { u"a.vxn"_qs, u"b.vxn"_qs, u"--menu-entry"_qs, u"x"_qs };
        QTest::newRow("unknown option") << QStringList { u"a.vxn"_qs, u"--title"_qs, u"x"_qs };
        // The option comes last on the command line, so there is nothing left to be its value.
        QTest::newRow("option without its value") << QStringList { u"a.vxn"_qs, u"--menu-entry"_qs };
    }
    void wrongUsage()
    {
        QFETCH(QStringList, args);
        const auto run = cli(QStringList { u"add"_qs } + args);
        QCOMPARE(run.exitCode, 2);
        // The reason in one line, then where to read the usage.
        QVERIFY2(run.err.endsWith("\nTry 'vexmire-cli add --help'.\n") && run.err.count('\n') == 2,
            run.err.constData());
        // No test here creates a.vxn, so it exists only if one of these runs saved it.
        QVERIFY(!QFile::exists(definitionPath("a.vxn")));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCliAdd)
#include "tst_cli_add.moc"
