// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/ArchiveAhead.h"
#include "core/archive/ArchivePass.h"
#include "core/archive/ArchivePath.h"
#include "core/archive/ArchiveReader.h"
#include "core/identify/PickedRom.h"
#include "core/identify/RomFolder.h"

#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>
#include <thread>

#include <sys/stat.h>

using namespace vexmire;
using test::ArchiveFile;
using test::ArchiveKind;

// The data tables below have a column of this type, and QFETCH takes the value back by it. The
// macro has to stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(vexmire::test::ArchiveKind)

namespace {

// Both 7z kinds share one extension; a kind not named here gets ".zip".
QString extensionOf(ArchiveKind kind)
{
    return kind == ArchiveKind::SevenZip || kind == ArchiveKind::SevenZipStored ? u".7z"_qs : u".zip"_qs;
}

// Every byte of a member through the stream, in reads of an odd size.
Expected<QByteArray> unpacked(const QString &archive, const QString &member)
{
    // A failure to open and a failure to read both come back as the status, so a caller sees one
    // kind of error whichever step it came from.
    auto stream = ArchiveMemberStream::open(archive, member);
    if (!stream)
        return stream.status();
    QByteArray bytes;
    // The size is no power of two, so reads drift against the block sizes a decoder is likely to
    // use. A member of 70000 bytes needs at least 18 reads, 17 full ones and one of 317 bytes,
    // before the empty read that ends it.
    char buffer[4099];
    for (;;) {
        // An error drops the bytes gathered so far: a member that fails on its last read gives no
        // partial content.
        const auto got = (*stream)->read(buffer, sizeof buffer);
        if (!got)
            return got.status();
        // A read of zero bytes is the end, so an empty member returns an empty array, not an
        // error.
        if (*got == 0)
            return bytes;
        bytes.append(buffer, *got);
    }
}

// The row names are for the test log; the kind alone decides how the archive is made and, through
// extensionOf, what it is called.
void addKinds()
{
    QTest::addColumn<ArchiveKind>("kind");
    QTest::newRow("zip") << ArchiveKind::Zip;
    QTest::newRow("zip stored") << ArchiveKind::ZipStored;
    QTest::newRow("7z") << ArchiveKind::SevenZip;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder lasts for the whole run, so files of earlier tests and rows stay in it: the "zip"
    // and "zip stored" rows both write set.zip.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // QtTest calls this before every test function and again before each data row.
    void init() { VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools()); }

    // Members as stored, with sizes, folders and letter cases, read back byte for byte.
    void membersListedAndUnpacked_data() { addKinds(); }
    void membersListedAndUnpacked()
    {
        QFETCH(ArchiveKind, kind);
        // The sizes cover a member that takes many reads, one that fits in a single read and one
        // with no bytes at all.
        const QList<ArchiveFile> files { { u"Skyrace.bin"_qs, test::memberBytes(70000, 1) },
            { u"sub/deeper/Other.BIN"_qs, test::memberBytes(5, 2) }, { u"readme.txt"_qs, "hello" },
            { u"empty.bin"_qs, QByteArray() } };
        const QString archive = path(u"set"_qs + extensionOf(kind));
        test::makeArchive(archive, kind, files);
        const auto members = listArchive(archive);
        QVERIFY2(members.ok(), qPrintable(members.message()));
        QStringList listed;
        for (const ArchiveMember &member : *members) {
            listed.append(u"%1 %2"_qs.arg(member.path).arg(member.size));
            QVERIFY(!member.encrypted);
        }
        // The order of the listing is left open here. Sorting goes by character code, which puts
        // "Skyrace.bin" before "empty.bin".
        listed.sort();
        QCOMPARE(listed,
            QStringList({ u"Skyrace.bin 70000"_qs, u"empty.bin 0"_qs, u"readme.txt 5"_qs,
                u"sub/deeper/Other.BIN 5"_qs }));
        for (const ArchiveFile &file : files) {
            const auto bytes = unpacked(archive, file.path);
            QVERIFY2(bytes.ok(), qPrintable(bytes.message()));
            QCOMPARE(*bytes, file.bytes);
        }
        // A member is found by its full path: "Other.BIN" exists, but under "sub/deeper", so
        // "sub/Other.BIN" must fail.
        const auto missing = unpacked(archive, u"sub/Other.BIN"_qs);
        QCOMPARE(missing.message(),
            u"Could not read \"%1/sub/Other.BIN\": The archive \"%1\" holds no such file."_qs.arg(archive));
    }

    // A member whose path climbs out (".." ) or stands still (".") names no file of the
    // archive: it is left out of the listing and of the ROM images, the others stay. The
    // zip tool stores no such names, so they are put into the stored bytes afterwards (the
    // same length, and no checksum covers a name).
    void membersThatNameNoFileAreLeftOut()
    {
        const QString archive = path(u"climbing.zip"_qs);
        test::makeArchive(archive, ArchiveKind::ZipStored,
            { { u"up/evil.bin"_qs, "evil" }, { u"in/x/still.bin"_qs, "still" }, { u"ok.bin"_qs, "ok" } });
        QByteArray bytes = test::readFile(archive);
        bytes.replace("up/", "../").replace("in/x/", "in/./");
        test::writeFile(archive, bytes);
        const auto members = listArchive(archive);
        QVERIFY2(members.ok(), qPrintable(members.message()));
        QStringList listed;
        for (const ArchiveMember &member : *members)
            listed.append(member.path);
        QCOMPARE(listed, QStringList(u"ok.bin"_qs));
        const auto images = archiveRomImages(archive);
        QVERIFY2(images.ok(), qPrintable(images.message()));
        QCOMPARE(*images, QStringList(archive + u"/ok.bin"_qs));
    }

    // The ROM images of an archive: ".bin" members in any letter case, in listing order
    // ("A.BIN" before "A/Z.BIN": '.' before '/').
    void romImagesOfAnArchive()
    {
        const QString archive = path(u"roms.zip"_qs);
        // The members are added out of order, so the result shows the sorting. Letter case is
        // ignored in it: by character code "A/z.Bin" would come before "a.BIN". "c.bin.bak" is
        // left out because ".bin" must end the name.
        test::makeArchive(archive, ArchiveKind::Zip,
            { { u"b.bin"_qs, "b" }, { u"A/z.Bin"_qs, "z" }, { u"a.BIN"_qs, "a" }, { u"notes.txt"_qs, "n" },
                { u"c.bin.bak"_qs, "c" } });
        const auto images = archiveRomImages(archive);
        QVERIFY2(images.ok(), qPrintable(images.message()));
        QCOMPARE(*images,
            QStringList({ archive + u"/a.BIN"_qs, archive + u"/A/z.Bin"_qs, archive + u"/b.bin"_qs }));
    }

    // Archives that cannot be listed are named, with the reason, and give no members.
    void unreadableDirectories_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << u"text.zip"_qs << u"It is not a ZIP or 7z archive"_qs;
        QTest::newRow("empty file") << u"nothing.zip"_qs << u"It is not a ZIP or 7z archive"_qs;
        QTest::newRow("missing") << u"gone.zip"_qs << u"No such file or directory"_qs;
        // The reasons that end in an open bracket are followed by a detail the test leaves open,
        // which is why the message is compared by its start only.
        QTest::newRow("truncated zip") << u"cut.zip"_qs << u"It is damaged ("_qs;
        QTest::newRow("truncated 7z") << u"cut.7z"_qs << u"It is damaged ("_qs;
        QTest::newRow("7z, directory encrypted") << u"secret.7z"_qs << u"It is encrypted ("_qs;
    }
    void unreadableDirectories()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString archive = path(name);
        const QList<ArchiveFile> files { { u"a.bin"_qs, test::memberBytes(30000, 3) },
            { u"b.bin"_qs, test::memberBytes(30000, 4) } };
        // The text begins with "PK", as ZIP files do, so those two letters must not be enough to
        // take it for an archive. "gone.zip" matches no branch and is never created.
        if (name == u"text.zip")
            test::writeFile(archive, "PK is what this text begins with, but it is no archive.\n");
        else if (name == u"nothing.zip")
            test::writeFile(archive, QByteArray());
        else if (name.startsWith(u"cut")) {
            test::makeArchive(
                archive, name.endsWith(u".7z") ? ArchiveKind::SevenZip : ArchiveKind::Zip, files);
            // Past the first member, before the directory at the end.
            test::truncateArchive(archive, 40000);
        } else if (name == u"secret.7z")
            test::makeArchive(archive, ArchiveKind::SevenZip, files, u"pass"_qs);
        const auto members = listArchive(archive);
        QVERIFY(!members.ok());
        const QString start = u"Could not read the archive \"%1\": %2"_qs.arg(archive, reason);
        QVERIFY2(members.message().startsWith(start), qPrintable(members.message()));
        // The error must come through here too; an empty list would look like an archive without
        // images.
        QVERIFY(!archiveRomImages(archive).ok());
    }

    // An archive with nothing in it lists nothing; the ROM dialog says it holds no image.
    void emptyArchive()
    {
        const QString archive = path(u"empty.zip"_qs);
        test::writeFile(archive, test::emptyZip());
        const auto members = listArchive(archive);
        QVERIFY2(members.ok(), qPrintable(members.message()));
        QVERIFY(members->isEmpty());
        // Listing an empty archive succeeds, but picking it is an error, since there is no image
        // to return.
        const auto picked = romImagesOfPick(archive);
        QCOMPARE(picked.message(),
            u"The archive \"%1\" holds no ROM image: none of its files ends in \".bin\"."_qs.arg(archive));
    }

    // Damage inside a member's bytes shows only when they are read: the read to the end fails.
    void memberFailsAtItsEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zip, wrong CRC") << u"crc.zip"_qs << u"Its CRC does not match"_qs;
        QTest::newRow("7z, wrong CRC") << u"crc.7z"_qs << u"Its CRC does not match"_qs;
        QTest::newRow("zip, encrypted") << u"secret.zip"_qs << u"It is encrypted"_qs;
    }
    void memberFailsAtItsEnd()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString archive = path(name);
        const QByteArray bytes = test::memberBytes(20000, 5);
        // The stored kinds keep the member's bytes as they are, so a slice of them, 64 bytes from
        // offset 100, can be found in the archive file and changed. Compressed data would not
        // contain that slice.
        if (name == u"crc.zip") {
            test::makeArchive(archive, ArchiveKind::ZipStored, { { u"g.bin"_qs, bytes } });
            test::damageStoredBytes(archive, bytes.mid(100, 64));
        } else if (name == u"crc.7z") {
            test::makeArchive(archive, ArchiveKind::SevenZipStored, { { u"g.bin"_qs, bytes } });
            test::damageStoredBytes(archive, bytes.mid(100, 64));
        } else {
            test::makeArchive(archive, ArchiveKind::Zip, { { u"g.bin"_qs, bytes } }, u"pass"_qs);
        }
        // The directory is intact in every row, so listing still gives the one member with its
        // right size. A password on a ZIP leaves the names readable, unlike secret.7z above, whose
        // directory cannot be listed.
        const auto members = listArchive(archive);
        QVERIFY2(members.ok(), qPrintable(members.message()));
        QCOMPARE(members->size(), 1);
        QCOMPARE(members->first().size, bytes.size());
        QCOMPARE(members->first().encrypted, name == u"secret.zip");
        const auto read = unpacked(archive, u"g.bin"_qs);
        QVERIFY(!read.ok());
        const QString start = u"Could not read \"%1/g.bin\": %2"_qs.arg(archive, reason);
        QVERIFY2(read.message().startsWith(start), qPrintable(read.message()));
    }

    // A solid 7z is read once in its order, the members nobody wants unpacked to pass them:
    // the bytes passed over are told every few hundred kilobytes, so that a stop is heard
    // inside a huge one, and the members after it are not taken.
    void passingOverAHugeSolidMemberHearsAStop_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("goes on") << false;
        QTest::newRow("stopped at the first word") << true;
    }
    void passingOverAHugeSolidMemberHearsAStop()
    {
        QFETCH(bool, stop);
        const QString archive = path(u"passed.7z"_qs);
        // Bytes that pack well: the member is far larger than what is unpacked at a time.
        const QByteArray huge = test::memberBytes(4096, 1).repeated(1024);
        test::makeArchive(archive, ArchiveKind::SevenZipSolid,
            { { u"a.bin"_qs, test::memberBytes(3000, 2) }, { u"huge.bin"_qs, huge },
                { u"z.bin"_qs, test::memberBytes(3000, 3) } });
        const auto listed = listArchive(archive);
        QVERIFY2(listed.ok(), qPrintable(listed.message()));
        QCOMPARE(listed->at(1).path, u"huge.bin"_qs);

        QStringList taken;
        QList<qint64> told;
        const Expected<bool> read = readArchiveOnce(archive, { u"z.bin"_qs, u"a.bin"_qs },
            [&](const QList<qsizetype> &, ArchiveMemberStream &member) -> Expected<bool> {
                taken.append(member.memberPath());
                char buffer[4096];
                for (;;) {
                    const auto got = member.read(buffer, sizeof buffer);
                    if (!got || *got == 0)
                        return got.ok() ? Expected<bool>(true) : got.status();
                }
            },
            [&](qint64 bytes) {
                told.append(bytes);
                return !stop;
            });
        QVERIFY2(read.ok(), qPrintable(read.message()));
        QCOMPARE(*read, !stop);
        QCOMPARE(taken, stop ? QStringList { u"a.bin"_qs } : (QStringList { u"a.bin"_qs, u"z.bin"_qs }));
        QVERIFY(!told.isEmpty());
        const qint64 passed = std::accumulate(told.cbegin(), told.cend(), qint64(0));
        if (stop)
            QVERIFY2(told.size() == 1 && passed < huge.size() / 4, qPrintable(QString::number(passed)));
        else
            QVERIFY2(told.size() > 4 && passed > huge.size() / 2 && passed <= huge.size(),
                qPrintable(QString::number(passed)));
    }

    // Unpacked ahead on a thread of its own, the archive gives the taker what reading it in
    // step gives, on the caller's thread: the same members with the same bytes in the same
    // order (small ones unpacked whole, one larger than that read from the unpacking, one
    // used twice), the same notes of bytes passed over, the same stops and failures.
    void unpackedAheadAsInStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stopAt"); // the member whose taking stops, or "passing"
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("passes"); // bytes are passed over before the end
        const int solid = int(ArchiveKind::SevenZipSolid);
        QTest::newRow("solid 7z, to its end") << solid << QString() << false << true;
        QTest::newRow("zip, to its end") << int(ArchiveKind::Zip) << QString() << false << false;
        QTest::newRow("stopped by a taking") << solid << u"m02.bin"_qs << false << false;
        QTest::newRow("stopped while passing over") << solid << u"passing"_qs << false << true;
        QTest::newRow("stopped on the large one") << solid << u"m03-large.bin"_qs << false << false;
        QTest::newRow("a damaged member") << int(ArchiveKind::SevenZipStored) << QString() << true << false;
    }
    void unpackedAheadAsInStep()
    {
        QFETCH(int, kind);
        QFETCH(QString, stopAt);
        QFETCH(bool, damaged);
        QFETCH(bool, passes);
        const QString archive = path(u"ahead"_qs + (kind == int(ArchiveKind::Zip) ? u".zip"_qs : u".7z"_qs));
        QList<ArchiveFile> files;
        for (int k = 0; k < 12; ++k)
            files.append({ u"m%1.bin"_qs.arg(k, 2, 10, QChar(u'0')), test::memberBytes(20000 + k, k) });
        files.insert(4, { u"m03-large.bin"_qs, test::memberBytes(4096, 50).repeated(300) });
        files.insert(8, { u"m06-passed.bin"_qs, test::memberBytes(4096, 51).repeated(200) });
        test::makeArchive(archive, ArchiveKind(kind), files);
        if (damaged)
            test::damageStoredBytes(archive, files.at(6).bytes.mid(500, 64));
        QStringList wanted;
        for (const ArchiveFile &file : files) {
            if (file.path != u"m06-passed.bin")
                wanted.prepend(file.path);
        }
        wanted.insert(3, u"m02.bin"_qs);
        const std::thread::id caller = std::this_thread::get_id();
        const auto run = [&](const auto &reading) {
            QStringList seen;
            const Expected<bool> read = reading(archive, wanted,
                [&](const QList<qsizetype> &items, ArchiveMemberStream &member) -> Expected<bool> {
                    QByteArray bytes;
                    char buffer[7000];
                    Expected<qint64> got = qint64(0);
                    while ((got = member.read(buffer, sizeof buffer)) && *got > 0)
                        bytes.append(buffer, qsizetype(*got));
                    seen.append(u"%1 %2 of %3, %4 bytes, sum %5%6"_qs.arg(member.memberPath())
                                    .arg(QString::number(items.size()), QString::number(member.size()),
                                        QString::number(bytes.size()), QString::number(qChecksum(bytes)),
                                        std::this_thread::get_id() == caller ? QString() : u" elsewhere"_qs));
                    if (!got)
                        return got.status();
                    return member.memberPath() != stopAt;
                },
                [&](qint64 bytes) {
                    seen.append(u"passed %1%2"_qs.arg(bytes).arg(
                        std::this_thread::get_id() == caller ? QString() : u" elsewhere"_qs));
                    return stopAt != u"passing";
                });
            seen.append(read ? u"read: "_qs + (*read ? u"true"_qs : u"false"_qs) : u"failed: "_qs + read.message());
            return seen;
        };
        const QStringList inStep = run(
            [](const QString &a, const QStringList &m, const MemberTaker &t, const BytesMoved &p) {
                return readArchiveOnce(a, m, t, p);
            });
        const QStringList ahead = run(
            [](const QString &a, const QStringList &m, const MemberTaker &t, const BytesMoved &p) {
                return readArchiveAhead(a, m, t, p);
            });
        QCOMPARE(ahead, inStep);
        QVERIFY2(inStep.size() > 3, qPrintable(inStep.join(u'\n')));
        const QString last = inStep.last();
        if (damaged)
            QVERIFY2(last.startsWith(u"failed: Could not read \"%1/m05.bin\": Its CRC"_qs.arg(archive)), qPrintable(last));
        else
            QCOMPARE(last, stopAt.isEmpty() ? u"read: true"_qs : u"read: false"_qs);
        QCOMPARE(!inStep.filter(u"passed"_qs).isEmpty(), passes);
        QCOMPARE(inStep.filter(u"elsewhere"_qs), QStringList());
    }

    // A member's unpacked size comes from the directory: 5 GiB, with nothing of it on disk.
    void hugeMemberIsDescribedUnpacked()
    {
        const QString archive = path(u"huge.zip"_qs);
        // 5 GiB is 5368709120 bytes, more than a 32-bit size field can hold. The cast comes before
        // the shift because 5 << 30 would overflow an int.
        test::makeSparseZip(archive, u"Huge.bin"_qs, qint64(5) << 30);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &info), 0);
        // st_blocks counts units of 512 bytes really allocated, so this holds the sparse file to
        // less than 1 MiB on disk, whatever length it reports.
        QVERIFY(qint64(info.st_blocks) * 512 < (qint64(1) << 20));
        const auto members = listArchive(archive);
        QVERIFY2(members.ok(), qPrintable(members.message()));
        QCOMPARE(members->size(), 1);
        QCOMPARE(members->first().path, u"Huge.bin"_qs);
        QCOMPARE(members->first().size, qint64(5) << 30);
    }

    // Paths are resolved component by component: a folder named "x.zip" stays a folder.
    void pathsIntoArchives()
    {
        const QString archive = path(u"Skyrace (World).zip"_qs);
        test::makeArchive(archive, ArchiveKind::Zip, { { u"in/Skyrace.bin"_qs, "s" } });
        test::writeFile(path(u"x.zip/a.bin"_qs), "a");
        test::writeFile(path(u"plain.bin"_qs), "p");

        const auto inside = splitArchivePath(archive + u"/in/Skyrace.bin"_qs);
        QVERIFY(inside.has_value());
        QCOMPARE(inside->archive, archive);
        QCOMPARE(inside->member, u"in/Skyrace.bin"_qs);
        // Only the archive has to exist: it holds no "in/x.bin", yet the path is split. The
        // doubled separator must not end up in the member's path.
        const auto viaTwoSeparators = splitArchivePath(m_dir.path() + u"//Skyrace (World).zip/in/x.bin"_qs);
        QVERIFY(viaTwoSeparators.has_value());
        QCOMPARE(viaTwoSeparators->member, u"in/x.bin"_qs);
        // None of these leads into an archive: a folder named like one, with the file there or
        // not, a plain file, an archive that does not exist, and an archive with no member named
        // after it, with or without the final separator.
        QVERIFY(!splitArchivePath(path(u"x.zip/a.bin"_qs)).has_value());
        QVERIFY(!splitArchivePath(path(u"x.zip/missing.bin"_qs)).has_value());
        QVERIFY(!splitArchivePath(path(u"plain.bin"_qs)).has_value());
        QVERIFY(!splitArchivePath(path(u"none.zip/a.bin"_qs)).has_value());
        QVERIFY(!splitArchivePath(archive).has_value());
        QVERIFY(!splitArchivePath(archive + u"/"_qs).has_value());

        // The ROM dialog's pick: a folder named x.zip is no archive; a plain image is itself.
        QCOMPARE(*romImagesOfPick(path(u"x.zip"_qs)), QStringList { path(u"x.zip"_qs) });
        QCOMPARE(*romImagesOfPick(path(u"plain.bin"_qs)), QStringList { path(u"plain.bin"_qs) });
        // An archive is replaced by the full paths of its images, in the form splitArchivePath
        // takes apart again.
        QCOMPARE(*romImagesOfPick(archive), QStringList { archive + u"/in/Skyrace.bin"_qs });
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
