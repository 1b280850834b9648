// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/common/FixedField.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/MasterList.h"

#include "support/FaultInjection.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace vexmire;

namespace {

// The key is in field 2, and field 3 holds text that has no effect on the entry. The final LF
// matters, because a line without one isn't examined.
const QByteArray skyraceLine = "Skyrace Deluxe\tSKYRACE\tanything\tSCHEMEA\tSTARTA\n";

} // namespace

// The tests follow a master list from its bytes to a filled entry: a line is split into fields, a
// path is matched to a line, and MasterListSource loads the list from disk and loads it again when
// the file changes. The larger tests take their cases from the "_data" slot of the same name.
// Entries are compared with their padding, so that cut, shifted or leftover values show.
class TestIdentify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << QStringLiteral("a\tb\tc") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
        QTest::newRow("spaces around fields go") << QStringLiteral("  a \t b b \t c  ")
                                                 << QStringList{u"a"_qs, u"b b"_qs, u"c"_qs};
        QTest::newRow("three TABs make two empty fields")
            << QStringLiteral("a\t\t\tb") << QStringList{u"a"_qs, QString(), QString(), u"b"_qs};
        // The spaces after the last TAB are trimmed away, and an empty rest at the end isn't
        // counted as a field.
        QTest::newRow("TAB at the end adds no field")
            << QStringLiteral("a\tb\t  ") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("leading TAB keeps an empty field 1")
            << QStringLiteral("\tb") << QStringList{QString(), u"b"_qs};
        // An empty line gives no fields at all, not one empty field.
        QTest::newRow("empty line") << QString() << QStringList();
        // Spaces are trimmed outside the quotes first and the quotes go afterwards, so the spaces
        // inside them survive.
        QTest::newRow("quotes go, inner spaces stay")
            << QStringLiteral("\"  a  \"\t \"b\" ") << QStringList{u"  a  "_qs, u"b"_qs};
        QTest::newRow("two quotes become empty")
            << QStringLiteral("\"\"\tx") << QStringList{QString(), u"x"_qs};
        // A single character can't be both the opening and the closing quote, so it is kept as
        // text.
        QTest::newRow("a lone quote stays") << QStringLiteral("\"\tx") << QStringList{u"\""_qs, u"x"_qs};
        // The line is split at TABs before quotes are looked at. Each half then has a quote on one
        // side only and keeps it.
        QTest::newRow("TAB between quotes still separates")
            << QStringLiteral("\"a\tb\"") << QStringList{u"\"a"_qs, u"b\""_qs};
        QTest::newRow("other characters are not unescaped")
            << QStringLiteral("a\\tb\t'c'") << QStringList{u"a\\tb"_qs, u"'c'"_qs};

        // With 250 numbered fields only "1" to "200" may come back; the row after it checks that a
        // line of exactly 200 loses nothing.
        QStringList many;
        for (int k = 1; k <= 250; ++k)
            many.append(QString::number(k));
        QTest::newRow("fields after the 200th are ignored") << many.join(u'\t') << many.first(200);
        QTest::newRow("exactly 200 fields") << many.first(200).join(u'\t') << many.first(200);
    }
    void splitFields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitFields(line), fields);
    }

    void identify_data()
    {
        QTest::addColumn<QByteArray>("masterList");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("menuEntry");
        QTest::addColumn<QString>("romName");
        QTest::addColumn<QString>("bankswitching");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<bool>("recognised");

        QTest::newRow("match") << skyraceLine << u"/roms/Skyrace.bin"_qs << u"Skyrace Deluxe"_qs
                               << u"Skyrace"_qs << u"SCHEMEA"_qs << u"STARTA"_qs << true;
        // Without a matching line the base name serves as menu text, and the scheme and startup
        // fields are blanked.
        QTest::newRow("no match") << skyraceLine << u"/roms/Other.bin"_qs << u"Other"_qs << u"Other"_qs
                                  << QString() << QString() << false;
        QTest::newRow("case ignored, upper key")
            << skyraceLine << u"/roms/skyrace.BIN"_qs << u"Skyrace Deluxe"_qs << u"skyrace"_qs
            << u"SCHEMEA"_qs << u"STARTA"_qs << true;
        QTest::newRow("case ignored, mixed key")
            << QByteArray("Sky\tSkyrace\t\tSB\tST\n") << u"/roms/skyrace.BIN"_qs << u"Sky"_qs << u"skyrace"_qs
            << u"SB"_qs << u"ST"_qs << true;
        // The stored name is cut to "Labyrint", which equals the key of the first line. The lookup
        // has to use the full "Labyrinths" and so reach the second line; comparing the cut name
        // would give "WRONG".
        QTest::newRow("ROM name cut to 8, key compared whole")
            << QByteArray("Cut\tLABYRINT\t\tWRONG\tWRONG\nLabyrinths\tLABYRINTHS\t\tSB\tST\n")
            << u"/roms/Labyrinths.bin"_qs << u"Labyrinths"_qs << u"Labyrint"_qs << u"SB"_qs << u"ST"_qs
            << true;
        QTest::newRow("base name ends at the first dot")
            << QByteArray("Sky\tSkyrace\t\tSB\tST\n") << u"/roms/Skyrace.old.bin"_qs << u"Sky"_qs
            << u"Skyrace"_qs << u"SB"_qs << u"ST"_qs << true;
        // After the last separator comes "  Sky race .old.bin ". Up to the first dot that is "
        // Sky race ", and trimming gives "Sky race". The stored path keeps its own spaces.
        QTest::newRow("spaces around the name")
            << QByteArray("Spaced\tSKY RACE\t\tSB\tST\n") << u"/ roms /  Sky race .old.bin "_qs
            << u"Spaced"_qs << u"Sky race"_qs << u"SB"_qs << u"ST"_qs << true;
        // Without a separator the path isn't trimmed, so the name keeps its leading space. The key
        // loses its space when the line is split, and the two don't match.
        QTest::newRow("no separator: taken whole")
            << QByteArray("Sky\t Skyrace\t\tSB\tST\n") << u" Skyrace"_qs << u" Skyrace"_qs << u" Skyrace"_qs
            << QString() << QString() << false;
        QTest::newRow("first of two lines with the key")
            << QByteArray("First\tSKYRACE\t\tSB1\tST1\nSecond\tSKYRACE\t\tSB2\tST2\n")
            << u"/roms/Skyrace.bin"_qs << u"First"_qs << u"Skyrace"_qs << u"SB1"_qs << u"ST1"_qs << true;
        QTest::newRow("last line without LF is not examined")
            << QByteArray("Other\tOTHER\t\tSB\tST\nSkyrace Deluxe\tSKYRACE\t\tSB\tST")
            << u"/roms/Skyrace.bin"_qs << u"Skyrace"_qs << u"Skyrace"_qs << QString() << QString() << false;
        // Chopping the LF leaves no complete line, so the list acts as if it were empty.
        QTest::newRow("no LF at all") << skyraceLine.chopped(1) << u"/roms/Skyrace.bin"_qs << u"Skyrace"_qs
                                      << u"Skyrace"_qs << QString() << QString() << false;
        QTest::newRow("empty master list") << QByteArray() << u"/roms/Skyrace.bin"_qs << u"Skyrace"_qs
                                           << u"Skyrace"_qs << QString() << QString() << false;
        QTest::newRow("CR LF, more than five fields")
            << QByteArray("Sky\tSKYRACE\t\tSB\tST\tmore\r\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs
            << u"Skyrace"_qs << u"SB"_qs << u"ST"_qs << true;
        // Here the CR directly follows field 5, so it would end up in Startup if it weren't
        // removed.
        QTest::newRow("CR LF, five fields: no CR in Startup")
            << QByteArray("Sky\tSKYRACE\t\tSB\tST\r\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs
            << u"Skyrace"_qs << u"SB"_qs << u"ST"_qs << true;
        // The key is found only if the CR after it is dropped. The menu text is then taken, but
        // without a field 4 the image isn't recognised.
        QTest::newRow("CR LF, key as last field")
            << QByteArray("Sky\tSKYRACE\r\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs << u"Skyrace"_qs
            << QString() << QString() << false;
        // The empty Startup doesn't prevent recognition; a filled field 4 is enough.
        QTest::newRow("quoted fields")
            << QByteArray("\" Sky  Deluxe \"\t\"SKYRACE\"\t\t\"SB\"\t\"\"\n") << u"/roms/Skyrace.bin"_qs
            << u" Sky  Deluxe "_qs << u"Skyrace"_qs << u"SB"_qs << QString() << true;
        // The extra TAB makes fields 3 and 4 empty and moves "SB" to field 5. It is stored as
        // Startup, and the empty field 4 means not recognised.
        QTest::newRow("three TABs shift the later fields")
            << QByteArray("Sky\tSKYRACE\t\t\tSB\tST\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs
            << u"Skyrace"_qs << QString() << u"SB"_qs << false;
        QTest::newRow("empty field 4: menu text taken, not recognised")
            << QByteArray("Sky\tSKYRACE\tx\t\tST\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs << u"Skyrace"_qs
            << QString() << u"ST"_qs << false;
        QTest::newRow("short line after a long one has no stale fields")
            << QByteArray("Long\tLONG\tx\tSB\tST\tmore\nShort\tSKYRACE\n") << u"/roms/Skyrace.bin"_qs
            << u"Short"_qs << u"Skyrace"_qs << QString() << QString() << false;
        // "SKYRACE" stands in field 1 here, so it isn't a key. A field 2 left over from the longer
        // line before it must not take its place.
        QTest::newRow("one-field line has no key")
            << QByteArray("Long\tLONG\tx\tSB\tST\nSKYRACE\n") << u"/roms/Skyrace.bin"_qs << u"Skyrace"_qs
            << u"Skyrace"_qs << QString() << QString() << false;
        // The menu text is cut after 40 characters, in the middle of "characters". The two
        // nine-character values lose their last letter.
        QTest::newRow("values cut to their widths")
            << QByteArray(
                   "A menu text that is longer than forty characters\tSKYRACE\t\tSCHEMEABC\tSTARTABCD\n")
            << u"/roms/Skyrace.bin"_qs << u"A menu text that is longer than forty ch"_qs << u"Skyrace"_qs
            << u"SCHEMEAB"_qs << u"STARTABC"_qs << true;
        // The byte 0xC9 followed by "c" isn't valid UTF-8, so the list is read as Windows-1252,
        // where 0xC9 is the accented capital. The literals are split because "c" is a hex digit
        // and would extend the escape.
        QTest::newRow("Windows-1252 list, accented key")
            << QByteArray("\xc9" "cran\t\xc9" "CRAN\t\tSB\tST\n") << u"/roms/\u00e9cran.bin"_qs
            << u"\u00c9cran"_qs << u"\u00e9cran"_qs << u"SB"_qs << u"ST"_qs << true;
        QTest::newRow("UTF-8 list, accented key")
            << QByteArray("\xc3\x89" "cran\t\xc3\x89" "CRAN\t\tSB\tST\n") << u"/roms/\u00e9cran.bin"_qs
            << u"\u00c9cran"_qs << u"\u00e9cran"_qs << u"SB"_qs << u"ST"_qs << true;
        // Upper-casing turns the sharp s into "SS", so the key becomes "STRASSE" and matches
        // "strasse". A comparison character by character would fail, as the lengths differ.
        QTest::newRow("upper-casing makes the key plain ASCII")
            << QByteArray("Street\tStra\xc3\x9f"
                          "e\t\tSB\tST\n")
            << u"/roms/strasse.bin"_qs << u"Street"_qs << u"strasse"_qs << u"SB"_qs << u"ST"_qs << true;
        // Only a mark at the very start of the list is dropped. The second one stays in the menu
        // text as U+FEFF; the key is in the next field and still matches.
        QTest::newRow("UTF-8 byte-order mark before the first line only")
            << QByteArray("\xef\xbb\xbf"
                          "Caf\xc3\xa9\tCAFE\t\tSB\tST\n\xef\xbb\xbf"
                          "Bom\tBOM\t\tSB\tST\n")
            << u"/roms/bom.bin"_qs << u"\ufeffBom"_qs << u"bom"_qs << u"SB"_qs << u"ST"_qs << true;
        QTest::newRow("UTF-8 byte-order mark: first line's key")
            << QByteArray("\xef\xbb\xbf"
                          "Caf\xc3\xa9\tCAFE\t\tSB\tST\n")
            << u"/roms/cafe.bin"_qs << u"Caf\u00e9"_qs << u"cafe"_qs << u"SB"_qs << u"ST"_qs << true;
        // Bytes 0x80 and 0x9F are the euro sign and a capital Y with diaeresis in Windows-1252.
        // Read as Latin-1 they would be control characters.
        QTest::newRow("Windows-1252 bytes 0x80 to 0x9F")
            << QByteArray("\x80uro\tEURO\t\tS\x9f\tST\n") << u"/roms/euro.bin"_qs << u"\u20acuro"_qs
            << u"euro"_qs << u"S\u0178"_qs << u"ST"_qs << true;
        // The quotes keep eight leading spaces, which fill the whole field, so "SB" is cut off.
        // What is stored is blank, and recognition goes by that and not by the longer text in the
        // line.
        QTest::newRow("scheme only beyond its width: not recognised")
            << QByteArray("Sky\tSKYRACE\t\t\"        SB\"\tST\n") << u"/roms/Skyrace.bin"_qs << u"Sky"_qs
            << u"Skyrace"_qs << QString() << u"ST"_qs << false;
    }
    void identify()
    {
        QFETCH(QByteArray, masterList);
        QFETCH(QString, path);
        QFETCH(QString, menuEntry);
        QFETCH(QString, romName);
        QFETCH(QString, bankswitching);
        QFETCH(QString, startup);
        QFETCH(bool, recognised);

        const MasterList list = MasterList::parse(masterList);
        // Old values fill all fields beforehand, so one that isn't overwritten would show up. Only
        // the manual is meant to stay.
        GameEntry entry = test::entry(
            u"old menu"_qs, u"/old.bin"_qs, u"/manuals/keep.txt"_qs, u"OLD"_qs, u"OLDB"_qs, u"OLDS"_qs);
        IdentifyRom(path, entry, list);
        // Raw comparisons: every stored value keeps its inner and leading spaces and case, and
        // is padded with spaces to its field's width (40, 8, 8, 8 and 255 characters).
        const auto padded = [](const QString &text, int width) {
            // The text must not be longer than the width, since the count of spaces would be
            // negative; the rows give values already cut.
            return text + QString(width - text.size(), u' ');
        };
        QCOMPARE(entry.MenuEntry.raw(), padded(menuEntry, 40));
        QCOMPARE(entry.ROMName.raw(), padded(romName, 8));
        QCOMPARE(entry.Bankswitching.raw(), padded(bankswitching, 8));
        QCOMPARE(entry.Startup.raw(), padded(startup, 8));
        QCOMPARE(entry.ROMFileName.raw(), padded(path, 255));
        QCOMPARE(entry.ManualFileName.trimmed(), u"/manuals/keep.txt"_qs);
        QCOMPARE(isRecognised(entry), recognised);
        // The folder walks decide from the line itself, without filling an entry.
        const auto line = list.find(romBaseNameView(path));
        // The lookup may find no line, which is passed on as a null pointer and has to count as
        // not recognised. Both ways of deciding must agree for each row.
        QCOMPARE(isRecognisedBy(line ? &*line : nullptr), recognised);
    }

    void blankEntryKeepsItsManualBlank()
    {
        const MasterList list = MasterList::parse(skyraceLine);
        GameEntry entry;
        IdentifyRom(u"/roms/Skyrace.bin"_qs, entry, list);
        QVERIFY(isRecognised(entry));
        // A manual that was never set consists of NUL characters, not spaces. The raw comparison
        // shows that identifying an image doesn't even pad it.
        QCOMPARE(entry.ManualFileName.raw(), QString(GameEntry::ManualFileNameWidth, u'\0'));
        // The same scratch entry, reused for an unknown image, keeps nothing of the first.
        IdentifyRom(u"/roms/Unknown.bin"_qs, entry, list);
        QVERIFY(!isRecognised(entry));
        QCOMPARE(entry.Startup.trimmed(), QString());
        QCOMPARE(entry.MenuEntry.trimmed(), u"Unknown"_qs);
    }

    void lineCountIgnoresTextAfterTheLastLf()
    {
        // Three LFs make three lines: the blank line counts, the CR makes no difference, and the
        // "c" line without an end is left out.
        QCOMPARE(MasterList::parse("a\tA\n\nb\tB\r\nc\tC").lineCount(), 3);
        QCOMPARE(MasterList::parse("no line end").lineCount(), 0);
    }

    void sourceReportsAMissingFileOnce()
    {
        QTemporaryDir dir;
        const QString appFolder = test::folder(dir.path());
        MasterListSource source;
        const auto load = source.load(appFolder);
        // A missing file isn't a failure: the load succeeds with a notice and an empty list.
        QVERIFY2(load.ok(), qPrintable(load.message()));
        QCOMPARE(load->notice,
            u"\"vxmmasterlist.txt\" was not found in the program folder \"%1\"."_qs.arg(appFolder));
        // The list is there even without a file, so callers can use it without a null check. Even
        // an empty key finds nothing in it.
        QVERIFY(load->list);
        QVERIFY(!load->list->find(QString()));
    }

    void sourceFindsTheNameIgnoringCase()
    {
        QTemporaryDir dir;
        const QString appFolder = test::folder(dir.path());
        // The file differs from the usual name only in case, so on a file system that tells case
        // apart the folder's names have to be compared ignoring it.
        test::writeFile(appFolder + u"VXMMasterList.TXT"_qs, skyraceLine);
        MasterListSource source;
        const auto load = source.load(appFolder);
        QVERIFY2(load.ok(), qPrintable(load.message()));
        QVERIFY(load->notice.isEmpty());
        QVERIFY(load->list->find(u"skyrace"_qs));
    }

    void sourceFailsOnAnUnreadableFile_data()
    {
        // What stands at the file's name: "folder", "link:<target>", "large" (a sparse file
        // one byte over the limit), or the list behind a folder "nobody" may not search.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << u"folder"_qs << u"It is a folder"_qs;
        // The link points to its own name, so following it never reaches a file.
        QTest::newRow("a link loop") << u"link:vxmmasterlist.txt"_qs
                                     << u"Too many levels of symbolic links"_qs;
        // The name does exist in the folder, so a dangling link is reported as a failure and not
        // as the notice for a missing list.
        QTest::newRow("a link that leads nowhere") << u"link:gone.txt"_qs << u"No such file or directory"_qs;
        QTest::newRow("larger than any list")
            << u"large"_qs << u"It is larger than 64 MiB, more than any master list holds"_qs;
        QTest::newRow("in a folder that may not be searched")
            << u"unsearchable"_qs << u"Permission denied"_qs;
    }
    void sourceFailsOnAnUnreadableFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The program folder is a subfolder, so that its permissions can be changed without
        // touching the temporary folder itself.
        const QString appFolder = test::folder(dir.path()) + u"program/"_qs;
        QVERIFY(QDir().mkpath(appFolder));
        const QString path = appFolder + u"vxmmasterlist.txt"_qs;
        // The declaration order matters: locals are destroyed in reverse, so the unprivileged
        // state ends before the guard restores the permissions, which "nobody" couldn't do.
        std::optional<QScopeGuard<std::function<void()>>> searchableAgain;
        std::optional<test::UnprivilegedFiles> unprivileged;
        if (what == u"folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (what.startsWith(u"link:")) {
            // Dropping the five characters of "link:" leaves the target. It is relative, so the
            // system resolves it from the folder holding the link.
            QVERIFY(QFile::link(what.sliced(5), path));
        } else if (what == u"large") {
            QFile file(path);
            // Resizing gives the file its length without writing any data, just one byte past the
            // limit.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(MaxMasterListFileSize + 1));
        } else {
            test::writeFile(path, skyraceLine);
            // Searchable by no one: as root, the load runs as "nobody"; as an ordinary user, as
            // the folder's owner.
            QVERIFY(QFile::setPermissions(appFolder, QFile::ReadOwner | QFile::WriteOwner));
            // This comes after the permissions are changed, since "nobody" couldn't change a
            // folder it doesn't own.
            unprivileged.emplace();
            // Searchable again afterwards, so that the temporary folder can be removed.
            searchableAgain.emplace([&appFolder] {
                QFile::setPermissions(appFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            });
            // The guard is already in place here, so the folder becomes searchable again even if
            // the test ends at this line.
            VEXMIRE_REQUIRE_FACILITY(unprivileged->problem());
        }
        MasterListSource source;
        const auto load = source.load(appFolder);
        // Normal rights return before the checks, which may leave the function. In rows that never
        // switched, resetting the empty optional does nothing.
        unprivileged.reset();
        QVERIFY(!load.ok());
        QCOMPARE(load.message(), u"Could not read \"%1\": %2."_qs.arg(path, reason));
    }

    void sourcePicksUpAChangedFile()
    {
        QTemporaryDir dir;
        const QString appFolder = test::folder(dir.path());
        const QString path = appFolder + u"vxmmasterlist.txt"_qs;
        test::writeFile(path, skyraceLine);
        MasterListSource source;

        // The helper loads before each lookup, as a caller would, so a changed file must show up
        // without any other signal. It returns a value, and QVERIFY's plain return wouldn't
        // compile in it; hence qFatal.
        auto identifyWith = [&](const QString &image) {
            const auto load = source.load(appFolder);
            if (!load.ok())
                qFatal("%s", qPrintable(load.message()));
            GameEntry entry;
            IdentifyRom(image, entry, *load->list);
            return entry.Bankswitching.trimmed();
        };
        // This result is kept so that its list stays available for comparison with that of the
        // next load.
        const auto first = source.load(appFolder);
        QVERIFY(first.ok());
        QCOMPARE(source.load(appFolder)->list, first->list); // unchanged: the copy in memory
        QCOMPARE(identifyWith(u"/r/Skyrace.bin"_qs), u"SCHEMEA"_qs);

        // Another size.
        test::writeFile(path, skyraceLine + "Other\tOTHER\t\tSCHEMEO\tSTARTO\n");
        QCOMPARE(identifyWith(u"/r/Other.bin"_qs), u"SCHEMEO"_qs);

        // The same size, another modification time.
        QFile file(path);
        // The time is read before the file is written again. "SCHEMEO" and "SCHEMEX" have the same
        // length, so the size can't reveal the change.
        const QDateTime before = QFileInfo(path).lastModified();
        test::writeFile(path, skyraceLine + "Other\tOTHER\t\tSCHEMEX\tSTARTO\n");
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Qt sets a file time only on an open file. A full minute exceeds the time resolution of
        // file systems, and as it lies in the past, the time must be compared for difference, not
        // for being newer.
        QVERIFY(file.setFileTime(before.addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(identifyWith(u"/r/Other.bin"_qs), u"SCHEMEX"_qs);

        // Removed: an empty list and the notice again.
        QVERIFY(QFile::remove(path));
        const auto gone = source.load(appFolder);
        QVERIFY(gone.ok());
        QVERIFY(!gone->notice.isEmpty());
        // The blank scheme shows that the list loaded earlier isn't used once its file is gone.
        QCOMPARE(identifyWith(u"/r/Skyrace.bin"_qs), QString());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestIdentify)
#include "tst_identify.moc"
