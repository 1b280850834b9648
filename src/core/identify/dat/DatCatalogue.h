// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ContentDigest.h"
#include "DatRom.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vexmire {

// The roms of every DAT file of a folder, found by size and CRC-32.
class DatCatalogue
{
public:
    // The folder's DAT files (isDatFileName, hidden ones left out) in listing order; one
    // that cannot be read is left out and named in notes(), the rest are read. A folder
    // that is not there gives an empty catalogue without a note.
    static DatCatalogue readFolder(const QString &folder);

    void add(DatRoms roms);

    bool isEmpty() const { return m_roms.isEmpty(); }
    // How many DAT files were read, and the notes on those that could not be.
    int filesRead() const { return m_filesRead; }
    const QStringList &notes() const { return m_notes; }

    // What reading an image of this size is worth: nothing when no rom has the size.
    DigestNeed needFor(qint64 size) const;

    // The roms the digest is, in the order of the files and of each file's roms: size and
    // CRC-32 equal, and the SHA-1 too where the rom gives one.
    QList<const DatRom *> romsOf(const ContentDigest &digest) const;

private:
    struct Key
    {
        qint64 size;
        quint32 crc32;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.size, key.crc32); }
    };

    DatRoms m_roms;
    QMultiHash<Key, qsizetype> m_byKey;
    QHash<qint64, bool> m_sizes; // size -> whether a rom of it gives a SHA-1
    int m_filesRead = 0;
    QStringList m_notes;
};

} // namespace vexmire
