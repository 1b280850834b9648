// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/common/DirectoryEntries.h"
#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/common/TextCodec.h"
#include "core/common/TextLines.h"
#include "core/common/WordScan.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexmire;

// Checks the shared helpers for display text, fixed-width fields, paths, text encodings and folder
// reading against exact expected results. Qt Test runs each private slot as a test; where a slot
// has a partner ending in _data, the partner first fills a table and the slot then runs once per
// row, fetching its cells by column name. The tests share no members: each builds its own input,
// and those that need real files make them in a QTemporaryDir that goes away with the test.
// Messages are compared whole, quotes and final period included, so rewording one in the library
// fails a test here.
class TestCommon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever could move, hide or reorder text on a terminal is shown escaped; the
    // characters next to those ranges pass as they are.
    void messagesEscapeWhatMovesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The literal carries its length, so the NUL in it is part of the text and must come out
        // as \x00 instead of ending it. Of the escape sequence only the ESC is replaced; "[2J" is
        // plain text and stays.
        QTest::newRow("C0 and DEL") << u"a\u0000\u001B[2J\u007F"_qs << u"a\\x00\\x1B[2J\\x7F"_qs;
        QTest::newRow("C1") << u"\u0080\u009F\u00A0"_qs << u"\\x80\\x9F\u00A0"_qs;
        QTest::newRow("line and paragraph separators")
            << u"one\u2028two\u2029"_qs << u"one\\u2028two\\u2029"_qs;
        // U+2027 and U+202F sit directly outside U+202A to U+202E, so a range that is one too wide
        // at either end fails here.
        QTest::newRow("embeddings and overrides") << u"\u2027\u202A\u202B\u202C\u202D\u202E\u202F"_qs
                                                  << u"\u2027\\u202A\\u202B\\u202C\\u202D\\u202E\u202F"_qs;
        QTest::newRow("isolates") << u"\u2065\u2066\u2067\u2068\u2069\u206A"_qs
                                  << u"\u2065\\u2066\\u2067\\u2068\\u2069\u206A"_qs;
        // In UTF-16 the first character is a surrogate pair. Escaping must leave both halves
        // alone, or the character would break apart.
        QTest::newRow("letters beyond the BMP pass") << u"\U0001F600\u00E9"_qs << u"\U0001F600\u00E9"_qs;
    }
    void messagesEscapeWhatMovesText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The same expected text is asked of three routes: from a QString, from UTF-8 bytes as
        // file names come, and inside a full sentence, where couldNot adds the quotes and the
        // period itself.
        QCOMPARE(escapeControls(text), shown);
        QCOMPARE(displayName(text.toUtf8()), shown);
        QCOMPARE(couldNot(u"read"_qs, text, u"Gone"_qs), u"Could not read \"%1\": Gone."_qs.arg(shown));
    }

    void trimField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces both sides") << QStringLiteral("  ab c  ") << QStringLiteral("ab c");
        // Only U+0020 is trimmed. The outer spaces go, and the tab and the CR behind them then
        // stop the trimming although they are blanks too.
        QTest::newRow("tab and CR stay") << QStringLiteral(" \tx\r ") << QStringLiteral("\tx\r");
        QTest::newRow("only spaces") << QStringLiteral("    ") << QString();
        QTest::newRow("never stored") << QString(8, u'\0') << QString();
        // A NUL that is the first character after the leading spaces makes the whole field count
        // as empty, even with an "x" behind it. The next row shows the other side: once a letter
        // has come first, a NUL is ordinary text.
        QTest::newRow("NUL after spaces") << (QStringLiteral("  ") + QChar(u'\0') + QStringLiteral("x")) << QString();
        QTest::newRow("NUL later stays") << (QStringLiteral("a") + QChar(u'\0')) << (QStringLiteral("a") + QChar(u'\0'));
        // Padding is passed over in blocks: widths on and around a block's edges.
        const QString path = QStringLiteral("/roms/pitfall.a26");
        // The path has 17 characters, so 238 spaces bring it to 255, the width the full-path rows
        // of the field test use.
        for (const int pad : { 31, 32, 33, 64, 65, 238 })
            QTest::addRow("a path and %d spaces", pad) << path + QString(pad, u' ') << path;
        const QString inner = u'x' + QString(40, u' ') + u'y';
        // The 40 inner spaces are longer than the 33 trailing ones. Trimming has to stop at the
        // first other character from each end, so the inner run survives whole.
        QTest::newRow("spaces inside stay") << u' ' + inner + QString(33, u' ') << inner;
        QTest::newRow("255 spaces") << QString(255, u' ') << QString();
        QTest::newRow("a letter after 64 spaces") << QString(64, u' ') + u'z' << QStringLiteral("z");
    }
    void trimField()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimField(text), trimmed);
    }

    void fixedFieldCountsCharacters()
    {
        FixedField field(4);
        // A field that was never stored reads as NULs, while a stored one is padded with spaces.
        // The difference shows in raw() although both trim to nothing.
        QCOMPARE(field.raw(), QString(4, u'\0'));
        field.store(QStringLiteral("ab"));
        QCOMPARE(field.raw(), QStringLiteral("ab  "));
        field.store(QStringLiteral("abcdef"));
        QCOMPARE(field.raw(), QStringLiteral("abcd"));
        // Characters outside the BMP count once and are never split.
        const QString astral = QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604");
        field.store(astral);
        // Four characters here are eight UTF-16 units. The width limits characters, so
        // raw().size() can be larger than the width.
        QCOMPARE(characterCount(field.raw()), 4);
        QCOMPARE(field.raw(), QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603"));
        // Text of exactly the width is neither padded nor cut.
        QCOMPARE(FitWidth(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    }

    // A field keeps its text in a compact form (one byte a unit, in place when short, or
    // UTF-16): whatever the form, it reads back as the padded text of the plain rule.
    void fixedFieldReadsBackAsStored_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        const QString greek = QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1");
        const QString astral = QString::fromUcs4(U"\U0001F600x\U0001F601");
        QTest::newRow("empty") << 8 << QString();
        QTest::newRow("short, in place") << 8 << QStringLiteral("F8");
        // Eight units is the most that is kept in place, so this row and the next one lie on
        // either side of that edge.
        QTest::newRow("the place filled") << 8 << QStringLiteral("abcdefgh");
        QTest::newRow("one past the place") << 9 << QStringLiteral("abcdefghi");
        QTest::newRow("cut to the width") << 8 << QStringLiteral("SUPERCHARGER");
        // 6 characters of folder and 249 of name make 255, which fills the field with no padding.
        // The next row goes 45 past that and is cut.
        QTest::newRow("full path") << 255 << QStringLiteral("/roms/") + QString(249, u'p');
        QTest::newRow("path past the width") << 255 << QString(300, u'q');
        QTest::newRow("spaces it ends in") << 40 << QStringLiteral("Skyrace   ");
        QTest::newRow("spaces around") << 40 << QStringLiteral("  Sky race  ");
        QTest::newRow("only spaces") << 8 << QStringLiteral("   ");
        QTest::newRow("Latin-1 letters") << 40 << QStringLiteral("Caf\u00e9 \u00fcber \u00ff");
        QTest::newRow("Greek, short") << 8 << greek;
        QTest::newRow("Greek, cut") << 3 << greek;
        QTest::newRow("Greek after a long text") << 40 << QString(30, u'a') + greek;
        // The text is three characters in five units: a pair, "x", a pair. Width 2 keeps the first
        // three units, so the cut falls right before the second pair and not inside it.
        QTest::newRow("pairs, cut between them") << 2 << astral;
        QTest::newRow("pairs, whole") << 8 << astral;
        QTest::newRow("a lone surrogate") << 8 << (QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c"));
        // The only letter beyond Latin-1 lies past the width. What remains is plain "abc", though
        // the input as a whole could not be held one byte a unit.
        QTest::newRow("a wide letter cut away") << 3 << QStringLiteral("abc\u0391");
        QTest::newRow("NUL inside") << 8 << (QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b "));
        // With the NUL in first place the field trims to nothing and so has to report itself
        // blank, although a "b" follows it in raw().
        QTest::newRow("NUL first") << 8 << (QChar(u'\0') + QStringLiteral("b"));
        QTest::newRow("width 0") << 0 << QStringLiteral("abc");
    }
    void fixedFieldReadsBackAsStored()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        // FitWidth and TrimField serve as the plain rule. Nothing is spelled out per row, so a
        // change to either function moves the expected values along with it.
        const QString padded = FitWidth(text, width);
        FixedField field(width, text);
        QCOMPARE(field.raw(), padded);
        QCOMPARE(field.trimmed(), TrimField(padded));
        QCOMPARE(field.isBlank(), TrimField(padded).isEmpty());
        QCOMPARE(field.width(), width);

        // Copies and moves carry the text and leave the original as it was.
        FixedField copy(field);
        QCOMPARE(copy, field);
        QCOMPARE(copy.raw(), padded);
        FixedField assigned(width);
        assigned = field;
        QCOMPARE(assigned.raw(), padded);
        // Storing into the original after the copy was taken shows that the copy holds its own
        // text and does not look into the original's storage.
        field.store(QStringLiteral("other"));
        QCOMPARE(copy.raw(), padded);
        FixedField moved(std::move(copy));
        QCOMPARE(moved.raw(), padded);
        assigned = std::move(moved);
        QCOMPARE(assigned.raw(), padded);
        // Assigning a field to itself must keep its text; an assignment that released its storage
        // before copying from it would lose the text here.
        assigned = assigned;
        QCOMPARE(assigned.raw(), padded);

        // Bytes that need no decoding are stored alike.
        bool latin1 = true;
        for (QChar c : text)
            latin1 = latin1 && c.unicode() <= 0xFF;
        // toLatin1 replaces what it cannot hold, so the byte route is compared only when every
        // unit is at most 0xFF. The Greek and surrogate rows skip this part, while the rows with a
        // NUL take it, since the view carries its length.
        if (latin1) {
            const QByteArray bytes = text.toLatin1();
            FixedField fromBytes(width);
            fromBytes.store(QLatin1StringView(bytes));
            QCOMPARE(fromBytes.raw(), padded);
            QCOMPARE(fromBytes, FixedField(width, text));
        }
    }

    // A field never stored (NULs) and one that stores NULs read alike, and so compare alike.
    void fixedFieldsCompareByWhatTheyRead()
    {
        const FixedField never(4);
        QCOMPARE(never, FixedField(4, QString(4, u'\0')));
        // Storing an empty text writes four spaces, which is not what a field of NULs reads as, so
        // the two differ although both are blank.
        QVERIFY(!(never == FixedField(4, QString())));
        // The width is part of the value: "ab" reads as "ab" and two spaces in one field and three
        // in the other. With equal widths, spaces given by the caller and spaces added as padding
        // are the same text.
        QVERIFY(!(FixedField(4, u"ab") == FixedField(5, u"ab")));
        QCOMPARE(FixedField(4, u"ab  "), FixedField(4, u"ab"));
        QVERIFY(!(FixedField(4, u"ab") == FixedField(4, u"ba")));
    }

    void wordScansFindEveryPosition()
    {
        // The scans work eight bytes / four units at a time: probe each lane and the tail.
        for (int at = 0; at < 19; ++at) {
            // 19 is two blocks of eight bytes and a tail of three, or four blocks of four units
            // and a tail of three. Moving one odd value through all 19 places therefore reaches
            // each lane and each tail position.
            QByteArray bytes(19, 'a');
            QVERIFY(!holdsByteAbove7F(bytes));
            bytes[at] = '\x80';
            QVERIFY2(holdsByteAbove7F(bytes), qPrintable(QString::number(at)));

            QString text(19, u'a');
            text[at] = QChar(0xD7FF); // just below the surrogates
            QVERIFY(!holdsSurrogate(text));
            text[at] = QChar(0xE000); // just above
            QVERIFY(!holdsSurrogate(text));
            // Even positions get U+DBFF, the last high surrogate, and odd ones U+DC00, the first
            // low one. Either kind has to be found when it stands alone, without its partner.
            text[at] = QChar(at % 2 ? 0xDC00 : 0xDBFF);
            QVERIFY2(holdsSurrogate(text), qPrintable(QString::number(at)));
        }
    }

    void folderOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file in folder") << QStringLiteral("/roms/a.bin") << QStringLiteral("/roms/");
        QTest::newRow("no separator") << QStringLiteral("a.bin") << QString();
        // A path that already ends in a separator is its own folder; the climb does not go one
        // level up.
        QTest::newRow("folder itself") << QStringLiteral("/roms/") << QStringLiteral("/roms/");
    }
    void folderOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(FolderOf(path), folder);
    }

    // The climb from a path up to the root: as named, then again from where its links lead.
    void foldersAboveAPath()
    {
        QTemporaryDir dir;
        // The temporary folder may itself be reached through a link. Without the canonical path
        // the climbs below would hold a second round from the link's target and the expected lists
        // would not match.
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(root + u"/real/deep"_qs));
        QVERIFY(QFile::link(root + u"/real/deep"_qs, root + u"/alias"_qs));
        // The folders above the temporary one differ between machines, so they are taken from the
        // function itself, without its first element, the path asked about. The next checks then
        // tie both ends of that list to known values.
        const QStringList aboveRoot = pathAndFoldersAbove(root).mid(1);
        QVERIFY(!aboveRoot.isEmpty());
        QCOMPARE(aboveRoot.first(), QFileInfo(root).path());
        QCOMPARE(aboveRoot.last(), u"/"_qs);
        const auto upFrom
            = [&](const QStringList &below) { return below + QStringList { root } + aboveRoot; };
        const QStringList deep = upFrom({ root + u"/real/deep"_qs, root + u"/real"_qs });

        QCOMPARE(pathAndFoldersAbove(root + u"/real/deep/"_qs), deep);
        // The dot parts are resolved as text: "gone" does not exist, so asking the file system to
        // walk through it would fail.
        QCOMPARE(pathAndFoldersAbove(root + u"/real/./gone/../deep"_qs), deep);
        // A link gives two climbs, first by the name used and then from its target. The folders
        // they share appear in both, so the list is not free of duplicates.
        QCOMPARE(pathAndFoldersAbove(root + u"/alias"_qs), upFrom({ root + u"/alias"_qs }) + deep);
        // A path that does not exist has no links to follow, so only the climb by name is given,
        // the missing folders included.
        QCOMPARE(
            pathAndFoldersAbove(root + u"/gone/x"_qs), upFrom({ root + u"/gone/x"_qs, root + u"/gone"_qs }));
        // A relative path is taken from the current folder of the process.
        QCOMPARE(pathAndFoldersAbove(u"gone"_qs).first(), QDir::currentPath() + u"/gone"_qs);
    }

    void everyWindows1252ByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = decodeWindows1252(all);
        QCOMPARE(text.size(), 256);
        // Byte 0x80 is the euro sign. Byte 0x81 has no character in Windows-1252 and is mapped to
        // the control character of the same number; that keeps the 256 results distinct, without
        // which the way back could not restore each byte.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x81), QChar(0x0081));
        QCOMPARE(encodeWindows1252Lossy(text), all);
        // The 256 bytes in order are not valid UTF-8, since 0x80 there follows 0x7F and continues
        // nothing. The file form can therefore stay Windows-1252 and match the lossy encoder.
        QCOMPARE(encodeTextFile(text), all);
        QCOMPARE(encodeWindows1252Lossy(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    }

    void textFileEncodingChoice()
    {
        const QString cjk = QStringLiteral("\u4E2D\u00E9");
        QCOMPARE(encodeTextFile(cjk), cjk.toUtf8());
        QCOMPARE(decodeTextFile(cjk.toUtf8()), cjk);
        // Bytes that are not valid UTF-8 are Windows-1252.
        QCOMPARE(decodeTextFile(QByteArray("\xE9t\xE9")), QStringLiteral("\u00E9t\u00E9"));
        // Valid UTF-8 of a Windows-1252 text written by another program is taken as UTF-8.
        QCOMPARE(decodeTextFile(QByteArray("\xC3\xA9")), QStringLiteral("\u00E9"));
        // So a text whose Windows-1252 bytes are valid UTF-8 is written as UTF-8, or it would
        // come back as another text.
        const QStringList lookLikeUtf8{QStringLiteral("Caf\u00C3\u00A9"),
                                       QStringLiteral("/media/\u00C3\u00A9 \u00E4\u00B8\u203A/")};
        for (const QString &text : lookLikeUtf8) {
            QCOMPARE(encodeTextFile(text), text.toUtf8());
            QCOMPARE(decodeTextFile(encodeTextFile(text)), text);
        }
    }

    void crLines()
    {
        // A CR ends a line and takes a directly following LF with it. An LF on its own is part of
        // the text, so the last line here still contains one.
        QCOMPARE(splitCrLines(QStringLiteral("a\r\nb\rc\nd")),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\nd")}));
        // A line end closes a line and does not open another, so no empty line follows "a". Two
        // line ends alone give two empty lines, and an empty text gives none.
        QCOMPARE(splitCrLines(QStringLiteral("a\r\n")), QStringList{QStringLiteral("a")});
        QCOMPARE(splitCrLines(QStringLiteral("\r\n\r\n")), (QStringList{QString(), QString()}));
        QVERIFY(splitCrLines(QString()).isEmpty());
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << QStringLiteral("12") << 12.0;
        QTest::newRow("after blanks") << QStringLiteral("  \t12") << 12.0;
        QTest::newRow("followed by a word") << QStringLiteral("12 games") << 12.0;
        // Blanks between digits are passed over, so this is 12 and not 1. Reading stops at the
        // first character that cannot belong to the number, which is why "12 games" gives 12 as
        // well.
        QTest::newRow("blanks inside") << QStringLiteral("1 2") << 12.0;
        QTest::newRow("not a number") << QStringLiteral("games") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("fraction") << QStringLiteral("2.5") << 2.5;
        QTest::newRow("negative") << QStringLiteral("-3") << -3.0;
        QTest::newRow("exponent") << QStringLiteral("1E3") << 1000.0;
        QTest::newRow("hex") << QStringLiteral("&H10") << 16.0;
        QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        // The namespace has to be written out: inside the class the bare name finds this slot,
        // which takes no arguments.
        QCOMPARE(vexmire::leadingNumber(text), number);
    }

    void listingIgnoresCaseHidesAndSorts()
    {
        QTemporaryDir dir;
        const QString root = test::folder(dir.path());
        // "a.bin" and "A.bin" are two files only where the file system tells case apart; elsewhere
        // the second write would land on the first file.
        for (const char *name : {"b.BIN", "a.bin", ".hidden.bin", "A.bin", "c.txt", "noext"})
            test::writeFile(root + QString::fromLatin1(name), "x");
        QVERIFY(QDir(root).mkdir(QStringLiteral("folder.bin")));
        const auto bins = listFolder(root, QStringLiteral("*.bin"));
        QVERIFY(bins.ok());
        // The pattern is in lower case and still finds "b.BIN". ".hidden.bin" matches it too but
        // is left out as hidden, and "folder.bin" is left out because files alone are listed
        // unless asked otherwise.
        QCOMPARE(*bins, (QStringList{QStringLiteral("A.bin"), QStringLiteral("a.bin"), QStringLiteral("b.BIN")}));
        const auto all = listFolder(root, QStringLiteral("*.*"));
        // "*.*" stands for every name, with or without a dot, as it does in DOS.
        QVERIFY(all->contains(QStringLiteral("noext")));
        QVERIFY(!all->contains(QStringLiteral("folder.bin")));
        QVERIFY(listFolder(root, QStringLiteral("*.*"), ListKind::FilesAndFolders)->contains(QStringLiteral("folder.bin")));
        // A folder that does not exist gives an empty list and not an error.
        QVERIFY(listFolder(root + QStringLiteral("missing/"), QStringLiteral("*.*"))->isEmpty());
        QCOMPARE(resolveIgnoringCase(root, QStringLiteral("C.TXT")), root + QStringLiteral("c.txt"));
        // When no name matches, the path comes back as it was asked for, so the caller still has a
        // name to use or report.
        QCOMPARE(resolveIgnoringCase(root, QStringLiteral("none")), root + QStringLiteral("none"));
    }

    void directoryEntriesTellEachType()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path()) + '/';
        test::writeFile(dir.path() + u"/file"_qs, "x");
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_qs));
        // Link targets are relative and are looked up from the folder that holds the link, so the
        // current folder of the process has no influence. "loop" points at itself, which the
        // system reports as ELOOP.
        QCOMPARE(::symlink("file", root + "toFile"), 0);
        QCOMPARE(::symlink("folder", root + "toFolder"), 0);
        QCOMPARE(::symlink("gone", root + "dangling"), 0);
        QCOMPARE(::symlink("loop", root + "loop"), 0);
        QCOMPARE(::mkfifo(root + "fifo", 0600), 0);
        // Not UTF-8: the name comes back byte for byte.
        const int unnamed = ::open(root + "caf\xe9", O_CREAT | O_WRONLY, 0600);
        QVERIFY(unnamed >= 0);
        ::close(unnamed);
        test::writeFile(dir.path() + u"/.hidden"_qs, "x");

        struct Seen
        {
            EntryType type;
            bool viaLink;
            int error;
            bool operator==(const Seen &) const = default;
        };
        auto read = [&](LinkRule links) {
            std::map<QByteArray, Seen> seen;
            const auto entries = DirectoryEntries::read(dir.path(), links);
            if (!entries.ok())
                qWarning() << entries.message();
            // The map orders the entries by name, so the comparison does not depend on the order
            // in which the folder gives them. Each name is copied, because the map outlives the
            // entries it was read from.
            for (const auto &entry : *entries)
                seen[entry.name.toByteArray()] = {entry.type, entry.viaLink, entry.error};
            return seen;
        };
        using T = EntryType;
        // With Keep each link is reported as a link and its target is not judged, so even the
        // dangling and the looping one carry error 0. Hidden names are listed; "." and ".." are
        // not.
        const std::map<QByteArray, Seen> kept{{"file", {T::File, false, 0}},
                                              {"folder", {T::Folder, false, 0}},
                                              {"toFile", {T::Link, false, 0}},
                                              {"toFolder", {T::Link, false, 0}},
                                              {"dangling", {T::Link, false, 0}},
                                              {"loop", {T::Link, false, 0}},
                                              {"fifo", {T::Other, false, 0}},
                                              {"caf\xe9", {T::File, false, 0}},
                                              {".hidden", {T::File, false, 0}}};
        QVERIFY(read(LinkRule::Keep) == kept);
        // With Follow an entry has the type of its target and viaLink records the way there. A
        // target that cannot be reached is marked on that entry alone, with its errno, and the
        // rest of the folder is still read.
        const std::map<QByteArray, Seen> followed{{"file", {T::File, false, 0}},
                                                  {"folder", {T::Folder, false, 0}},
                                                  {"toFile", {T::File, true, 0}},
                                                  {"toFolder", {T::Folder, true, 0}},
                                                  {"dangling", {T::Unreachable, true, ENOENT}},
                                                  {"loop", {T::Unreachable, true, ELOOP}},
                                                  {"fifo", {T::Other, false, 0}},
                                                  {"caf\xe9", {T::File, false, 0}},
                                                  {".hidden", {T::File, false, 0}}};
        QVERIFY(read(LinkRule::Follow) == followed);

        // The filter sees the bare name as bytes. Only "toFile" and "toFolder" begin with "to",
        // hence the size of 2 below.
        const auto wanted = DirectoryEntries::read(dir.path(), LinkRule::Follow, MissingFolder::Fails,
                                                   [](QByteArrayView name) { return name.startsWith("to"); });
        QVERIFY(wanted.ok());
        QCOMPARE(wanted->size(), 2u);
        QVERIFY((*wanted)[0].name.startsWith("to") && (*wanted)[1].name.startsWith("to"));
        // QTemporaryDir cannot remove a name that is not UTF-8.
        QCOMPARE(::unlink(root + "caf\xe9"), 0);
    }

    void directoryEntriesFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("reason");
        // The enum travels through the table as an int, which Qt Test can store without
        // registering a type; the test turns it back before the call.
        const int fails = int(MissingFolder::Fails);
        const int empty = int(MissingFolder::IsEmpty);
        QTest::newRow("missing") << u"gone"_qs << fails << u"No such file or directory"_qs;
        QTest::newRow("missing, optional") << u"gone"_qs << empty << QString();
        QTest::newRow("a file") << u"file"_qs << fails << u"Not a directory"_qs;
        QTest::newRow("a file, optional") << u"file"_qs << empty << QString();
        // Here a part of the path in the middle is a file, so the folder cannot exist either, and
        // IsEmpty accepts it like a plain missing one.
        QTest::newRow("under a file") << u"file/sub"_qs << empty << QString();
        QTest::newRow("link loop") << u"loop"_qs << fails << u"Too many levels of symbolic links"_qs;
        // IsEmpty forgives only a folder that is not there. A loop is a fault in the path itself
        // and is reported under either rule, while a dangling link, as the next row shows, counts
        // as missing.
        QTest::newRow("link loop, optional") << u"loop"_qs << empty << u"Too many levels of symbolic links"_qs;
        QTest::newRow("dangling link, optional") << u"dangling"_qs << empty << QString();
    }
    void directoryEntriesFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, missing);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path()) + '/';
        test::writeFile(dir.path() + u"/file"_qs, "x");
        QCOMPARE(::symlink("loop", root + "loop"), 0);
        QCOMPARE(::symlink("gone", root + "dangling"), 0);
        const QString folder = dir.path() + u'/' + name;
        const auto entries = DirectoryEntries::read(folder, LinkRule::Follow, MissingFolder(missing));
        // An empty reason in the table means that the read has to succeed and yield no entries.
        if (reason.isEmpty()) {
            QVERIFY2(entries.ok(), qPrintable(entries.message()));
            QVERIFY(entries->empty());
        } else {
            QVERIFY(!entries.ok());
            QCOMPARE(entries.message(), u"Could not list the folder \"%1\": %2."_qs.arg(folder, reason));
        }
    }

    void readFailureNamesFileAndReason()
    {
        const auto missing
            = readWholeFile(QStringLiteral("/nonexistent/x.vxn"), 100, QStringLiteral("Too large"));
        QVERIFY(!missing.ok());
        // The sentence passed in is meant for the size limit alone. A file that cannot be opened
        // gives the system's reason instead.
        QCOMPARE(missing.message(), QStringLiteral("Could not read \"/nonexistent/x.vxn\": No such file or directory."));
    }

    // Read up to the limit and not a byte past it.
    void readWholeFileKeepsToItsLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        // An empty file is a success with no bytes, not a failure. The limit is inclusive: 100
        // bytes pass with a limit of 100 and 101 do not.
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("at the limit") << 100 << true;
        QTest::newRow("one byte over") << 101 << false;
    }
    void readWholeFileKeepsToItsLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/f.bin");
        const QByteArray bytes(size, 'x');
        test::writeFile(path, bytes);
        const auto got = readWholeFile(path, 100, QStringLiteral("It is too large"));
        if (read) {
            QVERIFY2(got.ok(), qPrintable(got.message()));
            QCOMPARE(*got, bytes);
        } else {
            QVERIFY(!got.ok());
            // The caller's words become the reason as they stand; the file name and the final
            // period are added around them.
            QCOMPARE(got.message(), QStringLiteral("Could not read \"%1\": It is too large.").arg(path));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included after it, or the program would not link.
VEXMIRE_TEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
