// SPDX-License-Identifier: GPL-3.0-or-later
// Images known by their content through vexmire-cli: scan, add-all, identify and add see the
// folder as the core does, and a command whose images all match by name reads no DAT file
// and no image.
#include "support/TestArchives.h"
#include "support/TestDats.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

namespace {

QByteArray linesOf(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace

class TestContentCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_program;
    QString m_roms;

    test::ProcessResult cli(const QStringList &args) { return test::runCli(m_program, args, m_work.path()); }

private Q_SLOTS:
    void initTestCase()
    {
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        QVERIFY(m_work.isValid());
        m_program = test::folder(m_work.path()) + u"program/"_qs;
        m_roms = test::folder(m_work.path()) + u"roms/"_qs;
        test::makeContentFolders(m_program, m_roms);
    }

    void scanEndsWithTheImagesKnownByContent()
    {
        const auto run = cli({ u"scan"_qs, m_roms });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, linesOf(test::contentFolderReport(m_roms)));
        QCOMPARE(run.err, test::contentFolderNote(m_program).toUtf8() + '\n');
    }

    void addAllTakesThemAsTheNameWould()
    {
        const QString definition = test::folder(m_work.path()) + u"games.vxn"_qs;
        const auto run = cli({ u"add-all"_qs, definition, m_roms });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("Added 4 games; the definition now holds 4.\n"));
        QCOMPARE(run.err, test::contentFolderNote(m_program).toUtf8() + '\n');
        const QList<QStringList> entries = test::contentFolderEntries(m_roms);
        QByteArray expected = QByteArray::number(entries.size()) + "\r\n";
        for (const QStringList &fields : entries)
            expected += fields.join(u"\r\n"_qs).toUtf8() + "\r\n";
        QCOMPARE(test::readFile(definition), expected);
    }

    void identifyAndAddToo()
    {
        const QList<QStringList> entries = test::contentFolderEntries(m_roms);
        QStringList images;
        QStringList lines;
        for (const QStringList &fields : entries) {
            images.append(fields.at(1));
            lines.append(QStringList {
                u"recognised"_qs, fields.at(0), fields.at(3), fields.at(4), fields.at(5), fields.at(1) }
                             .join(u'\t'));
        }
        const auto identified = cli(QStringList { u"identify"_qs } + images);
        QCOMPARE(identified.exitCode, 0);
        QCOMPARE(identified.out, linesOf(lines));

        const QString definition = test::folder(m_work.path()) + u"one.vxn"_qs;
        const auto added = cli({ u"add"_qs, definition, u"--rom"_qs, m_roms + u"lab copy.bin"_qs });
        QCOMPARE(added.exitCode, 0);
        // The entry as the editor's OK stores it: the ROM name upper-cased.
        QStringList stored = entries.first();
        stored[3] = stored[3].toUpper();
        QCOMPARE(test::readFile(definition), "1\r\n" + stored.join(u"\r\n"_qs).toUtf8() + "\r\n");
    }

    // Scripts learn how each image matched: "name", "content", or null.
    void jsonSaysHowEachImageMatched()
    {
        const auto scan = cli({ u"scan"_qs, u"--json"_qs, m_roms });
        QCOMPARE(scan.exitCode, 0);
        QStringList scanned;
        const QJsonArray images = QJsonDocument::fromJson(scan.out).object().value(u"images"_qs).toArray();
        for (const QJsonValue &image : images) {
            scanned.append(image[u"path"_qs].toString().mid(m_roms.size()) + u' '
                + (image[u"matched_by"_qs].isNull() ? u"null"_qs : image[u"matched_by"_qs].toString()));
        }
        QCOMPARE(scanned,
            (QStringList { u"lab copy.bin content"_qs, u"my skyrace.bin content"_qs,
                u"pack.zip/comet.bin content"_qs, u"Skyrace.bin name"_qs, u"stranger.bin null"_qs }));

        const auto identified = cli(
            { u"identify"_qs, u"--json"_qs, m_roms + u"Skyrace.bin"_qs, m_roms + u"lab copy.bin"_qs, m_roms + u"stranger.bin"_qs });
        QCOMPARE(identified.exitCode, 0);
        QStringList how;
        for (const QJsonValue &image : QJsonDocument::fromJson(identified.out).object().value(u"images"_qs).toArray())
            how.append(image[u"matched_by"_qs].isNull() ? u"null"_qs : image[u"matched_by"_qs].toString());
        QCOMPARE(how, (QStringList { u"name"_qs, u"content"_qs, u"null"_qs }));
    }

    // A name's own TAB is escaped in the report; the one between the path and the DAT's rom
    // name stays.
    void reportLinesKeepTheirSeparator()
    {
        QTemporaryDir roms;
        const QString folder = test::folder(roms.path());
        QVERIFY(QFile::copy(m_roms + u"my skyrace.bin"_qs, folder + u"odd\tname.bin"_qs));
        const auto run = cli({ u"scan"_qs, folder });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.endsWith("Recognised by their content:\n" + folder.toUtf8() + "odd\\x09name.bin\tSkyrace (World).bin\n"),
            run.out.constData());
    }

    // The system's own record of what the process opened: an image the master list knows by
    // its name is not opened, nor is any DAT file.
    void nameMatchesOpenNoDatAndNoImage()
    {
        const QString strace = QStandardPaths::findExecutable(u"strace"_qs);
        VEXMIRE_REQUIRE_FACILITY(strace.isEmpty() ? u"strace (Debian package strace)"_qs : QString());
        const QString log = test::folder(m_work.path()) + u"opened.log"_qs;
        const auto traced = [&](const QStringList &args) {
            QFile::remove(log);
            // LeakSanitizer's check at exit traces the process itself, which a traced process
            // cannot be: under the sanitizers it would fail saying "ptrace".
            QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
            sanitizer += (sanitizer.isEmpty() ? u""_qs : u":"_qs) + u"detect_leaks=0"_qs;
            const auto run = test::runProgram(strace,
                QStringList { u"-f"_qs, u"-qq"_qs, u"-e"_qs, u"trace=open,openat,openat2"_qs, u"-o"_qs, log,
                    u"-E"_qs, u"ASAN_OPTIONS="_qs + sanitizer, test::cliProgram(), u"--program-folder"_qs,
                    m_program }
                    + args,
                m_work.path());
            return std::pair { run, QString::fromUtf8(test::readFile(log)) };
        };

        const auto [byName, openedByName] = traced({ u"identify"_qs, m_roms + u"Skyrace.bin"_qs });
        // A container may forbid tracing; strace then says so and runs nothing.
        VEXMIRE_REQUIRE_FACILITY(byName.err.contains("ptrace")
                ? u"tracing by strace (ptrace is not permitted here)"_qs
                : QString());
        QCOMPARE(byName.exitCode, 0);
        QVERIFY(byName.out.startsWith("recognised\tSkyrace Deluxe\t"));
        QVERIFY2(openedByName.contains(u"vxmmasterlist.txt"_qs), qPrintable(openedByName));
        QVERIFY2(!openedByName.contains(u"/dats"_qs), qPrintable(openedByName));
        QVERIFY2(!openedByName.contains(u"Skyrace.bin"_qs), qPrintable(openedByName));

        // The same trace sees what a content match opens, so the two lines above could fail.
        const auto [byContent, openedByContent] = traced({ u"identify"_qs, m_roms + u"my skyrace.bin"_qs });
        QCOMPARE(byContent.exitCode, 0);
        QVERIFY2(openedByContent.contains(u"/dats/a.dat"_qs), qPrintable(openedByContent));
        QVERIFY2(openedByContent.contains(u"my skyrace.bin"_qs), qPrintable(openedByContent));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestContentCli)
#include "tst_content_cli.moc"
