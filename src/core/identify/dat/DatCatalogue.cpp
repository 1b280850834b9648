// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatCatalogue.h"

#include "DatFile.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"

#include <algorithm>

namespace vexmire {

// Gathers the roms of a folder's DAT files in memory and tells which of them an image is.
// readFolder hands each file's roms to add, which appends them to one list and indexes their
// positions by size and CRC-32. needFor then says from the size alone how much hashing is
// worthwhile, and romsOf looks up the digest. The pointers romsOf gives point into the list, so a
// later add can leave them dangling.
DatCatalogue DatCatalogue::readFolder(const QString &folder)
{
    DatCatalogue catalogue;
    if (!isExistingFolder(folder))
        return catalogue;
    const auto names = listFolder(folder, QStringLiteral("*.*"));
    if (!names) {
        catalogue.m_notes.append(names.message() + QStringLiteral(" Its DAT files were not read."));
        return catalogue;
    }
    for (const QString &name : *names) {
        if (!isDatFileName(name))
            continue;
        auto roms = readDatFile(folder + name);
        if (!roms) {
            catalogue.m_notes.append(roms.message() + QStringLiteral(" It was skipped."));
            continue;
        }
        ++catalogue.m_filesRead;
        catalogue.add(std::move(*roms));
    }
    return catalogue;
}

void DatCatalogue::add(DatRoms roms)
{
    m_roms.reserve(m_roms.size() + roms.size());
    for (DatRom &rom : roms) {
        const qsizetype index = m_roms.size();
        m_byKey.insert(Key { rom.size, rom.crc32 }, index);
        // A size seen for the first time starts as false, and the flag only ever turns true: one
        // rom with a SHA-1 is enough for the size to need both digests.
        bool &withSha1 = m_sizes[rom.size];
        withSha1 = withSha1 || rom.hasSha1;
        m_roms.append(std::move(rom));
    }
}

DigestNeed DatCatalogue::needFor(qint64 size) const
{
    const auto found = m_sizes.constFind(size);
    if (found == m_sizes.cend())
        return DigestNeed::None;
    return *found ? DigestNeed::Crc32AndSha1 : DigestNeed::Crc32;
}

QList<const DatRom *> DatCatalogue::romsOf(const ContentDigest &digest) const
{
    QList<qsizetype> indexes = m_byKey.values(Key { digest.size, digest.crc32 });
    // A multi-hash gives the values of a key last inserted first.
    std::sort(indexes.begin(), indexes.end());
    QList<const DatRom *> roms;
    for (const qsizetype index : std::as_const(indexes)) {
        const DatRom &rom = m_roms.at(index);
        // A rom with a SHA-1 never matches on size and CRC-32 alone, so a digest without a SHA-1
        // drops it.
        if (rom.hasSha1 && (!digest.hasSha1 || rom.sha1 != digest.sha1))
            continue;
        roms.append(&rom);
    }
    return roms;
}

} // namespace vexmire
