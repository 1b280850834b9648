// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatFile.h"

#include "ClrMameProDat.h"
#include "LogiqxDat.h"

#include "core/archive/ArchiveReader.h"
#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"

namespace vexmire {

namespace {

// Turns a DAT file, plain or zipped, into its roms. readDatFile chooses by the file name how to
// get the bytes, and readDatBytes chooses the parser by their first character that is not a space.
// A parser's failure carries only a reason, to which refuse adds the path. The size limit is
// applied to a zipped DAT's unpacked bytes too, not just to its stated size.
const QString TooLarge
    = QStringLiteral("It is larger than %1 MiB, more than any DAT file holds").arg(MaxDatFileSize >> 20);

bool isPlainDatName(const QString &name)
{
    return name.endsWith(u".dat", Qt::CaseInsensitive) || name.endsWith(u".xml", Qt::CaseInsensitive);
}

Status refuse(const QString &path, const QString &reason)
{
    return Status::failure(couldNot(QStringLiteral("read the DAT file"), path, reason));
}

// The one DAT inside the archive, unpacked into memory.
Expected<QByteArray> unpackDat(const QString &path)
{
    const auto members = listArchive(path);
    if (!members)
        return members.status();
    QList<ArchiveMember> dats;
    for (const ArchiveMember &member : *members) {
        if (isPlainDatName(member.path))
            dats.append(member);
    }
    if (dats.size() != 1)
        return refuse(path,
            dats.isEmpty()
                ? QStringLiteral("The archive holds no DAT file (\"*.dat\", \"*.xml\")")
                : QStringLiteral("The archive holds %1 DAT files, and only an archive of one is read")
                      .arg(dats.size()));
    // Refuses on the stated size before anything is unpacked; the loop below still counts for
    // itself.
    if (dats.first().size > MaxDatFileSize)
        return refuse(path, TooLarge);
    auto stream = ArchiveMemberStream::open(path, dats.first().path);
    if (!stream)
        return stream.status();
    QByteArray bytes;
    // The directory's size is what the archive claims; the bytes read are what counts.
    for (;;) {
        // Each round adds 1 MiB of room, reads into it and cuts the array back to what came, so a
        // short read leaves no filler bytes. The limit is checked after every round, so the array
        // outgrows it by at most 1 MiB.
        const qsizetype at = bytes.size();
        bytes.resize(at + (qsizetype(1) << 20));
        const auto read = (*stream)->read(bytes.data() + at, bytes.size() - at);
        if (!read)
            return read.status();
        bytes.resize(at + qsizetype(*read));
        if (*read == 0)
            break;
        if (bytes.size() > MaxDatFileSize)
            return refuse(path, TooLarge);
    }
    return bytes;
}

} // namespace

bool isDatFileName(const QString &name)
{
    return isPlainDatName(name) || name.endsWith(u".zip", Qt::CaseInsensitive);
}

Expected<DatRoms> readDatBytes(QByteArrayView bytes)
{
    // The UTF-8 byte order mark is stepped over only to find the first character; the parsers get
    // the bytes with the mark still in place.
    qsizetype first = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and turn
    // into a huge code point.
    while (first < bytes.size() && QChar::isSpace(static_cast<unsigned char>(bytes[first])))
        ++first;
    if (first == bytes.size())
        return Status::failure(QStringLiteral("It is empty"));
    return bytes[first] == '<' ? readLogiqxDat(bytes) : readClrMameProDat(bytes);
}

Expected<DatRoms> readDatFile(const QString &path)
{
    const auto bytes = path.endsWith(u".zip", Qt::CaseInsensitive)
        ? unpackDat(path)
        : readWholeFile(path, MaxDatFileSize, TooLarge);
    if (!bytes)
        return bytes.status();
    auto roms = readDatBytes(*bytes);
    if (!roms)
        return refuse(path, roms.message());
    return roms;
}

} // namespace vexmire
