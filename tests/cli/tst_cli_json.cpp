// SPDX-License-Identifier: GPL-3.0-or-later
// Every command that reports: its --json document read by a JSON parser holds what its lines
// or its message hold, run for run, with texts exactly as held; its lines keep one entry a line
// and one field a column, whatever a text or a file name holds.
#include "support/TestArchives.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include "core/common/FileMessages.h"
#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

// A TAB, a line feed, an ESC and a line separator: each would split a line or a column, or
// reach the terminal raw.
QString oddText()
{
    return u"o\td\ne"_s + QChar(0x1B) + u"f"_s + QChar(0x2028) + u"g"_s;
}

// A file name that is not UTF-8.
const QByteArray NotUtf8Name = "\xFF\xFE.BIN";

// The document on standard output; an invalid one fails the test.
QJsonObject documentOf(const test::ProcessResult &run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        QTest::qFail(
            qPrintable(u"not a JSON object: "_s + error.errorString() + u'\n' + QString::fromUtf8(run.out)),
            __FILE__, __LINE__);
        return {};
    }
    return document.object();
}

// The lines of standard output, each split at its TABs.
QList<QStringList> rowsOf(const QByteArray &out)
{
    QList<QStringList> rows;
    QString text = QString::fromUtf8(out);
    if (text.endsWith(u'\n'))
        text.chop(1);
    for (const QString &line : text.split(u'\n'))
        rows.append(line.split(u'\t'));
    return rows;
}

// A path of the document as the bytes it names: its "_bytes" field when there is one.
QByteArray bytesOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue bytes = object.value(key + u"_bytes"_s);
    if (bytes.isString())
        return QByteArray::fromBase64(bytes.toString().toLatin1());
    return object.value(key).toString().toUtf8();
}

void writeNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    QCOMPARE(::close(fd), 0);
}

// A step of a dry run, or a file of a result, as the dry run's line shows it.
QString stepLine(const QJsonObject &step)
{
    const QString kind = step.value(u"step"_s).toString();
    const auto shown = [&step](const QString &key) {
        // A name that is not UTF-8 is shown as messages show it: its text already says so.
        return step.contains(key + u"_bytes"_s) ? step.value(key).toString()
                                                : escapeControls(step.value(key).toString());
    };
    if (kind == u"copy")
        return u"copy\t"_s + shown(u"source"_s) + u'\t' + shown(u"target"_s);
    if (kind == u"keep")
        return u"keep\t"_s + shown(u"target"_s);
    return kind + u'\t' + shown(u"path"_s);
}

} // namespace

class TestCliJson : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_root;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_root + u"program"_s, args, m_root);
    }

    // A card burned before (it holds MENU.VXM) whose GAMES holds the user's own file, one with
    // an odd name and one whose name is not UTF-8; its own folder's name is odd too.
    QString cardWithStrangers(const QString &name)
    {
        const QString card = m_root + name + oddText() + u'/';
        test::writeFile(card + u"MENU.VXM"_s, QByteArray(64, ' '));
        addStrangers(card);
        return card;
    }
    void addStrangers(const QString &card)
    {
        test::writeFile(card + u"GAMES/EXTRA.BIN"_s, "the user's own");
        test::writeFile(card + u"GAMES/x"_s + oddText() + u".BIN"_s, "odd");
        writeNative(QFile::encodeName(card + u"GAMES/"_s) + NotUtf8Name, "not UTF-8");
    }

    // Both runs of a command: its lines and its document.
    std::pair<test::ProcessResult, test::ProcessResult> bothRuns(const QStringList &args)
    {
        return { cli(args), cli(args + QStringList { u"--json"_s }) };
    }

private Q_SLOTS:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        m_root = test::folder(m_work->path());
        test::writeFile(m_root + u"program/banking/F8.bnk"_s, "f8");
        test::writeFile(m_root + u"program/startup/ST.str"_s, "st");
        test::writeFile(m_root + u"program/vxmmasterlist.txt"_s, "Skyrace\tSkyrace\tx\tF8\tST\r\n");
        test::writeFile(m_root + u"roms/Skyrace.bin"_s, "sky");
        test::writeFile(m_root + u"roms/"_s + oddText() + u".bin"_s, "odd");
    }

    // The names that are not UTF-8 go too, which QTemporaryDir could not name.
    void cleanup()
    {
        QVERIFY(test::removeTree(m_work->path()));
        m_work.reset();
    }

    // show: the six fields of each entry, the odd one in every field it can reach.
    void show()
    {
        GameTable table;
        table.Games.append(test::entry(u"Sky"_s + oddText(), m_root + u"roms/"_s + oddText() + u".bin"_s,
            m_root + oddText() + u".txt"_s, u"SKY"_s, u"F8"_s, u"ST"_s));
        table.Games.append(test::entry(u"Plain"_s, m_root + u"roms/Skyrace.bin"_s, QString(), u"PLAIN"_s));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_s, table).ok());
        const auto [lines, json] = bothRuns({ u"show"_s, u"games.vxn"_s });
        QCOMPARE(lines.exitCode, 0);
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(json.err, lines.err);
        const QList<QStringList> rows = rowsOf(lines.out);
        const QJsonObject document = documentOf(json);
        QCOMPARE(document.value(u"definition"_s).toString(), m_root + u"games.vxn"_s);
        const QJsonArray entries = document.value(u"entries"_s).toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(entries.size(), 2);
        const QStringList keys { u"menu_entry"_s, u"rom_image"_s, u"manual"_s, u"rom_name"_s,
            u"bankswitching"_s, u"startup"_s };
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const QJsonObject entry = entries.at(k).toObject();
            QCOMPARE(rows.at(k).size(), 7);
            QCOMPARE(rows.at(k).first(), QString::number(k + 1));
            QCOMPARE(entry.value(u"number"_s).toInt(), k + 1);
            for (qsizetype f = 0; f < keys.size(); ++f) {
                QCOMPARE(entry.value(keys.at(f)).toString(), table.Games.at(k).field(int(f)).trimmed());
                QCOMPARE(rows.at(k).at(f + 1), escapeControls(entry.value(keys.at(f)).toString()));
            }
        }
        QCOMPARE(rows.first().at(1), u"Skyo\\x09d\\x0Ae\\x1Bf\\u2028g"_s);
    }

    // Each character that would split a line or a column, or move text on a terminal, as
    // messages write it, in any field of show's lines; the document holds it as it is. (A
    // definition holds no CR: it ends a line there. The scan below shows one.)
    void tsvEscaping_data()
    {
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("shown");
        const QList<std::pair<int, const char *>> rows { { 0x09, "\\x09" }, { 0x0A, "\\x0A" },
            { 0x1B, "\\x1B" }, { 0x7F, "\\x7F" }, { 0x85, "\\x85" }, { 0x9B, "\\x9B" }, { 0x2028, "\\u2028" },
            { 0x2029, "\\u2029" }, { 0x202A, "\\u202A" }, { 0x202E, "\\u202E" }, { 0x2066, "\\u2066" },
            { 0x2069, "\\u2069" } };
        for (const auto &[character, shown] : rows)
            QTest::addRow("U+%04X", character) << character << QString::fromLatin1(shown);
    }
    void tsvEscaping()
    {
        QFETCH(int, character);
        QFETCH(QString, shown);
        const QString text = u"A"_s + QChar(character) + u"B"_s;
        GameTable table;
        table.Games.append(test::entry(text, m_root + text + u".bin"_s, QString(), u"R"_s + QChar(character),
            text.left(8), text.left(8)));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_s, table).ok());
        const auto [lines, json] = bothRuns({ u"show"_s, u"games.vxn"_s });
        QCOMPARE(lines.exitCode, 0);
        const QList<QStringList> rows = rowsOf(lines.out);
        QCOMPARE(rows.size(), 1);
        const QString escaped = u"A"_s + shown + u"B"_s;
        QCOMPARE(rows.first(),
            (QStringList { u"1"_s, escaped, m_root + escaped + u".bin"_s, QString(), u"R"_s + shown, escaped,
                escaped }));
        const QJsonObject entry = documentOf(json).value(u"entries"_s).toArray().first().toObject();
        QCOMPARE(entry.value(u"menu_entry"_s).toString(), text);
        QCOMPARE(entry.value(u"rom_image"_s).toString(), m_root + text + u".bin"_s);
    }

    // identify: one image the master list knows, one it does not, by a name that is odd.
    void identify()
    {
        const QStringList images { u"roms/Skyrace.bin"_s, u"roms/"_s + oddText() + u".bin"_s };
        const auto [lines, json] = bothRuns(QStringList { u"identify"_s } + images);
        QCOMPARE(lines.exitCode, 0);
        QCOMPARE(json.exitCode, 0);
        const QList<QStringList> rows = rowsOf(lines.out);
        const QJsonArray found = documentOf(json).value(u"images"_s).toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(found.size(), 2);
        const QStringList keys { u"menu_entry"_s, u"rom_name"_s, u"bankswitching"_s, u"startup"_s,
            u"rom_image"_s };
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const QJsonObject image = found.at(k).toObject();
            QCOMPARE(rows.at(k).size(), 6);
            const bool recognised = image.value(u"recognised"_s).toBool();
            QCOMPARE(rows.at(k).first(), recognised ? u"recognised"_s : u"unrecognised"_s);
            // Room for a match by content: "name" now for every recognised image.
            QCOMPARE(image.value(u"matched_by"_s), recognised ? QJsonValue(u"name"_s) : QJsonValue());
            for (qsizetype f = 0; f < keys.size(); ++f)
                QCOMPARE(rows.at(k).at(f + 1), escapeControls(image.value(keys.at(f)).toString()));
            QCOMPARE(image.value(u"rom_image"_s).toString(), m_root + images.at(k));
        }
        QVERIFY(found.at(0).toObject().value(u"recognised"_s).toBool());
        QCOMPARE(found.at(0).toObject().value(u"rom_name"_s).toString(), u"Skyrace"_s);
        QVERIFY(!found.at(1).toObject().value(u"recognised"_s).toBool());
    }

    // scan: the report one line each, an odd name and an archive member whose name holds a
    // line break among them; the document lists every image.
    void scan()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        const QString member = u"line\r\nbreak.bin"_s;
        test::makeArchive(m_root + u"roms/pack.zip"_s, test::ArchiveKind::Zip, { { member, "packed" } });
        const auto [lines, json] = bothRuns({ u"scan"_s, u"roms"_s });
        QCOMPARE(lines.exitCode, 0);
        QCOMPARE(json.exitCode, 0);
        const QStringList report = QString::fromUtf8(lines.out).split(u'\n');
        const QJsonObject document = documentOf(json);
        QCOMPARE(document.value(u"folder"_s).toString(), m_root + u"roms/"_s);
        const QJsonArray images = document.value(u"images"_s).toArray();
        QStringList paths;
        QStringList unrecognised;
        for (const QJsonValue &value : images) {
            const QJsonObject image = value.toObject();
            paths.append(image.value(u"path"_s).toString());
            const bool recognised = image.value(u"recognised"_s).toBool();
            QCOMPARE(image.value(u"matched_by"_s), recognised ? QJsonValue(u"name"_s) : QJsonValue());
            if (!recognised)
                unrecognised.append(escapeControls(image.value(u"path"_s).toString()));
        }
        paths.sort();
        QCOMPARE(paths,
            (QStringList { m_root + u"roms/Skyrace.bin"_s, m_root + u"roms/"_s + oddText() + u".bin"_s,
                m_root + u"roms/pack.zip/"_s + member }));
        const QStringList expected = QStringList { u"Scan of directory "_s + m_root + u"roms/"_s, QString(),
            u"ROM images not recognized in master list:"_s }
            + unrecognised
            + QStringList { QString(), u"ROM images recognized: 1"_s, u"ROM images not recognized: 2"_s,
                  QString() };
        QCOMPARE(report, expected);
        QVERIFY(report.contains(m_root + u"roms/pack.zip/line\\x0D\\x0Abreak.bin"_s));
        QCOMPARE(document.value(u"recognised_count"_s).toInt(), 1);
        QCOMPARE(document.value(u"not_recognised_count"_s).toInt(), 2);
        QCOMPARE(document.value(u"unreadable_archives"_s).toArray(), QJsonArray());
    }

    // check, and the dry runs of burn and update: one line per difference or step, each as the
    // document gives it, the names that are not UTF-8 given back byte for byte.
    void cardReports_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("status");
        QTest::newRow("check") << QStringList { u"check"_s } << 3;
        QTest::newRow("burn --dry-run") << QStringList { u"burn"_s, u"--dry-run"_s } << 0;
        QTest::newRow("update --dry-run") << QStringList { u"update"_s, u"--dry-run"_s } << 0;
    }
    void cardReports()
    {
        QFETCH(QStringList, command);
        QFETCH(int, status);
        QCOMPARE(cli({ u"add-all"_s, u"games.vxn"_s, u"roms"_s }).exitCode, 0);
        const QString card = cardWithStrangers(u"card"_s);
        const auto [lines, json] = bothRuns(command + QStringList { u"games.vxn"_s, card });
        QCOMPARE(lines.exitCode, status);
        QCOMPARE(json.exitCode, status);
        QCOMPARE(json.err, lines.err);
        const QJsonObject document = documentOf(json);
        QStringList shown;
        QList<QByteArray> strangers;
        const bool check = command.first() == u"check";
        const QJsonArray items = document.value(check ? u"differences"_s : u"steps"_s).toArray();
        for (const QJsonValue &value : items) {
            QJsonObject item = value.toObject();
            if (check)
                item.insert(u"step"_s, item.value(u"kind"_s));
            shown.append(stepLine(item));
            if (item.value(u"step"_s) == u"extra"_s || item.value(u"step"_s) == u"delete"_s)
                strangers.append(bytesOf(item, u"path"_s));
        }
        QCOMPARE(shown + QStringList { QString() }, QString::fromUtf8(lines.out).split(u'\n'));
        const QByteArray games = QFile::encodeName(card + u"GAMES/"_s);
        QVERIFY(strangers.contains(games + "EXTRA.BIN"));
        QVERIFY(strangers.contains(games + "x" + oddText().toUtf8() + ".BIN"));
        QVERIFY(strangers.contains(games + NotUtf8Name));
        QVERIFY(lines.out.contains("GAMES/\\xFF\\xFE.BIN\n"));
        QVERIFY(lines.out.contains("GAMES/xo\\x09d\\x0Ae\\x1Bf\\u2028g.BIN\n"));
        if (check)
            QCOMPARE(document.value(u"matches"_s), QJsonValue(false));
        else
            QCOMPARE(document.value(u"not_a_card"_s), QJsonValue(false));
    }

    // burn, update and import-card: the message of the plain run, and each file copied, kept
    // and deleted, as the dry run listed them; two cards alike, one for each run.
    void cardResults()
    {
        QCOMPARE(cli({ u"add-all"_s, u"games.vxn"_s, u"roms"_s }).exitCode, 0);
        const QString plainCard = cardWithStrangers(u"plain"_s);
        const QString jsonCard = cardWithStrangers(u"json"_s);
        const auto dryRun = [this](const QString &work, const QString &card) {
            const QJsonObject document
                = documentOf(cli({ work, u"--dry-run"_s, u"--json"_s, u"games.vxn"_s, card }));
            QJsonArray copied, kept, deleted;
            for (const QJsonValue &value : document.value(u"steps"_s).toArray()) {
                QJsonObject step = value.toObject();
                const QString kind = step.take(u"step"_s).toString();
                const QString path
                    = step.value(step.contains(u"path"_s) ? u"path"_s : u"target"_s).toString();
                if (path == card + u"MENU.VXM"_s)
                    continue;
                (kind == u"copy" ? copied : kind == u"keep" ? kept : deleted).append(step);
            }
            return QJsonObject { { u"copied"_s, copied }, { u"kept"_s, kept }, { u"deleted"_s, deleted } };
        };

        for (const QString &work : { u"burn"_s, u"update"_s }) {
            const QJsonObject planned = dryRun(work, jsonCard);
            const test::ProcessResult lines = cli({ work, u"games.vxn"_s, plainCard });
            const test::ProcessResult json = cli({ work, u"--json"_s, u"games.vxn"_s, jsonCard });
            QCOMPARE(lines.exitCode, 0);
            QCOMPARE(json.exitCode, 0);
            QCOMPARE(json.err, lines.err);
            const QJsonObject document = documentOf(json);
            QCOMPARE(document.value(u"message"_s).toString() + u'\n', QString::fromUtf8(lines.out));
            for (const QString &key : { u"copied"_s, u"kept"_s, u"deleted"_s })
                QCOMPARE(document.value(key).toArray(), planned.value(key).toArray());
            const QJsonObject menu = document.value(u"menu_file"_s).toObject();
            QCOMPARE(menu.value(u"path"_s).toString(), jsonCard + u"MENU.VXM"_s);
            QCOMPARE(menu.value(u"written"_s).toBool(), work == u"burn");
            if (work == u"update") {
                // The user's own files, copied back in after the burn: each one named.
                QCOMPARE(QString::fromUtf8(lines.out), u"Update complete: 1 copied, 2 kept, 3 deleted.\n"_s);
                QCOMPARE(document.value(u"copied"_s).toArray(),
                    (QJsonArray { QJsonObject { { u"source"_s, m_root + u"roms/Skyrace.bin"_s },
                        { u"target"_s, jsonCard + u"GAMES/Skyrace.BIN"_s } } }));
                QCOMPARE(document.value(u"kept"_s).toArray().size(), 2);
                QList<QByteArray> deleted;
                for (const QJsonValue &value : document.value(u"deleted"_s).toArray())
                    deleted.append(bytesOf(value.toObject(), u"path"_s));
                const QByteArray games = QFile::encodeName(jsonCard + u"GAMES/"_s);
                QCOMPARE(deleted,
                    (QList<QByteArray> { games + "EXTRA.BIN", games + "x" + oddText().toUtf8() + ".BIN",
                        games + NotUtf8Name }));
            } else {
                QCOMPARE(QString::fromUtf8(lines.out), u"Burn complete.\n"_s);
                QCOMPARE(document.value(u"copied"_s).toArray().size(), 3);
                QCOMPARE(document.value(u"deleted"_s).toArray().size(), 3);
                // The card burned matches: check says so in both forms.
                const auto [matches, matchesJson] = bothRuns({ u"check"_s, u"games.vxn"_s, jsonCard });
                QCOMPARE(matches.exitCode, 0);
                QCOMPARE(matchesJson.exitCode, 0);
                QCOMPARE(matches.out, QByteArray("The card matches the definition.\n"));
                QCOMPARE(documentOf(matchesJson),
                    (QJsonObject { { u"matches"_s, true }, { u"differences"_s, QJsonArray() }, { u"left_aside"_s, QString() } }));
                // Then the user's files come back, and one image changes.
                addStrangers(plainCard);
                addStrangers(jsonCard);
                test::writeFile(m_root + u"roms/Skyrace.bin"_s, "sky, revised");
            }
        }

        const QString newDefinition = m_root + u"new"_s + oddText() + u".vxn"_s;
        const test::ProcessResult lines = cli({ u"import-card"_s, plainCard, u"plain.vxn"_s });
        const test::ProcessResult json = cli({ u"import-card"_s, u"--json"_s, jsonCard, newDefinition });
        QCOMPARE(lines.exitCode, 0);
        QCOMPARE(json.exitCode, 0);
        const QJsonObject document = documentOf(json);
        QCOMPARE(document.value(u"message"_s).toString() + u'\n', QString::fromUtf8(lines.out));
        QCOMPARE(document.value(u"games"_s).toInt(), 1);
        QCOMPARE(document.value(u"definition"_s).toString(), newDefinition);
        QVERIFY(QFileInfo::exists(newDefinition));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCliJson)
#include "tst_cli_json.moc"
