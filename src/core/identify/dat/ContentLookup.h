// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatCatalogue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexmire {

// What one command knows of images by their content: the DAT files of the program folder's
// "dats" folder, read at the first image that needs them, and the digest of every image read,
// so that no image is read twice.
class ContentLookup
{
public:
    static QString folderName() { return QStringLiteral("dats"); }

    // `programFolder` ends with a separator; nothing is read yet.
    explicit ContentLookup(const QString &programFolder);

    // The DATs' roms the image is (DatCatalogue::romsOf), in their order; none when there is
    // no DAT, when no rom has the image's size (the image is not read then), or when the
    // image cannot be read (a note says why).
    QList<const DatRom *> romsOf(const QString &imagePath);

    // Whether the DAT files were read, and whether they held any rom: the content took part.
    bool datsWereRead() const { return m_catalogue.has_value(); }
    bool datsWereUsed() const { return m_catalogue && !m_catalogue->isEmpty(); }
    // How many images were read for their content.
    int imagesRead() const { return m_imagesRead; }

    // The notes of the DAT files that could not be read, then of the images that could not
    // be, each once.
    QStringList notes() const;

private:
    const DatCatalogue &catalogue();

    QString m_programFolder;
    std::optional<DatCatalogue> m_catalogue;
    QHash<QString, std::optional<ContentDigest>> m_digests; // nullopt: not read, or unreadable
    QStringList m_imageNotes;
    int m_imagesRead = 0;
};

} // namespace vexmire
