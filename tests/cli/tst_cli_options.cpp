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
        QVERIFY2(result.err.startsWith(u"Unknown option '%1'.\nUsage: vexmire-cli"_s.arg(option).toUtf8()),
            result.err.constData());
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
    }
};

VEXMIRE_TEST_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
