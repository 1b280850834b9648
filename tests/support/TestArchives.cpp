// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestArchives.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace vexmire::test {

// Builds archives by staging files in a temporary folder and running zip or 7z there, or by
// writing ZIP records byte by byte where the tools would need too much room. The damaging
// functions then change a finished archive in place. The checks are QTest macros, which on failure
// return from the helper only, so the calling test goes on unless it looks for the failure itself.
QString missingArchiveTools()
{
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        missing.append(QStringLiteral("zip (Debian package zip)"));
    if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
        missing.append(QStringLiteral("7z (Debian package p7zip-full)"));
    return missing.join(QStringLiteral(", "));
}

void makeArchive(
    const QString &archivePath, ArchiveKind kind, const QList<ArchiveFile> &files, const QString &password)
{
    QTemporaryDir staging;
    QVERIFY(staging.isValid());
    QStringList names;
    for (const ArchiveFile &file : files) {
        writeFile(staging.filePath(file.path), file.bytes);
        names.append(file.path);
    }
    // Both tools add to an archive that already exists, so an old one would leave its members in
    // the new.
    QFile::remove(archivePath);
    QVERIFY(QDir().mkpath(QFileInfo(archivePath).absolutePath()));
    QStringList arguments;
    QString program;
    if (kind == ArchiveKind::SevenZip || kind == ArchiveKind::SevenZipStored || kind == ArchiveKind::SevenZipSolid) {
        program = QStringLiteral("7z");
        arguments = { QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y") };
        if (kind == ArchiveKind::SevenZipStored)
            arguments.append(QStringLiteral("-mx=0"));
        if (kind == ArchiveKind::SevenZipSolid)
            arguments.append(QStringLiteral("-ms=on"));
        // Without -mhe=on a 7z encrypts the contents but leaves the member names readable.
        if (!password.isEmpty())
            arguments += { QStringLiteral("-p") + password, QStringLiteral("-mhe=on") };
    } else {
        program = QStringLiteral("zip");
        // -X: no extra fields, so that the stored bytes lie where a test looks for them.
        arguments = { QStringLiteral("-q"), QStringLiteral("-X") };
        if (kind == ArchiveKind::ZipStored)
            arguments.append(QStringLiteral("-0"));
        if (!password.isEmpty())
            arguments += { QStringLiteral("-P"), password };
    }
    // The path is made absolute because the tool runs in the staging folder, where a relative one
    // would point elsewhere. The member names stay relative, so they are stored without the
    // staging path.
    arguments.append(QDir(archivePath).absolutePath());
    arguments += names;
    const ProcessResult made = runProgram(program, arguments, staging.path());
    QVERIFY2(made.exitCode == 0, made.out + made.err);
}

namespace {

// Appends numbers, lowest byte first, and raw bytes to one buffer; each call returns the object,
// so a record reads as a chain of (value, width) pairs. For example (45, 2) appends 2D 00. Bits
// above the given width are dropped.
class LittleEndian
{
public:
    LittleEndian &operator()(quint64 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    LittleEndian &operator()(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

void makeSparseZip(const QString &archivePath, const QString &member, qint64 size)
{
    const QByteArray name = member.toUtf8();
    // The CRC is never reached: the tests refuse the member before reading it.
    const quint32 crc = 0;
    // In a 32-bit size or offset field this value says that the real number stands in the ZIP64
    // extra field.
    const quint64 full = 0xFFFFFFFFu;
    LittleEndian local;
    // The extra field is 20 bytes: a 2-byte id, a 2-byte length of 16, then the two 8-byte sizes.
    // Both sizes are equal because the member is stored, not compressed.
    local(0x04034b50, 4)(45, 2)(0, 2)(0, 2)(0, 2)(0x21, 2)(crc, 4)(full, 4)(full, 4)(quint64(name.size()), 2)(
        20, 2)(name)(1, 2)(16, 2)(quint64(size), 8)(quint64(size), 8);
    // The directory begins after the header and the member's bytes. With a 5-byte name the header
    // takes 30 + 5 + 20 = 55 bytes, so the directory lies at 55 + size.
    const qint64 directoryAt = local.bytes().size() + size;
    LittleEndian central;
    // The extra field grows to 28 bytes here, as it also carries the local header's offset, 0.
    central(0x02014b50, 4)(45, 2)(45, 2)(0, 2)(0, 2)(0, 2)(0x21, 2)(crc, 4)(full, 4)(full, 4)(
        quint64(name.size()), 2)(28, 2)(0, 2)(0, 2)(0, 2)(0, 4)(full, 4)(name)(1, 2)(24, 2)(quint64(size), 8)(
        quint64(size), 8)(0, 8);
    const qint64 endAt = directoryAt + central.bytes().size();
    LittleEndian end;
    // The record gives its own length without its first 12 bytes: 56 - 12 = 44.
    end(0x06064b50, 4)(44, 8)(45, 2)(45, 2)(0, 4)(0, 4)(1, 8)(1, 8)(quint64(central.bytes().size()), 8)(
        quint64(directoryAt), 8);
    // The locator leads a reader from the classic end record back to the ZIP64 one at `endAt`.
    end(0x07064b50, 4)(0, 4)(quint64(endAt), 8)(1, 4);
    end(0x06054b50, 4)(0, 2)(0, 2)(1, 2)(1, 2)(quint64(central.bytes().size()), 4)(full, 4)(0, 2);

    QFile file(archivePath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(local.bytes()), local.bytes().size());
    // Seeking past the end and writing there leaves the gap unwritten; it reads as zeros, which
    // are the member's contents.
    QVERIFY(file.seek(directoryAt));
    QCOMPARE(file.write(central.bytes()), central.bytes().size());
    QCOMPARE(file.write(end.bytes()), end.bytes().size());
    file.close();
}

QByteArray emptyZip()
{
    QByteArray bytes("PK\x05\x06", 4);
    bytes.append(18, '\0');
    return bytes;
}

void damageStoredBytes(const QString &archivePath, const QByteArray &bytes)
{
    QByteArray archive = readFile(archivePath);
    const qsizetype at = archive.indexOf(bytes);
    QVERIFY2(at >= 0, qPrintable(archivePath));
    // XOR with a non-zero value changes the byte whatever it was, and the length stays, so every
    // offset in the archive still holds.
    archive[at + bytes.size() / 2] = char(archive[at + bytes.size() / 2] ^ 0x5A);
    writeFile(archivePath, archive);
}

void truncateArchive(const QString &archivePath, qint64 keep)
{
    QFile file(archivePath);
    // A `keep` beyond the present size would lengthen the file instead of cutting it.
    QVERIFY(file.resize(keep));
}

QByteArray memberBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The same seed gives the same bytes in every run, so tests can rebuild a member to compare
    // it. The shifts and XORs below would keep a state of zero at zero, so the start value must
    // not be zero.
    quint32 state = 2463534242u + quint32(seed) * 7919u;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    return bytes;
}

} // namespace vexmire::test
