// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/definition/DefinitionFile.h"

#include "../core/tst_burn_fixture.h"

#include <QDir>
#include <QTest>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

using Commands = QList<QStringList>;

// What the device needs of a card and what a typed text could not show, said by vexmire-cli:
// each row a command run on a fresh working folder, its exact standard error (its first line
// for wrong usage, whose usage text follows), its status, and whether it left every file as
// it was.
//
// The working folder ("<w>/" in the rows): the program folder "pf" (a master list that knows
// SKYRACE and MOON, the modules SCHEMEA and STARTA), program folders "nobank" and
// "nostart" without one module folder, a file "pffile"; images in "roms" (Skyrace.bin
// known, Homebrew.bin not) and "roms2" (two known ones); "d.vxn" of three games, the third
// naming the module "NOPE"; "many.vxn" of seven games naming "NOPE"; "junk.vxn" not read
// whole; an empty "card".
class TestCliNotes : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Root of the row's working folder. Paths are built by plain concatenation, as in m_work +
    // "pf/...", so it has to end in a slash; init gets it from test::folder.
    QString m_work;

    // Replaces the placeholder with the real folder: with m_work "/tmp/x/", "<w>/pf" becomes
    // "/tmp/x/pf". The text is taken by value, so the row's data stays as written, and a text
    // without the placeholder comes back unchanged.
    QString expand(QString text) const { return text.replace(u"<w>/"_s, m_work); }
    QStringList expand(QStringList texts) const
    {
        for (QString &text : texts)
            text = expand(text);
        return texts;
    }

    // A failing QVERIFY returns from this helper alone, not from init, which goes on to its next
    // line. The failure is still recorded, and Qt Test then does not run the test function for
    // that row.
    void writeDefinition(const QString &name, const QList<GameEntry> &games) const
    {
        GameTable table;
        table.Games = games;
        QVERIFY(writeDefinitionFile(m_work + name, table).ok());
    }

    // Runs the command with the program folder: named by --program-folder, or by the
    // environment when it begins with "env:".
    test::ProcessResult run(const QString &programFolder, const QStringList &args) const
    {
        // With "env:<w>/gone" the first four characters are dropped and the rest is expanded, then
        // handed over through the environment; any other value goes to runCli as the folder
        // itself.
        if (!programFolder.startsWith(u"env:"))
            return test::runCli(expand(programFolder), expand(args), m_work);
        qputenv("VEXMIRE_PROGRAM_FOLDER", expand(programFolder.mid(4)).toUtf8());
        auto result = test::runProgram(test::cliProgram(), expand(args), m_work);
        // The variable is set in the test process itself, so it has to go before the next row
        // runs. The result is kept in a variable first because the program must have ended before
        // the variable is removed.
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
        return result;
    }

private Q_SLOTS:
    // Runs before each row, so no row sees what another one wrote. Assigning the new QTemporaryDir
    // destroys the former one, which removes its folder; that is why no cleanup slot is needed.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_work = test::folder(m_dir->path());
        test::writeFile(m_work + u"pf/vxmmasterlist.txt"_s,
            "Skyrace Deluxe\tSKYRACE\tx\tSCHEMEA\tSTARTA\nMoonbase\tMOON\tx\tSCHEMEA\tSTARTA\n");
        test::writeFile(m_work + u"pf/banking/SCHEMEA.bnk"_s, "bank");
        // Letter case aside: "starta" is the module STARTA.
        test::writeFile(m_work + u"pf/startup/starta.STR"_s, "start");
        // Each of these two folders lacks exactly one module folder, so a refusal in the rows
        // below can only be about the folder it names.
        test::writeFile(m_work + u"nobank/startup/STARTA.str"_s, "start");
        test::writeFile(m_work + u"nostart/banking/SCHEMEA.bnk"_s, "bank");
        test::writeFile(m_work + u"pffile"_s, "not a folder");
        test::writeFile(m_work + u"roms/Skyrace.bin"_s, "sky");
        test::writeFile(m_work + u"roms/Homebrew.bin"_s, "home");
        test::writeFile(m_work + u"roms2/Skyrace.bin"_s, "sky");
        test::writeFile(m_work + u"roms2/Moon.bin"_s, "moon");
        QVERIFY(QDir().mkpath(m_work + u"card"_s));
        // Entry 2 has a menu entry and no image, and it still takes a number, so Homebrew is entry
        // 3 in the expected notes. Of the modules named here only NOPE is absent from "pf", so one
        // note is expected, not two.
        writeDefinition(u"d.vxn"_s,
            { test::entry(u"Skyrace Deluxe"_s, m_work + u"roms/Skyrace.bin"_s, QString(), u"SKYRACE"_s,
                  u"SCHEMEA"_s, u"STARTA"_s),
                test::entry(u"Divider"_s),
                test::entry(u"Homebrew"_s, m_work + u"roms/Homebrew.bin"_s, QString(), u"HOMEBREW"_s, u"NOPE"_s,
                    u"starta"_s) });
        QList<GameEntry> many;
        // Counting from 1 makes the number in the menu entry the same as the entry's number, which
        // the expected text of the "first five" row relies on. STARTA exists, so each game gives
        // one note, for NOPE.
        for (int k = 1; k <= 7; ++k)
            many.append(test::entry(u"G%1"_s.arg(k), QString(), QString(), u"G%1"_s.arg(k), u"NOPE"_s, u"STARTA"_s));
        writeDefinition(u"many.vxn"_s, many);
        test::writeFile(m_work + u"junk.vxn"_s, test::crlf({ "1", "One", "", "", "", "", "", "left outside" }));
    }

    // Qt Test builds all rows before the first init, when m_work is still empty. Rows must
    // therefore write "<w>/" for the working folder and leave it to the test function to expand
    // it.
    void notesAndRefusals_data()
    {
        // Commands run beforehand with the same program folder as the row's own command; each has
        // to exit with 0 or the row fails.
        QTest::addColumn<Commands>("setup");
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("out"); // "*": not compared
        // False is a demand too: the row then fails if the command left every file as it was.
        QTest::addColumn<bool>("unchanged");

        const QString nope
            = u"Entry 3 (\"Homebrew\") names the bankswitching module \"NOPE\", which the program folder does not hold.\n"_s;
        const QString pf = u"<w>/pf"_s;

        // A card the device can play.
        QTest::newRow("burn notes a module the program folder lacks")
            << Commands {} << pf << QStringList { u"burn"_s, u"d.vxn"_s, u"card"_s } << 0 << nope
            << u"Burn complete.\n"_s << false;
        // The four copies are the images Skyrace.bin and Homebrew.bin and the two modules of "pf".
        // The card is empty, so nothing can be kept or deleted; NOPE has no file to copy.
        QTest::newRow("update notes it")
            << Commands {} << pf << QStringList { u"update"_s, u"d.vxn"_s, u"card"_s } << 0 << nope
            << u"Update complete: 4 copied, 0 kept, 0 deleted.\n"_s << false;
        QTest::newRow("dry run notes it, touching nothing")
            << Commands {} << pf << QStringList { u"burn"_s, u"--dry-run"_s, u"d.vxn"_s, u"card"_s } << 0 << nope
            << u"*"_s << true;
        // The burn in the setup makes the card match. A module the program folder lacks is noted
        // but is no difference, so the status stays 0.
        QTest::newRow("check notes it, also when the card matches")
            << Commands { { u"burn"_s, u"d.vxn"_s, u"card"_s } } << pf
            << QStringList { u"check"_s, u"d.vxn"_s, u"card"_s } << 0 << nope
            << u"The card matches the definition.\n"_s << true;
        // The card is still empty here, so check finds differences and exits with 3; the note on
        // standard error is the same as for a matching card.
        QTest::newRow("check of a card that differs notes it too")
            << Commands {} << pf << QStringList { u"check"_s, u"d.vxn"_s, u"card"_s } << 3 << nope << u"*"_s
            << true;
        // Both %1 in the text are filled by the one arg(k). Seven games name NOPE and five are
        // listed, which leaves the "and 2 more." of the row below.
        QString fiveOfSeven;
        for (int k = 1; k <= 5; ++k)
            fiveOfSeven += u"Entry %1 (\"G%1\") names the bankswitching module \"NOPE\", which the program folder "
                           u"does not hold.\n"_s.arg(k);
        QTest::newRow("the first five, then how many more")
            << Commands {} << pf << QStringList { u"update"_s, u"--dry-run"_s, u"many.vxn"_s, u"card"_s } << 0
            << fiveOfSeven + u"and 2 more.\n"_s << u"*"_s << true;
        QTest::newRow("--program-folder that does not exist")
            << Commands {} << u"<w>/no such"_s << QStringList { u"burn"_s, u"d.vxn"_s, u"card"_s } << 2
            << u"The program folder \"<w>/no such\" does not exist.\n"_s << QString() << true;
        // A plain file in place of the folder is refused with the same words as a missing one,
        // also by a command that touches no card.
        QTest::newRow("--program-folder that is a file")
            << Commands {} << u"<w>/pffile"_s
            << QStringList { u"add"_s, u"d.vxn"_s, u"--menu-entry"_s, u"More"_s } << 2
            << u"The program folder \"<w>/pffile\" does not exist.\n"_s << QString() << true;
        QTest::newRow("VEXMIRE_PROGRAM_FOLDER that does not exist")
            << Commands {} << u"env:<w>/gone"_s << QStringList { u"show"_s, u"d.vxn"_s } << 2
            << u"The program folder \"<w>/gone\" does not exist.\n"_s << QString() << true;
        QTest::newRow("burn without a \"banking\" folder")
            << Commands {} << u"<w>/nobank"_s << QStringList { u"burn"_s, u"d.vxn"_s, u"card"_s } << 1
            << u"The program folder \"<w>/nobank/\" holds no \"banking\" folder, so the card would get no "
               u"bankswitching modules.\n"_s
            << QString() << true;
        QTest::newRow("update without a \"startup\" folder")
            << Commands {} << u"<w>/nostart"_s << QStringList { u"update"_s, u"d.vxn"_s, u"card"_s } << 1
            << u"The program folder \"<w>/nostart/\" holds no \"startup\" folder, so the card would get no "
               u"startup modules.\n"_s
            << QString() << true;
        // The option follows the file and the card here, while the earlier dry run puts it before
        // them; both orders have to work. The dry run is refused just as the real burn would be.
        QTest::newRow("dry run without a \"banking\" folder")
            << Commands {} << u"<w>/nobank"_s
            << QStringList { u"burn"_s, u"d.vxn"_s, u"card"_s, u"--dry-run"_s } << 1
            << u"The program folder \"<w>/nobank/\" holds no \"banking\" folder, so the card would get no "
               u"bankswitching modules.\n"_s
            << QString() << true;

        // What a typed text could not show; the entry is stored all the same.
        QTest::newRow("add: --rom names no file")
            << Commands {} << pf
            << QStringList { u"add"_s, u"d.vxn"_s, u"--rom"_s, u"roms/Gone.bin"_s, u"--bankswitching"_s,
                   u"SCHEMEA"_s, u"--startup"_s, u"STARTA"_s }
            << 0
            << u"--rom names no file that can be read: \"<w>/roms/Gone.bin\" (No such file or directory). The entry "
               u"holds the path all the same.\n"_s
            << QString() << false;
        QTest::newRow("add: --manual names a folder")
            << Commands {} << pf
            << QStringList { u"add"_s, u"d.vxn"_s, u"--menu-entry"_s, u"Notes"_s, u"--manual"_s, u"roms"_s } << 0
            << u"--manual names no file that can be read: \"<w>/roms\" (It is a folder). The entry holds the path "
               u"all the same.\n"_s
            << QString() << false;
        // The name is put in capitals as well as cut: "toolongname" has 11 characters, and the 8
        // kept read "TOOLONGN".
        QTest::newRow("add: --rom-name cut to its field")
            << Commands {} << pf
            << QStringList { u"add"_s, u"d.vxn"_s, u"--menu-entry"_s, u"Long"_s, u"--rom-name"_s, u"toolongname"_s }
            << 0 << u"--rom-name was cut to 8 characters: \"TOOLONGN\".\n"_s << QString() << false;
        // Spaces and the comma count towards the 40 characters, so the text ends at the first
        // letter of "longer".
        QTest::newRow("add: --menu-entry cut to its field")
            << Commands {} << pf
            << QStringList { u"add"_s, u"d.vxn"_s, u"--menu-entry"_s,
                   u"A menu entry of fifty-five characters, longer than forty"_s }
            << 0 << u"--menu-entry was cut to 40 characters: \"A menu entry of fifty-five characters, l\".\n"_s
            << QString() << false;
        // The "é" can be held and stays; each of the other two characters turns into one question
        // mark.
        QTest::newRow("add: a character MENU.VXM cannot hold")
            << Commands {} << pf << QStringList { u"add"_s, u"d.vxn"_s, u"--menu-entry"_s, u"Café 日本"_s } << 0
            << u"--menu-entry holds characters that MENU.VXM cannot hold; the card shows \"Café ??\".\n"_s
            << QString() << false;
        // The expected text holds the cut alone: edit says nothing about LONGSTAR, or about entry
        // 3's NOPE, being absent from the program folder. Such notes belong to burn, update and
        // check.
        QTest::newRow("edit: a module name cut to its field")
            << Commands {} << pf
            << QStringList { u"edit"_s, u"d.vxn"_s, u"3"_s, u"--startup"_s, u"LONGSTARTUP"_s } << 0
            << u"--startup was cut to 8 characters: \"LONGSTAR\".\n"_s << QString() << false;
        QTest::newRow("edit: --bankswitching both cut and beyond MENU.VXM")
            << Commands {} << pf
            << QStringList { u"edit"_s, u"d.vxn"_s, u"1"_s, u"--bankswitching"_s, u"ΣΧΗΜΑ-ΑΛΦΑ"_s } << 0
            << u"--bankswitching was cut to 8 characters: \"ΣΧΗΜΑ-ΑΛ\".\n"
               u"--bankswitching holds characters that MENU.VXM cannot hold; the card shows \"\?\?\?\?\?-\?\?\".\n"_s
            << QString() << false;

        // Add all says how many of the images it added the definition already held.
        QTest::newRow("add-all of an image already held")
            << Commands {} << pf << QStringList { u"add-all"_s, u"d.vxn"_s, u"roms"_s } << 0
            << u"1 of them was already in the definition.\n"_s
            << u"Added 1 game; the definition now holds 4.\n"_s << false;
        // The setup creates the definition with 2 games, and the second run adds the same 2 again,
        // giving 4: images already held are counted in the message, not skipped.
        QTest::newRow("add-all run twice")
            << Commands { { u"add-all"_s, u"twice.vxn"_s, u"roms2"_s } } << pf
            << QStringList { u"add-all"_s, u"twice.vxn"_s, u"roms2"_s } << 0
            << u"2 of them were already in the definition.\n"_s
            << u"Added 2 games; the definition now holds 4.\n"_s << false;
        QTest::newRow("add-all of new images says nothing more")
            << Commands {} << pf << QStringList { u"add-all"_s, u"new.vxn"_s, u"roms2"_s } << 0 << QString()
            << u"Added 2 games; the definition now holds 2.\n"_s << false;

        // remove, move and edit refuse as the window's rules do, changing nothing.
        QTest::newRow("remove: no such entry")
            << Commands {} << pf << QStringList { u"remove"_s, u"d.vxn"_s, u"1"_s, u"4"_s } << 1
            << u"The definition \"<w>/d.vxn\" holds 3 games; it has no entry 4. Nothing was changed.\n"_s
            << QString() << true;
        QTest::newRow("remove: not a number")
            << Commands {} << pf << QStringList { u"remove"_s, u"d.vxn"_s, u"2x"_s } << 2
            << u"remove takes a definition file and the numbers of entries (as show numbers them).\n"_s
            << QString() << true;
        // A well-formed number beyond the last entry is found out only against the definition,
        // hence status 1; "2x" above and 0 below are wrong usage, status 2.
        QTest::newRow("move: no such place")
            << Commands {} << pf << QStringList { u"move"_s, u"d.vxn"_s, u"1"_s, u"9"_s } << 1
            << u"The definition \"<w>/d.vxn\" holds 3 games; it has no entry 9. Nothing was changed.\n"_s
            << QString() << true;
        QTest::newRow("edit: entry 0")
            << Commands {} << pf << QStringList { u"edit"_s, u"d.vxn"_s, u"0"_s } << 2
            << u"edit takes a definition file, the number of an entry (as show numbers it) and the options of the "
               u"entry.\n"_s
            << QString() << true;
        // A startup of one space counts as empty, and entry 1 has an image, so the edit is
        // refused.
        QTest::newRow("edit: OK's checks")
            << Commands {} << pf << QStringList { u"edit"_s, u"d.vxn"_s, u"1"_s, u"--startup"_s, u" "_s } << 1
            << u"Please enter a startup code module for this ROM.\n"_s << QString() << true;
        QTest::newRow("remove from a definition not read whole")
            << Commands {} << pf << QStringList { u"remove"_s, u"junk.vxn"_s, u"1"_s } << 1
            << u"The definition \"<w>/junk.vxn\" was not read whole: line 8 holds text past the 1 game read. "
               u"Nothing was changed; --force goes on with the 1 game read.\n"_s
            << QString() << true;
        // The warning remains but loses its sentence about nothing being changed, and the status
        // is 0. The file has to differ afterwards.
        QTest::newRow("--force removes from it")
            << Commands {} << pf << QStringList { u"remove"_s, u"--force"_s, u"junk.vxn"_s, u"1"_s } << 0
            << u"The definition \"<w>/junk.vxn\" was not read whole: line 8 holds text past the 1 game read.\n"_s
            << QString() << false;
    }
    void notesAndRefusals()
    {
        QFETCH(Commands, setup);
        QFETCH(QString, programFolder);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, out);
        QFETCH(bool, unchanged);
        for (const QStringList &command : setup) {
            const auto done = run(programFolder, command);
            QVERIFY2(done.exitCode == 0, done.err.constData());
        }
        // Taken after the setup, so that only what the command under test does counts as a change.
        const auto before = test::snapshot(m_work);
        const auto result = run(programFolder, args);
        QCOMPARE(result.exitCode, status);
        const QString shown = QString::fromUtf8(result.err);
        // Status 2 means wrong usage, where the usage text follows the message, so only the
        // beginning is compared. For other statuses the whole text must be equal, which also
        // catches an unexpected extra note.
        if (status == 2)
            QVERIFY2(shown.startsWith(expand(err)), qPrintable(shown));
        else
            QCOMPARE(shown, expand(err));
        if (out != u"*")
            QCOMPARE(QString::fromUtf8(result.out), out);
        if (unchanged)
            QCOMPARE(test::snapshot(m_work), before);
        else
            QVERIFY(test::snapshot(m_work) != before);
    }
};

} // namespace

// The class is defined in this .cpp, so the moc output has to be included below it, where the
// class is complete.
VEXMIRE_TEST_MAIN(TestCliNotes)
#include "tst_cli_notes.moc"
