// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Archives made at test time by the system's own tools (zip, 7z), good ones and each kind of
// damage, so that no archive fixture needs to be kept.
namespace vexmire::test {

struct ArchiveFile
{
    QString path; // inside the archive, '/' between folders
    QByteArray bytes;
};

// The stored kinds keep each member's bytes as they are, so that a test can damage them; the
// solid 7z packs all members into one block, which can only be unpacked from its start.
enum class ArchiveKind { Zip, ZipStored, SevenZip, SevenZipStored, SevenZipSolid };

// What the machine lacks to make archives ("zip (Debian package zip)"), empty when nothing.
QString missingArchiveTools();

// Makes the archive from the files (their folders stored as folder entries too); with a
// password, its members are encrypted (a 7z's directory too). Fails the test on error.
void makeArchive(const QString &archivePath, ArchiveKind kind, const QList<ArchiveFile> &files,
    const QString &password = QString());

// A ZIP64 archive of one stored member of `size` zero bytes that takes almost no room: the
// member's bytes are a hole of a sparse file, so no gigabytes are written to the disk.
void makeSparseZip(const QString &archivePath, const QString &member, qint64 size);

// The 22 bytes of a ZIP that holds nothing.
QByteArray emptyZip();

// Flips one byte of the first place `bytes` are stored in the archive: a stored member whose
// CRC then no longer matches.
void damageStoredBytes(const QString &archivePath, const QByteArray &bytes);

// Cuts the archive to its first `keep` bytes.
void truncateArchive(const QString &archivePath, qint64 keep);

// Distinct bytes of the given size for a member (`seed` makes them differ).
QByteArray memberBytes(qsizetype size, int seed);

} // namespace vexmire::test
