// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion made at build time, run by bash itself (complete -p, the completion
// function on COMP_WORDS, compgen): every command of the table, each one's options, and
// files by what each argument names.
#include "cli/CommandTable.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;
using namespace vexmire::cli;
using namespace Qt::StringLiterals;

namespace {

// Tests bash completion from the outside: a test hands the typed words to offered(), which builds
// a script, runs it in a fresh bash and returns the completions as sorted lines. The words pass
// through quoted(), so bash sees them unchanged, an empty last word included. Expected commands
// and options come from commandTable(), so a new command is covered without a change here;
// expected file names come from the small folder that init() fills. That folder is also bash's
// working folder, which is why the names are bare.
QString quoted(const QString &word)
{
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds \' and
    // opens the string again: it's becomes 'it'\''s'. An empty word becomes '', which bash keeps
    // as an array element.
    return u'\'' + QString(word).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

} // namespace

class TestCliCompletion : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // What bash offers for the last of the words (the word being completed), sorted.
    QStringList offered(const QStringList &words, QByteArray *registration = nullptr)
    {
        QStringList quotedWords;
        for (const QString &word : words)
            quotedWords.append(quoted(word));
        // For "show" and an empty word, COMP_WORDS has three elements and COMP_CWORD is 2, the
        // empty word. Exit code 9 means the completion could not be sourced, 8 that it registered
        // nothing. LC_ALL=C sorts by byte, so the order does not depend on the user's locale.
        const QString script = u"source "_s + quoted(QStringLiteral(VEXMIRE_BASH_COMPLETION))
            + u" || exit 9\n"
              u"complete -p vexmire-cli || exit 8\n"
              u"COMP_WORDS=(vexmire-cli "_s
            + quotedWords.join(u' ')
            + u")\n"
              u"COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
              u"COMPREPLY=()\n"
              u"_vexmire_cli\n"
              u"printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n"_s;
        QProcess bash;
        bash.setWorkingDirectory(m_dir->path());
        bash.start(u"bash"_s, { u"--norc"_s, u"--noprofile"_s, u"-c"_s, script });
        // qFail() marks the test as failed but does not leave it. Without that mark the empty list
        // returned here would satisfy the rows that expect no completions.
        if (!bash.waitForFinished(30000) || bash.exitCode() != 0) {
            QTest::qFail(qPrintable(u"bash failed: "_s + QString::fromUtf8(bash.readAllStandardError())),
                __FILE__, __LINE__);
            return {};
        }
        const QList<QByteArray> lines = bash.readAllStandardOutput().split('\n');
        if (registration && !lines.isEmpty())
            *registration = lines.first();
        QStringList result;
        // The first line is what `complete -p` said.
        for (qsizetype k = 1; k < lines.size(); ++k) {
            // With an empty COMPREPLY printf still prints one empty line, and the split leaves
            // another after the last newline; neither is a completion.
            if (!lines.at(k).isEmpty())
                result.append(QString::fromUtf8(lines.at(k)));
        }
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString root = m_dir->path() + u'/';
        test::writeFile(root + u"games.vxn"_s, "0\r\n");
        // The suffix in capitals shows that the match ignores letter case.
        test::writeFile(root + u"OLD.VXN"_s, "0\r\n");
        test::writeFile(root + u"notes.txt"_s, "notes");
        test::writeFile(root + u"rom.bin"_s, "image");
        QVERIFY(QDir().mkpath(root + u"cards"_s));
    }

    void cleanup() { m_dir.reset(); }

    void registeredAndCommands()
    {
        QByteArray registration;
        QStringList names;
        for (const Command &command : commandTable())
            names.append(command.name);
        names.sort();
        QCOMPARE(offered({ QString() }, &registration), names);
        QCOMPARE(registration, QByteArray("complete -F _vexmire_cli vexmire-cli"));
        QCOMPARE(offered({ u"imp"_s }), QStringList { u"import-card"_s });
        // The option and its folder are stepped over, so "sh" is still completed as the command.
        QCOMPARE(offered({ u"--program-folder"_s, u"cards"_s, u"sh"_s }), QStringList { u"show"_s });
        QCOMPARE(offered({ u"--"_s }), (QStringList { u"--help"_s, u"--program-folder"_s, u"--version"_s }));
        QCOMPARE(offered({ u"--program-folder"_s, QString() }), QStringList { u"cards"_s });
    }

    // Each command's own options, --force where it saves, --help everywhere.
    void options_data()
    {
        QTest::addColumn<QString>("name");
        for (const Command &command : commandTable())
            QTest::newRow(qPrintable(command.name)) << command.name;
    }
    void options()
    {
        QFETCH(QString, name);
        QStringList expected { u"--help"_s };
        // The name comes from the table itself, so findCommand() has an entry to return and the
        // result can be dereferenced.
        for (const CommandOption &option : acceptedOptions(*findCommand(name)))
            expected.append(u"--"_s + option.name);
        expected.sort();
        QCOMPARE(offered({ name, u"-"_s }), expected);
        // After "--" a dash starts a file name.
        QVERIFY(!offered({ name, u"--"_s, u"-"_s }).contains(u"--help"_s));
    }

    // A definition: .vxn files in any letter case, and folders to go into; a folder: folders;
    // an image or a manual: any file; a typed text: nothing.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        // In byte order, as offered() sorts: capitals come before small letters.
        const QStringList definitions { u"OLD.VXN"_s, u"cards"_s, u"games.vxn"_s };
        const QStringList folders { u"cards"_s };
        const QStringList files { u"OLD.VXN"_s, u"cards"_s, u"games.vxn"_s, u"notes.txt"_s, u"rom.bin"_s };
        QTest::newRow("show DEF") << QStringList { u"show"_s, QString() } << definitions;
        QTest::newRow("burn DEF") << QStringList { u"burn"_s, u"--dry-run"_s, QString() } << definitions;
        QTest::newRow("burn DEF DEST") << QStringList { u"burn"_s, u"games.vxn"_s, QString() } << folders;
        // After "--" the word "-x.vxn" counts as the definition, so the next argument is the
        // destination and only folders fit.
        QTest::newRow("after the options' end")
            << QStringList { u"burn"_s, u"--"_s, u"-x.vxn"_s, QString() } << folders;
        QTest::newRow("import-card DEST DEF")
            << QStringList { u"import-card"_s, u"cards"_s, QString() } << definitions;
        QTest::newRow("identify ROM...") << QStringList { u"identify"_s, u"rom.bin"_s, QString() } << files;
        QTest::newRow("add --rom PATH")
            << QStringList { u"add"_s, u"games.vxn"_s, u"--rom"_s, QString() } << files;
        // The value of --rom is not counted as an argument; otherwise the definition would seem to
        // be given already and nothing would be offered.
        QTest::newRow("after --rom PATH")
            << QStringList { u"add"_s, u"--rom"_s, u"rom.bin"_s, QString() } << definitions;
        QTest::newRow("add --menu-entry T")
            << QStringList { u"add"_s, u"games.vxn"_s, u"--menu-entry"_s, QString() } << QStringList();
        QTest::newRow("past the last argument")
            << QStringList { u"show"_s, u"games.vxn"_s, QString() } << QStringList();
        // bash splits "--rom=PATH" at the "=".
        QTest::newRow("add --rom=") << QStringList { u"add"_s, u"games.vxn"_s, u"--rom"_s, u"="_s } << files;
        // Only the part after the "=" is the prefix: "r" leaves rom.bin out of the five names.
        QTest::newRow("add --rom=r") << QStringList { u"add"_s, u"games.vxn"_s, u"--rom"_s, u"="_s, u"r"_s }
                                     << QStringList { u"rom.bin"_s };
        QTest::newRow("after --rom=PATH")
            << QStringList { u"add"_s, u"--rom"_s, u"="_s, u"rom.bin"_s, QString() } << definitions;
        QTest::newRow("--program-folder=DIR")
            << QStringList { u"--program-folder"_s, u"="_s, u"cards"_s, u"show"_s, QString() } << definitions;
        QTest::newRow("a prefix") << QStringList { u"sort"_s, u"g"_s } << QStringList { u"games.vxn"_s };
    }
    void arguments()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QCOMPARE(offered(words), expected);
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_cli_completion.moc"
