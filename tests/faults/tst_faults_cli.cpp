// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"

#include "../core/tst_burn_fixture.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QTest>

#include <cerrno>

using namespace vexmire;

namespace {

// Runs the command-line program as an unprivileged user against files and folders whose permission
// bits refuse it, and checks the message on stderr, the exit code and that nothing on disk
// changed. Each data row gets its own fixture and a valid definition from init(), so a row may
// lock what it needs without touching the next. Both tests keep one order: open the whole tree to
// everyone, lock one thing, run the program, then compare with copies taken before the lock. The
// opening has to come first, as it would undo the lock.
GameTable oneGame(const QString &rom)
{
    GameTable table;
    table.Games.append(test::entry(u"Pitfall"_qs, rom, QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
    return table;
}

QFileDevice::Permissions readOnlyForAll()
{
    return QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

QFileDevice::Permissions openForAll()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
}

} // namespace

// vexmire-cli run as an unprivileged user, so that permission bits count also when the
// tests run as root: every refusal prints the message that names the file and the reason,
// exits 1, and changes nothing.
class TestFaultsCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::BurnFixture> m_fx;
    QString m_definition;

    QString root() const { return m_fx->root(); }

    // Puts "--program-folder" ahead of the row's own arguments, so that each run reads the master
    // list and modules of the fixture.
    test::ProcessResult cli(const QStringList &args)
    {
        return test::runUnprivileged(test::binFolder() + u"vexmire-cli"_qs,
            QStringList { u"--program-folder"_qs, m_fx->program() } + args, root());
    }

private Q_SLOTS:
    void init()
    {
        VEXMIRE_REQUIRE_FACILITY(test::unprivilegedProblem());
        m_fx = std::make_unique<test::BurnFixture>();
        test::writeFile(m_fx->program() + u"vxmmasterlist.txt"_qs, "Pitfall!\tPIT\t\tF8\tST\n");
        test::writeFile(root() + u"roms/pit.bin"_qs, "image");
        test::writeFile(root() + u"roms/other.bin"_qs, "other image");
        // A second copy of the image, below a folder that one row makes unsearchable while "roms"
        // inside it keeps its own bits.
        test::writeFile(root() + u"locked/roms/pit.bin"_qs, "image");
        m_definition = root() + u"defs/games.vxn"_qs;
        QDir().mkpath(root() + u"defs"_qs);
        QVERIFY(writeDefinitionFile(m_definition, oneGame(root() + u"roms/pit.bin"_qs)).ok());
    }

    void cleanup()
    {
        // The fixture's removal opens again what a test locked.
        m_fx.reset();
    }

    // A definition that may not be replaced, or a folder that takes no new file.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("newFile"); // the definition does not exist yet
        // Gives five rows: each command over the read-only file, and a new-file row for "add" and
        // "add-all" only, since "sort" works on a definition that is already there.
        for (const QString &command : { u"sort"_qs, u"add"_qs, u"add-all"_qs }) {
            QTest::addRow("%s over a read-only file", qPrintable(command)) << command << false;
            if (command != u"sort"_qs)
                QTest::addRow("%s, new file in a read-only folder", qPrintable(command)) << command << true;
        }
    }
    void saveRefused()
    {
        QFETCH(QString, command);
        QFETCH(bool, newFile);
        const QString definition = newFile ? root() + u"defs/new.vxn"_qs : m_definition;
        QStringList args { command, definition };
        if (command == u"add"_qs)
            args << u"--menu-entry"_qs << u"By hand"_qs;
        if (command == u"add-all"_qs)
            args << root() + u"roms"_qs;
        // The copy is of "games.vxn" in both kinds of row: when the command names "new.vxn", this
        // is the neighbour that must stay untouched.
        const QByteArray before = test::readFile(m_definition);
        test::openToEveryone(root());
        // The definition is read-only to all; its folder is writable only for a new file's
        // row, where the folder is read-only instead.
        QVERIFY(QFile::setPermissions(root() + u"defs"_qs,
            newFile ? readOnlyForAll() | QFileDevice::ExeOther | QFileDevice::ExeOwner : openForAll()));
        // Replacing a file by a rename needs write permission on the folder alone, and in the rows
        // for an existing file the folder is open. The refusal there has to come from the file's
        // own bits.
        QVERIFY(QFile::setPermissions(m_definition, readOnlyForAll()));

        const auto run = cli(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), u"Could not write \"%1\": Permission denied."_qs.arg(definition) + u'\n');
        QCOMPARE(test::readFile(m_definition), before);
        QVERIFY(!QFileInfo::exists(root() + u"defs/new.vxn"_qs));
        // Hidden names count too, so a temporary file left by the refused save would show up as a
        // second entry.
        QCOMPARE(QDir(root() + u"defs"_qs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList(u"games.vxn"_qs));
    }

    void unreadableInput_data()
    {
        QTest::addColumn<QStringList>("args"); // "@" stands for the fixture's root
        QTest::addColumn<QString>("unreadable"); // made unreadable, relative to the root
        QTest::addColumn<QString>("message"); // "@" likewise
        // The master list is needed by four commands, which must all fail with the same text, so
        // path and message are shared by their rows.
        const QString masterList = u"prog/vxmmasterlist.txt"_qs;
        const QString noMasterList
            = u"Could not read \"@prog/vxmmasterlist.txt\": Permission denied."_qs;
        QTest::newRow("master list, identify")
            << QStringList { u"identify"_qs, u"@roms/pit.bin"_qs } << masterList << noMasterList;
        QTest::newRow("master list, scan")
            << QStringList { u"scan"_qs, u"@roms"_qs } << masterList << noMasterList;
        QTest::newRow("master list, add-all") << QStringList { u"add-all"_qs, u"@defs/games.vxn"_qs,
            u"@roms"_qs } << masterList << noMasterList;
        QTest::newRow("master list, add --rom")
            << QStringList { u"add"_qs, u"@defs/games.vxn"_qs, u"--rom"_qs, u"@roms/other.bin"_qs }
            << masterList << noMasterList;
        // The message ends the folder in a slash although the argument "@roms" has none.
        const QString noRoms = u"Could not list the folder \"@roms/\": Permission denied."_qs;
        QTest::newRow("ROM folder, scan") << QStringList { u"scan"_qs, u"@roms"_qs } << u"roms"_qs << noRoms;
        QTest::newRow("ROM folder, add-all")
            << QStringList { u"add-all"_qs, u"@defs/games.vxn"_qs, u"@roms"_qs } << u"roms"_qs << noRoms;
        // Here the parent loses its bits, not the listed folder, yet the message must name the
        // folder that was asked for.
        QTest::newRow("ROM folder behind an unsearchable folder, scan")
            << QStringList { u"scan"_qs, u"@locked/roms"_qs } << u"locked"_qs
            << u"Could not list the folder \"@locked/roms/\": Permission denied."_qs;
        QTest::newRow("definition, show")
            << QStringList { u"show"_qs, u"@defs/games.vxn"_qs } << u"defs/games.vxn"_qs
            << u"Could not read \"@defs/games.vxn\": Permission denied."_qs;
        QTest::newRow("definition, add")
            << QStringList { u"add"_qs, u"@defs/games.vxn"_qs, u"--menu-entry"_qs, u"X"_qs }
            << u"defs/games.vxn"_qs
            << u"Could not read \"@defs/games.vxn\": Permission denied."_qs;
        // The burn's checks: a module folder, a module, a ROM image that cannot be read.
        QTest::newRow("module folder, burn")
            << QStringList { u"burn"_qs, u"@defs/games.vxn"_qs, u"@card"_qs } << u"prog/banking"_qs
            << u"Could not list the folder \"@prog/banking/\": Permission denied."_qs;
        QTest::newRow("module, burn")
            << QStringList { u"burn"_qs, u"@defs/games.vxn"_qs, u"@card"_qs } << u"prog/startup/st.str"_qs
            << u"Could not read \"@prog/startup/st.str\": Permission denied."_qs;
        // The message adds which entry uses the image, counted from 1: "Pitfall" is the first and
        // only game of the table.
        QTest::newRow("ROM image, burn")
            << QStringList { u"burn"_qs, u"@defs/games.vxn"_qs, u"@card"_qs } << u"roms/pit.bin"_qs
            << u"Could not read \"@roms/pit.bin\": Permission denied. It is the ROM image of entry 1 (\"Pitfall\")."_qs;
    }
    void unreadableInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, unreadable);
        QFETCH(QString, message);
        // The root is known only once the fixture exists, so "@roms/pit.bin" becomes a full path
        // here. The unreadable path has no "@" and is joined to the root where it is used.
        for (QString &arg : args)
            arg.replace(u'@', root());
        message.replace(u'@', root());
        test::writeFile(root() + u"card/photo.jpg"_qs, "the user's own file");
        test::openToEveryone(root());
        // The card takes writes from anyone, so that only the unreadable file stops the burn.
        QVERIFY(QFile::setPermissions(root() + u"card"_qs, openForAll()));
        // Both copies are taken before the lock, because in two rows the definition is itself the
        // file that becomes unreadable.
        const QByteArray definitionBefore = test::readFile(m_definition);
        const auto cardBefore = test::snapshot(root() + u"card"_qs);
        // Leaves the owner's write bit alone: a file can no longer be read, and a folder can be
        // neither listed nor searched.
        QVERIFY(QFile::setPermissions(root() + unreadable, QFileDevice::WriteOwner));

        const auto run = cli(args);
        QCOMPARE(QString::fromUtf8(run.err), message + u'\n');
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // Access is given back before the comparison, which could not read a locked definition
        // when the tests do not run as root.
        QVERIFY(QFile::setPermissions(root() + unreadable, openForAll()));
        QCOMPARE(test::readFile(m_definition), definitionBefore);
        // Checked for every row, the burns included: a burn that meets an unreadable module or
        // image must stop before it writes to the card or deletes from it.
        QCOMPARE(test::snapshot(root() + u"card"_qs), cardBefore);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestFaultsCli)
#include "tst_faults_cli.moc"
