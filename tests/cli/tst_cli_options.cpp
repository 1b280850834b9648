// SPDX-License-Identifier: GPL-3.0-or-later
// The options every command takes come from the table of commands alone: what it does not
// list is refused before the command runs, the help names what it lists.
#include "cli/CliHelp.h"
#include "cli/CommandTable.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;
using namespace vexmire::cli;
using namespace Qt::StringLiterals;

namespace {

// Every option some command takes.
QList<CommandOption> everyOption()
{
    QList<CommandOption> options;
    QSet<QString> seen;
    for (const Command &command : commandTable()) {
        for (const CommandOption &option : acceptedOptions(command)) {
            if (!seen.contains(option.name)) {
                seen.insert(option.name);
                options.append(option);
            }
        }
    }
    return options;
}

bool accepts(const Command &command, const QString &name)
{
    const QList<CommandOption> accepted = acceptedOptions(command);
    return std::any_of(accepted.cbegin(), accepted.cend(),
        [&name](const CommandOption &option) { return option.name == name; });
}

} // namespace

class TestCliOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_work;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_work + u"program"_s, args, m_work);
    }

    QStringList entries() const
    {
        return QDir(m_work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_work = m_dir->path() + u'/';
        QVERIFY(QDir().mkpath(m_work + u"program"_s));
        QVERIFY(QDir().mkpath(m_work + u"card"_s));
        test::writeFile(m_work + u"a.vxn"_s, test::crlf({ "0" }));
    }

    // A saving command's option given to another command is refused as wrong usage, before a
    // file is read or written; --force included, which only the saving commands take.
    void optionsNotInTheTableAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("option");
        for (const Command &command : commandTable()) {
            for (const CommandOption &option : everyOption()) {
                if (accepts(command, option.name))
                    continue;
                QStringList args { command.name, u"a.vxn"_s, u"card"_s, u"--"_s + option.name };
                if (option.takesValue())
                    args.append(u"x"_s);
                QTest::addRow("%s --%s", qPrintable(command.name), qPrintable(option.name)) << args << option.name;
            }
        }
    }
    void optionsNotInTheTableAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, option);
        const QByteArray before = test::readFile(m_work + u"a.vxn"_s);
        const QStringList entriesBefore = entries();
        const test::ProcessResult result = cli(args);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(QString::fromUtf8(result.err),
            u"Unknown option \"--%1\".\nTry 'vexmire-cli %2 --help'.\n"_s.arg(option, args.first()));
        QCOMPARE(test::readFile(m_work + u"a.vxn"_s), before);
        QCOMPARE(entries(), entriesBefore);
    }

    // Each option the table gives a command reaches it: given with too few arguments, the
    // command itself answers (its own wrong-usage line), not the parse.
    void optionsInTheTableReachTheCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        for (const Command &command : commandTable()) {
            for (const CommandOption &option : acceptedOptions(command)) {
                QStringList args { command.name, u"--"_s + option.name };
                if (option.takesValue())
                    args.append(u"x"_s);
                // A command that takes no arguments is given one too many instead.
                if (command.synopsis.isEmpty())
                    args.append(u"extra"_s);
                QTest::addRow("%s --%s", qPrintable(command.name), qPrintable(option.name)) << args;
            }
        }
    }
    void optionsInTheTableReachTheCommand()
    {
        QFETCH(QStringList, args);
        const test::ProcessResult result = cli(args);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith(args.first().toUtf8() + " takes "), result.err.constData());
    }

    // "--" ends the options, so that a file whose name starts with a dash can be named.
    void doubleDashEndsTheOptions()
    {
        test::writeFile(m_work + u"--force"_s, test::crlf({ "1", "One", "", "", "ONE", "F8", "" }));
        const test::ProcessResult result = cli({ u"show"_s, u"--"_s, u"--force"_s });
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("1\tOne\t\t\tONE\tF8\t\n"));
    }

    // The help lists every command with its arguments and every option it takes, in lines
    // that fit a terminal of 80 columns.
    void helpFollowsTheTable()
    {
        const QString help = helpText();
        for (const Command &command : commandTable()) {
            QVERIFY2(help.contains(u"\n  "_s + command.name + u' ' + command.synopsis + u"  "_s),
                qPrintable(command.name));
            for (const CommandOption &option : command.options)
                QVERIFY2(help.contains(u"--"_s + option.name), qPrintable(option.name));
        }
        for (const QString &line : help.split(u'\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
        // Each command's options stand under it, --force under those that take it.
        const auto table = commandTable();
        for (std::size_t k = 0; k < table.size(); ++k) {
            const qsizetype start = help.indexOf(u"\n  "_s + table[k].name + u' ');
            const qsizetype end
                = k + 1 < table.size() ? help.indexOf(u"\n  "_s + table[k + 1].name + u' ') : help.indexOf(u"\n\n", start);
            const QString block = help.mid(start, end - start);
            for (const CommandOption &option : everyOption())
                QVERIFY2(block.contains(u"      --"_s + option.name + u' ') == accepts(table[k], option.name),
                    qPrintable(table[k].name + u" --"_s + option.name));
        }
    }

    // `COMMAND --help`: that command's synopsis, its options and the exit statuses, and
    // nothing of the other commands.
    void commandHelp_data()
    {
        QTest::addColumn<QString>("name");
        for (const Command &command : commandTable())
            QTest::newRow(qPrintable(command.name)) << command.name;
    }
    void commandHelp()
    {
        QFETCH(QString, name);
        const Command &command = *findCommand(name);
        const test::ProcessResult result = cli({ name, u"--help"_s });
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        const QString help = QString::fromUtf8(result.out);
        const QStringList lines = help.split(u'\n');
        QVERIFY2(lines.first().startsWith(u"Usage: vexmire-cli [--program-folder DIR] "_s + name + u' ' + command.synopsis),
            qPrintable(help));
        for (const CommandOption &option : everyOption())
            QVERIFY2(help.contains(u"\n  --"_s + option.name + u' ') == accepts(command, option.name),
                qPrintable(option.name));
        QVERIFY(help.contains(u"\n  -h, --help "_s));
        QVERIFY2(help.contains(u"\nExit status:\n  0 "_s) && help.contains(u"\n  1 "_s) && help.contains(u"\n  2 "_s),
            qPrintable(help));
        QCOMPARE(help.contains(u"\n  3 "_s), !command.moreStatuses.isEmpty());
        for (const Command &other : commandTable()) {
            if (other.name != name)
                QVERIFY2(!help.contains(other.help), qPrintable(other.name));
        }
        for (const QString &line : lines)
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }

    // A usage error: its reason in one line, in the quoting of every message, and where to
    // read the usage; never the whole usage, which would scroll the reason away.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown command") << QStringList { u"burnn"_s, u"a.vxn"_s }
                                         << u"Unknown command \"burnn\".\nTry 'vexmire-cli --help'.\n"_s;
        QTest::newRow("unknown option") << QStringList { u"sort"_s, u"a.vxn"_s, u"--forse"_s }
                                        << u"Unknown option \"--forse\".\nTry 'vexmire-cli sort --help'.\n"_s;
        QTest::newRow("unknown short option") << QStringList { u"show"_s, u"-x"_s, u"a.vxn"_s }
                                              << u"Unknown option \"-x\".\nTry 'vexmire-cli show --help'.\n"_s;
        QTest::newRow("value missing") << QStringList { u"add"_s, u"a.vxn"_s, u"--rom"_s }
                                       << u"Missing value after \"--rom\".\nTry 'vexmire-cli add --help'.\n"_s;
        QTest::newRow("value to a switch")
            << QStringList { u"burn"_s, u"a.vxn"_s, u"card"_s, u"--dry-run=yes"_s }
            << u"Unexpected value after \"--dry-run\".\nTry 'vexmire-cli burn --help'.\n"_s;
        QTest::newRow("too few arguments") << QStringList { u"check"_s, u"a.vxn"_s }
                                           << u"check takes a definition file and a card folder.\n"
                                              u"Try 'vexmire-cli check --help'.\n"_s;
        QTest::newRow("program folder without a folder")
            << QStringList { u"--program-folder="_s, u"show"_s, u"a.vxn"_s }
            << u"--program-folder needs a folder.\nTry 'vexmire-cli --help'.\n"_s;
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        const test::ProcessResult result = test::runProgram(test::cliProgram(),
            args.first().startsWith(u"--program-folder"_s) ? args : QStringList { u"--program-folder"_s, m_work + u"program"_s } + args,
            m_work);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(QString::fromUtf8(result.err), err);
    }
};

VEXMIRE_TEST_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
