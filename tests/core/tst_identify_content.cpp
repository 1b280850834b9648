// SPDX-License-Identifier: GPL-3.0-or-later
// Images known by their content: the DAT readers, the lookup by size, CRC-32 and SHA-1 after
// the name, and what each command reads for it.
#include "core/identify/AddAll.h"
#include "core/identify/IdentifyFolder.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/MasterList.h"
#include "core/identify/ScanReport.h"
#include "core/identify/dat/ClrMameProDat.h"
#include "core/identify/dat/ContentLookup.h"
#include "core/identify/dat/DatFile.h"
#include "core/identify/dat/LogiqxDat.h"

#include "support/TestArchives.h"
#include "support/TestDats.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace vexmire;

namespace {

// Runs the identification code against small folders built afresh in a temporary directory, and
// checks the result as well as how much was read to get it. Each Fixture holds a program folder
// with this master list, DAT files in either format and made-up ROM images. The tests load the
// list, hand it with a ContentLookup to IdentifyRom, identifyFolder, ScanFolder or AddAllGames,
// and then ask the lookup for its read counts and notes. Those counts build up over the life of a
// ContentLookup, so a check that needs them from zero makes a new one.
const QByteArray MasterListText = "Skyrace Deluxe\tSKYRACE\t-\tSCHEMEA\tSTARTA\n"
                                  "Labyrinths of the World\tLABYRINTHS (WORLD)\t-\tSCHEMEB\tSTARTB\n"
                                  "Labyrinths\tLABYRINTHS\t-\tSCHEMEB\tSTARTA\n"
                                  "Comet Hunt\tCOMETHNT\t-\tSCHEMEA\tSTARTB\n"
                                  "Deep Sea\tDEEPSEA\t-\t\tSTARTB\n";

using test::cmpDat;
using test::Rom;
using test::xmlDat;

// Skyrace and Labyrinths share one size, 32768 bytes, so size alone cannot tell these two apart;
// Comet has 16384.
const QByteArray SkyraceBytes = test::memberBytes(32 << 10, 1);
const QByteArray LabyrinthsBytes = test::memberBytes(32 << 10, 2);
const QByteArray CometBytes = test::memberBytes(16 << 10, 3);

// Returns the path it was given, so that a table row can use the call as its image. A failure ends
// the whole run through qFatal, since QVERIFY works only in functions that return nothing.
QString makeFifo(const QString &path)
{
    // mkfifo fails when the path exists already, which is why each row needs a Fixture of its own.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", qPrintable(path));
    return path;
}

// Gives back the path of the link and not of its target, because the link is what the test
// identifies.
QString makeLink(const QString &target, const QString &path)
{
    if (!QFile::link(target, path))
        qFatal("cannot make the link %s", qPrintable(path));
    return path;
}

// A program folder with the master list, a "dats" folder and a folder of ROM images.
struct Fixture
{
    // Removes the folder and all in it when the Fixture goes, so the Fixture must outlive every
    // use of a path taken from it.
    QTemporaryDir dir;
    // This and the two paths below end in a slash, so names are appended to them directly.
    QString program() const { return dir.path() + u"/program/"_qs; }
    // Only names the folder. It does not exist until a test puts a DAT in it, which is what the
    // tests without DAT files rely on.
    QString dats() const { return program() + u"dats/"_qs; }
    QString roms() const { return dir.path() + u"/roms/"_qs; }

    Fixture()
    {
        test::writeFile(program() + MasterListSource::fileName(), MasterListText);
        // Made at once, because archives, FIFOs and links are put here without passing through
        // image().
        QDir().mkpath(roms());
    }
    void dat(const QString &name, const QByteArray &bytes) const { test::writeFile(dats() + name, bytes); }
    QString image(const QString &name, const QByteArray &bytes) const
    {
        test::writeFile(roms() + name, bytes);
        return roms() + name;
    }
};

// One row of the identification table: the files to make and all that is expected afterwards. The
// files are made by a function and not up front, since their paths depend on a Fixture that exists
// only once the row runs.
struct Case
{
    const char *name;
    std::function<QString(const Fixture &)> setUp; // makes the files; the image to identify
    MatchedBy matchedBy;
    QString menuEntry;
    // The name that matched, cut to 8 characters, or the image's base name when nothing matched.
    QString romName;
    // The rom's name just as the DAT writes it, with folder, tags and extension; empty unless the
    // content matched.
    QString datRomName;
    // How many images the lookup read for their content. The test expects the same number after
    // identifying the image a second time.
    int imagesRead;
    QStringList noteParts; // each note holds its part, in order
};

// An image that the DAT files would know but that is no file to read: the name alone, and a
// note naming it and the reason.
Case notReadable(const char *name, const std::function<QString(const Fixture &)> &image,
    const QString &baseName, const QString &noteStart)
{
    // The capture by value copies the image function and the strings, although they come in as
    // references. The caller's temporaries are gone by the time the row runs, so capturing by
    // reference would leave them dangling.
    return { name,
        [=](const Fixture &f) {
            // This DAT is sound and adds no note of its own, so the single note expected is the
            // one about the image.
            f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, SkyraceBytes } }));
            return image(f);
        },
        MatchedBy::Nothing, baseName, baseName, QString(), 0,
        { noteStart + u". It was not looked up in the DAT files."_qs } };
}

// Builds the whole table anew at each call. Rows are found again by their index, so the order must
// be the same every time.
std::vector<Case> identificationCases()
{
    const QList<Rom> skyrace { { u"Skyrace.bin"_qs, SkyraceBytes } };
    return {
        { "matched by name: no DAT read, no image read",
            [=](const Fixture &f) {
                // The DAT gives Skyrace's bytes the name of another game on purpose: had the
                // content been asked, the entry would be Labyrinths. The file's lower-case
                // "skyrace" matches SKYRACE in the list, and ROMName keeps the file's spelling.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Labyrinths.bin"_qs, SkyraceBytes } }));
                return f.image(u"skyrace.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Name, u"Skyrace Deluxe"_qs, u"skyrace"_qs, QString(), 0, {} },
        { "renamed image matched by CRC-32 and size",
            [=](const Fixture &f) {
                // With no SHA-1 in the DAT, size and CRC-32 are enough for a match.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, SkyraceBytes, Rom::WithoutSha1 } }));
                return f.image(u"my copy.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "renamed image matched by CRC-32, size and SHA-1",
            [=](const Fixture &f) {
                f.dat(u"a.dat"_qs, xmlDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "CRC-32 and size match, SHA-1 differs: no match",
            [=](const Fixture &f) {
                // The size fits, so the image is read once, and only then does the SHA-1 rule it
                // out. This is an ordinary miss and leaves no note.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, SkyraceBytes, Rom::WrongSha1 } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Nothing, u"whim"_qs, u"whim"_qs, QString(), 1, {} },
        { "no rom of the image's size: the image is not read",
            [=](const Fixture &f) {
                // The trailing 1 makes the rom's size differ from the image's. Size is compared
                // first, so imagesRead stays 0.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, SkyraceBytes, Rom::WithSha1, 1 } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Nothing, u"whim"_qs, u"whim"_qs, QString(), 0, {} },
        { "a rom name with tags matches only without them",
            [=](const Fixture &f) {
                // The master list has no "Skyrace (World) [!] (Rev 1)", so the name is tried again
                // as "Skyrace". ROMName takes the form that matched, while datRomName keeps the
                // tags.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace (World) [!] (Rev 1).bin"_qs, SkyraceBytes } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace (World) [!] (Rev 1).bin"_qs, 1,
            {} },
        { "a tag holding a dot goes whole",
            [=](const Fixture &f) {
                // Cutting the name at its first dot would leave "Skyrace (v1", an unclosed group
                // that stays in the name and matches nothing.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace (v1.1).bin"_qs, SkyraceBytes } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace (v1.1).bin"_qs, 1, {} },
        { "a rom in its game's folder, behind a backslash",
            [=](const Fixture &f) {
                // The C++ literal holds a single backslash. The folder before it is dropped for
                // the master list but kept in datRomName.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Games\\Skyrace (World).bin"_qs, SkyraceBytes } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Games\\Skyrace (World).bin"_qs, 1, {} },
        { "the tagged name first, ROMName cut to 8",
            [=](const Fixture &f) {
                // The list has both LABYRINTHS (WORLD) and LABYRINTHS. Dropping the tag too early
                // would pick the second, with the menu entry "Labyrinths". The name that matched,
                // "Labyrinths (World)", becomes "Labyrint" in ROMName.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Labyrinths (World).bin"_qs, LabyrinthsBytes } }));
                return f.image(u"lab.bin"_qs, LabyrinthsBytes);
            },
            MatchedBy::Content, u"Labyrinths of the World"_qs, u"Labyrint"_qs, u"Labyrinths (World).bin"_qs,
            1, {} },
        { "two DATs name one image: the first name the master list knows",
            [=](const Fixture &f) {
                // All three DATs describe the same bytes. "Comet Hunter" is not in the list even
                // without its tag, "CometHnt" from b.dat is, and "Skyrace" from c.dat is known too
                // but comes later. The row thus fixes the order of the files, across both formats.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Comet Hunter (USA).bin"_qs, CometBytes } }));
                f.dat(u"b.dat"_qs, cmpDat({ { u"CometHnt (Europe).bin"_qs, CometBytes } }));
                f.dat(u"c.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, CometBytes } }));
                return f.image(u"comet.bin"_qs, CometBytes);
            },
            MatchedBy::Content, u"Comet Hunt"_qs, u"CometHnt"_qs, u"CometHnt (Europe).bin"_qs, 1, {} },
        { "ClrMamePro text DAT",
            [=](const Fixture &f) {
                // The extension is the same as in the XML rows, so the format has to be told from
                // the bytes.
                f.dat(u"a.dat"_qs, cmpDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "damaged DAT: a note, the rest goes on",
            [=](const Fixture &f) {
                // Without its last 30 bytes the XML ends before its elements are closed.
                f.dat(u"a.dat"_qs, xmlDat(skyrace).chopped(30));
                f.dat(u"b.dat"_qs, "game ( name x rom ( name \"y.bin\" size 1 crc 0 )\n");
                // The match can come only from this third file, which also shows that the
                // extension .xml is taken.
                f.dat(u"c.xml"_qs, xmlDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1,
            { u"dats/a.dat\": It is not well-formed XML (line"_qs,
                u"dats/b.dat\": It is not in the ClrMamePro format: line 2 has the end of the file where a name or \")\" belongs. It was skipped."_qs } },
        { "empty DAT: a note, the rest goes on",
            [=](const Fixture &f) {
                // Blanks, tabs and line breaks alone count as empty, and not as a damaged DAT.
                f.dat(u"a.dat"_qs, " \n\t\n");
                f.dat(u"b.dat"_qs, xmlDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1,
            { u"dats/a.dat\": It is empty. It was skipped."_qs } },
        { "huge DAT: a note, the rest goes on",
            [=](const Fixture &f) {
                // The file has to exist before the resize below, which changes a file's length but
                // does not create one.
                f.dat(u"a.dat"_qs, "<");
                QFile huge(f.dats() + u"a.dat"_qs);
                // One byte over the limit, so the row tests the limit's exact edge. Growing a file
                // this way writes no data, which keeps the row quick.
                if (!huge.resize(MaxDatFileSize + 1))
                    qFatal("cannot make the huge DAT");
                f.dat(u"b.dat"_qs, xmlDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1,
            { u"dats/a.dat\": It is larger than 128 MiB, more than any DAT file holds. It was skipped."_qs } },
        { "zipped DAT",
            [=](const Fixture &f) {
                QDir().mkpath(f.dats());
                // The text file beside the DAT is not counted, and the DAT is found although it
                // lies in a folder of the archive.
                test::makeArchive(f.dats() + u"pack.zip"_qs, test::ArchiveKind::Zip,
                    { { u"readme.txt"_qs, "x" }, { u"inner/samples.dat"_qs, xmlDat(skyrace) } });
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "zip of two DATs, zip of none: notes",
            [=](const Fixture &f) {
                QDir().mkpath(f.dats());
                // Either member alone would identify the image. Neither is used, so no rom is left
                // to compare with and the image is not read.
                test::makeArchive(f.dats() + u"a.zip"_qs, test::ArchiveKind::Zip,
                    { { u"one.dat"_qs, xmlDat(skyrace) }, { u"two.dat"_qs, xmlDat(skyrace) } });
                test::makeArchive(f.dats() + u"b.zip"_qs, test::ArchiveKind::Zip, { { u"one.txt"_qs, "x" } });
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Nothing, u"whim"_qs, u"whim"_qs, QString(), 0,
            { u"dats/a.zip\": The archive holds 2 DAT files, and only an archive of one is read. It was skipped."_qs,
                u"dats/b.zip\": The archive holds no DAT file (\"*.dat\", \"*.xml\"). It was skipped."_qs } },
        { "an archive member matched by content",
            [=](const Fixture &f) {
                f.dat(u"a.dat"_qs, xmlDat(skyrace));
                test::makeArchive(f.roms() + u"pack.zip"_qs, test::ArchiveKind::Zip,
                    { { u"games/whim.bin"_qs, SkyraceBytes } });
                // The path runs on through the archive to the member, as if pack.zip were a
                // folder.
                return f.roms() + u"pack.zip/games/whim.bin"_qs;
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "a DAT's rom that the master list does not know: no match",
            [=](const Fixture &f) {
                // The content does match, hence the one read, but a rom name counts only when the
                // master list knows it. The result is that of no match, with datRomName empty as
                // well.
                f.dat(u"a.dat"_qs, xmlDat({ { u"Nothing Known (World).bin"_qs, SkyraceBytes } }));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Nothing, u"whim"_qs, u"whim"_qs, QString(), 1, {} },
        { "an image that cannot be read: a note",
            [=](const Fixture &f) {
                // The image is never made. Its entry still gets a name, taken from the path alone.
                f.dat(u"a.dat"_qs, xmlDat(skyrace));
                return f.roms() + u"gone.bin"_qs;
            },
            MatchedBy::Nothing, u"gone"_qs, u"gone"_qs, QString(), 0,
            { u"roms/gone.bin\": No such file or directory. It was not looked up in the DAT files."_qs } },
        // Opened to be read, a FIFO would wait for a writer that never comes.
        notReadable("a FIFO named as the image: a note, no wait",
            [](const Fixture &f) { return makeFifo(f.roms() + u"pipe.bin"_qs); }, u"pipe"_qs,
            u"roms/pipe.bin\": It is not a regular file"_qs),
        notReadable("a link to a FIFO: a note, no wait",
            [](const Fixture &f) {
                // The FIFO lies outside the ROM folder under another name. The check has to follow
                // the link to see what it leads to, while the entry's name comes from the link.
                return makeLink(makeFifo(f.dir.path() + u"/pipe"_qs), f.roms() + u"linked.bin"_qs);
            },
            u"linked"_qs, u"roms/linked.bin\": It is not a regular file"_qs),
        notReadable("a device named as the image: a note, nothing read",
            [](const Fixture &) { return u"/dev/zero"_qs; }, u"zero"_qs,
            u"\"/dev/zero\": It is not a regular file"_qs),
        { "the folder's name in another letter case",
            [=](const Fixture &f) {
                // Written without dat(), which would use the lower-case name. On a file system
                // that tells letter cases apart, a lookup for exactly "dats" would find nothing.
                test::writeFile(f.program() + u"DATS/a.dat"_qs, xmlDat(skyrace));
                return f.image(u"whim.bin"_qs, SkyraceBytes);
            },
            MatchedBy::Content, u"Skyrace Deluxe"_qs, u"Skyrace"_qs, u"Skyrace.bin"_qs, 1, {} },
        { "no dats folder: the name alone",
            [=](const Fixture &f) { return f.image(u"whim.bin"_qs, SkyraceBytes); }, MatchedBy::Nothing,
            u"whim"_qs, u"whim"_qs, QString(), 0, {} },
    };
}

} // namespace

// The table-driven tests cover single images, tag removal and the DAT readers; the others run
// whole folders through the scan and Add all.
class TestIdentifyContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the tests, and a failure or skip here keeps them from running. The
    // archives that several tests build need outside tools.
    void initTestCase() { VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools()); }

    void identification_data()
    {
        // Only the index is passed on, since a Case would first have to be made known to Qt's
        // meta-type system.
        QTest::addColumn<int>("index");
        const auto cases = identificationCases();
        for (std::size_t k = 0; k < cases.size(); ++k)
            QTest::newRow(cases[k].name) << int(k);
    }

    void identification()
    {
        QFETCH(int, index);
        // Copied, because the table it comes from is a temporary that ends with this statement.
        const Case c = identificationCases().at(std::size_t(index));
        Fixture f;
        const QString image = c.setUp(f);
        const auto master = MasterListSource().load(f.program());
        QVERIFY(master.ok());
        // Refers into master, which has to stay alive as long as the list is used.
        const MasterList &list = *master->list;

        ContentLookup content(f.program());
        GameEntry entry;
        const RomMatch match = IdentifyRom(image, entry, RomLookup(list, &content));
        QCOMPARE(match.matchedBy, c.matchedBy);
        QCOMPARE(entry.MenuEntry.trimmed(), c.menuEntry);
        QCOMPARE(entry.ROMName.trimmed(), c.romName);
        QCOMPARE(entry.ROMFileName.trimmed(), image);
        QCOMPARE(match.datRomName, c.datRomName);
        QCOMPARE(content.imagesRead(), c.imagesRead);
        // True for every row the name did not settle, even those with no "dats" folder or with an
        // image that cannot be read.
        QCOMPARE(content.datsWereRead(), c.matchedBy != MatchedBy::Name);
        const QStringList notes = content.notes();
        // Comes before the loop, which would otherwise index past the end of the shorter list.
        QCOMPARE(notes.size(), c.noteParts.size());
        for (qsizetype k = 0; k < notes.size(); ++k)
            QVERIFY2(notes[k].contains(c.noteParts[k]), qPrintable(notes[k]));

        // Again in the same command: the image is not read twice.
        GameEntry again;
        // Uses the same ContentLookup, as what was learned about the image is kept there; a new
        // one would have to read it again.
        IdentifyRom(image, again, RomLookup(list, &content));
        QCOMPARE(test::fieldsOf(again), test::fieldsOf(entry));
        QCOMPARE(content.imagesRead(), c.imagesRead);

        // Unless the content matched, the entry is exactly what the name alone gives.
        if (c.matchedBy != MatchedBy::Content) {
            GameEntry byName;
            IdentifyRom(image, byName, list);
            QCOMPARE(test::fieldsOf(entry), test::fieldsOf(byName));
        }
    }

    void withoutTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("untagged");
        QTest::newRow("several groups") << u"Skyrace (World) (Rev 1) [!]"_qs << u"Skyrace"_qs;
        // One space is left where the group stood, not the two that surrounded it.
        QTest::newRow("a group between words") << u"Sky (USA) race"_qs << u"Sky race"_qs;
        QTest::newRow("a group first") << u"[BIOS] Skyrace"_qs << u"Skyrace"_qs;
        // The space before the group goes too, so none is left in front of the extension.
        QTest::newRow("before the extension") << u"Skyrace (World).bin"_qs << u"Skyrace.bin"_qs;
        QTest::newRow("an unclosed group stays") << u"Skyrace (World"_qs << u"Skyrace (World"_qs;
        QTest::newRow("no group") << u"Skyrace"_qs << u"Skyrace"_qs;
    }

    void withoutTags()
    {
        QFETCH(QString, name);
        QFETCH(QString, untagged);
        QCOMPARE(withoutBracketedTags(name), untagged);
    }

    void readers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("roms"); // name, size, CRC-32 in hex, SHA-1 or "-"
        QTest::addColumn<QString>("failure");
        // 40 hex digits, the 20 bytes of a SHA-1.
        const QString sha = u"0123456789abcdef0123456789abcdef01234567"_qs;
        // The CRC-32 is compared as a number, so "0000ABCD" and "abcd" both come out as "abcd".
        // The nodump entry has no CRC-32 to be found by.
        QTest::newRow("xml: games and machines, a nodump left out")
            << QByteArray(
                   "<datafile><game name=\"g\"><rom name=\"a.bin\" size=\"10\" crc=\"0000ABCD\" sha1=\""
                   + sha.toLatin1()
                   + "\"/><rom name=\"nodump.bin\" size=\"10\" status=\"nodump\"/></game>"
                     "<machine name=\"m\"><rom name=\"b.bin\" size=\"5\" crc=\"abcd\"/></machine></datafile>")
            << QStringList { u"a.bin"_qs, u"10"_qs, u"abcd"_qs, sha, u"b.bin"_qs, u"5"_qs, u"abcd"_qs,
                   u"-"_qs }
            << QString();
        QTest::newRow("xml: entities in names") << QByteArray(
            "<datafile><game name=\"g\"><rom name=\"A &amp; B.bin\" size=\"1\" crc=\"1\"/></game></datafile>")
                                                << QStringList { u"A & B.bin"_qs, u"1"_qs, u"1"_qs, u"-"_qs }
                                                << QString();
        // The game element is still open when datafile is closed.
        QTest::newRow("xml: not well formed")
            << QByteArray("<datafile><game name=\"g\"><rom name=\"a.bin\" size=\"1\" crc=\"1\"/></datafile>")
            << QStringList() << u"It is not well-formed XML (line 1, column"_qs;
        // Brackets inside quotes do not open or close a block. The keys md5 and flags are passed
        // over, the upper-case SHA-1 comes out in lower case, and 0A0B0C0D loses its leading zero.
        // The last rom has no CRC-32 and is left out.
        QTest::newRow("cmp: quoted names with brackets, unquoted ones, other keys")
            << QByteArray(
                   "clrmamepro ( name \"x\" )\ngame (\n name \"g (World)\"\n rom ( name \"g (World).bin\" "
                   "size 7 crc 0A0B0C0D md5 00 sha1 "
                   + sha.toUpper().toLatin1()
                   + " flags verified )\n rom ( name plain.bin size 3 crc 1 )\n)\n"
                     "resource ( name r rom ( name nocrc.bin size 3 ) )\n")
            << QStringList { u"g (World).bin"_qs, u"7"_qs, u"a0b0c0d"_qs, sha, u"plain.bin"_qs, u"3"_qs,
                   u"1"_qs, u"-"_qs }
            << QString();
        QTest::newRow("cmp: unbalanced")
            << QByteArray("game ( name \"g\" rom ( name a.bin size 1 crc 1 )") << QStringList()
            << u"It is not in the ClrMamePro format: line 1 has the end of the file where a name or \")\" belongs"_qs;
        // The quote swallows the rest of the file, line break included; the message gives the line
        // where it opened.
        QTest::newRow("cmp: quote never closed")
            << QByteArray("game ( name \"g )\n") << QStringList()
            << u"It is not in the ClrMamePro format: a quote on line 1 is never closed"_qs;
        QTest::newRow("cmp: plain text is no DAT")
            << QByteArray("hello world\n") << QStringList()
            << u"It is not in the ClrMamePro format: line 1 has \"world\" where \"(\" after \"hello\" belongs"_qs;
        // A hundred blocks are opened and none is closed. The message expected is the one about
        // depth, not the one about the end of the file, so the reader must stop at its depth limit
        // before it gets there.
        QTest::newRow("cmp: nesting without end")
            << QByteArray("a " + QByteArray("( b ").repeated(100)) << QStringList()
            << u"It is not in the ClrMamePro format: line 1 has \"(\" where no deeper block belongs"_qs;
        // A UTF-8 byte order mark followed only by white space is still an empty file.
        QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF \r\n") << QStringList() << u"It is empty"_qs;
    }

    void readers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, roms);
        QFETCH(QString, failure);
        const auto read = readDatBytes(bytes);
        if (!failure.isEmpty()) {
            QVERIFY(!read.ok());
            // Only the start is compared, so a row can leave out the parser's own wording and
            // exact column.
            QVERIFY2(read.message().startsWith(failure), qPrintable(read.message()));
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.message()));
        QStringList got;
        for (const DatRom &rom : *read) {
            // Each rom becomes four strings in a row, the layout of the "roms" column. Base 16
            // gives lower-case digits without leading zeros.
            got << rom.name << QString::number(rom.size) << QString::number(rom.crc32, 16)
                << (rom.hasSha1 ? QString::fromLatin1(
                        QByteArray(reinterpret_cast<const char *>(rom.sha1.data()), 20).toHex())
                                : u"-"_qs);
        }
        QCOMPARE(got, roms);
    }

    // A folder whose images all match by name reads neither the DATs nor an image; one image
    // that does not makes the DATs read once, and only that image.
    void folderReadsOnlyWhatNeedsIt()
    {
        Fixture f;
        f.dat(u"a.dat"_qs, xmlDat({ { u"Skyrace.bin"_qs, SkyraceBytes } }));
        f.image(u"Skyrace.bin"_qs, SkyraceBytes);
        f.image(u"Labyrinths.bin"_qs, LabyrinthsBytes);
        // A member of an archive counts as an image of its own, which makes three with the two
        // plain files.
        test::makeArchive(
            f.roms() + u"pack.zip"_qs, test::ArchiveKind::Zip, { { u"CometHnt.bin"_qs, CometBytes } });
        const auto master = MasterListSource().load(f.program());
        QVERIFY(master.ok());

        ContentLookup byName(f.program());
        QStringList unreadable;
        int recognised = 0;
        // Adding the bool counts the recognised images.
        const auto walk = identifyFolder(
            f.roms(), RomLookup(*master->list, &byName), QString(), {},
            [&](const FolderImage &image) { recognised += image.recognised; }, unreadable);
        QVERIFY(walk.ok());
        QCOMPARE(recognised, 3);
        QVERIFY(!byName.datsWereRead());
        QCOMPARE(byName.imagesRead(), 0);

        f.image(u"copy one.bin"_qs, SkyraceBytes);
        f.image(u"copy two.bin"_qs, SkyraceBytes);
        f.image(u"stranger.bin"_qs, test::memberBytes(1000, 9));
        // A new lookup, so that its counts cover this scan alone.
        ContentLookup withCopies(f.program());
        const auto scan = ScanFolder(f.roms(), RomLookup(*master->list, &withCopies));
        QVERIFY(scan.ok());
        QVERIFY(withCopies.datsWereRead());
        QCOMPARE(withCopies.imagesRead(), 2); // the stranger's size is no rom's
        // The report's closing part is compared from the end, which leaves the lines before it
        // free to change. Three images match by name and two by content, which makes the 5; the
        // stranger is the 1.
        const QStringList lines = scan->report.lines();
        const QStringList closing { u"ROM images recognized: 5"_qs, u"ROM images not recognized: 1"_qs,
            QString(), u"Recognised by their content:"_qs, f.roms() + u"copy one.bin\tSkyrace.bin"_qs,
            f.roms() + u"copy two.bin\tSkyrace.bin"_qs };
        QCOMPARE(lines.mid(lines.size() - closing.size()), closing);

        // How each image matched, for the scripts that read a scan.
        QStringList matched;
        // Path, way of matching and DAT name are joined by single spaces. A match by name
        // therefore ends in one space, and the stranger, with both parts empty, in two.
        for (const ScannedImage &image : std::as_const(scan->images))
            matched.append(image.path.mid(f.roms().size()) + u' ' + matchedByText(image.matchedBy) + u' '
                + image.datRomName);
        // The order ignores letter case: "Labyrinths" stands between "copy" and "pack", where
        // plain byte order would put the capitals first.
        QCOMPARE(matched,
            (QStringList { u"copy one.bin content Skyrace.bin"_qs, u"copy two.bin content Skyrace.bin"_qs,
                u"Labyrinths.bin name "_qs, u"pack.zip/CometHnt.bin name "_qs, u"Skyrace.bin name "_qs,
                u"stranger.bin  "_qs }));
    }

    // Without a "dats" folder the scan report is exactly the name's, and so is an Add all.
    void noDatsKeepsTheReport()
    {
        Fixture f;
        f.image(u"Skyrace.bin"_qs, SkyraceBytes);
        // The same bytes as Skyrace under an unknown name, so both scans have one image that stays
        // unrecognised.
        f.image(u"whim.bin"_qs, SkyraceBytes);
        const auto master = MasterListSource().load(f.program());
        QVERIFY(master.ok());
        ContentLookup content(f.program());
        const auto withLookup = ScanFolder(f.roms(), RomLookup(*master->list, &content));
        const auto nameOnly = ScanFolder(f.roms(), *master->list);
        QVERIFY(withLookup.ok() && nameOnly.ok());
        QCOMPARE(withLookup->report.ReportText(), nameOnly->report.ReportText());
        QVERIFY(!withLookup->report.ReportText().contains(u"Recognised by their content:"_qs));

        GameTable withTable, nameTable;
        ContentLookup again(f.program());
        QVERIFY(AddAllGames(withTable, f.roms(), RomLookup(*master->list, &again)).ok());
        QVERIFY(AddAllGames(nameTable, f.roms(), *master->list).ok());
        // Only Skyrace is added; an unrecognised image gets no entry. The count is checked before
        // first(), which needs a table that is not empty.
        QCOMPARE(withTable.GameCount(), 1);
        QCOMPARE(test::fieldsOf(withTable.Games.first()), test::fieldsOf(nameTable.Games.first()));
    }

    // Add all takes an image recognised by its content as the name would: ROMName the name
    // that matched.
    void addAllTakesContentMatches()
    {
        Fixture f;
        f.dat(u"a.dat"_qs, xmlDat({ { u"Labyrinths (World).bin"_qs, LabyrinthsBytes } }));
        f.image(u"lab.bin"_qs, LabyrinthsBytes);
        const auto master = MasterListSource().load(f.program());
        QVERIFY(master.ok());
        ContentLookup content(f.program());
        GameTable table;
        const auto added = AddAllGames(table, f.roms(), RomLookup(*master->list, &content));
        QVERIFY(added.ok());
        QCOMPARE(table.GameCount(), 1);
        // The file path stays that of lab.bin, while the menu entry, ROMName and the last two
        // fields come from the match. By the file's own name ROMName would have been "lab".
        QCOMPARE(test::fieldsOf(table.Games.first()),
            (QStringList { u"Labyrinths of the World"_qs, f.roms() + u"lab.bin"_qs, QString(), u"Labyrint"_qs,
                u"SCHEMEB"_qs, u"STARTB"_qs }));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestIdentifyContent)
#include "tst_identify_content.moc"
