// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContentLookup.h"

#include "core/common/FileSystem.h"

namespace vexmire {

ContentLookup::ContentLookup(const QString &programFolder)
    : m_programFolder(programFolder)
{ }

// Reads the folder on the first call only; the catalogue is not replaced afterwards, and its notes
// stay available to notes().
const DatCatalogue &ContentLookup::catalogue()
{
    if (!m_catalogue)
        m_catalogue = DatCatalogue::readFolder(resolveIgnoringCase(m_programFolder, folderName()) + u'/');
    return *m_catalogue;
}

QList<const DatRom *> ContentLookup::romsOf(const QString &imagePath)
{
    const DatCatalogue &dats = catalogue();
    if (dats.isEmpty())
        return {};
    auto known = m_digests.constFind(imagePath);
    if (known == m_digests.cend()) {
        const auto digest = digestContent(imagePath, [&](qint64 size) {
            const DigestNeed need = dats.needFor(size);
            // Counted before the reading starts, so an image whose reading then fails is included.
            if (need != DigestNeed::None)
                ++m_imagesRead;
            return need;
        });
        if (!digest)
            m_imageNotes.append(digest.message() + QStringLiteral(" It was not looked up in the DAT files."));
        // A failed image and one not worth reading are both stored as nullopt, so neither is tried
        // again and a failure adds its note once.
        known = m_digests.insert(imagePath, digest ? *digest : std::nullopt);
    }
    return *known ? dats.romsOf(**known) : QList<const DatRom *>();
}

QStringList ContentLookup::notes() const
{
    // Does not load the DAT files itself: before the first lookup there are no notes.
    QStringList all = m_catalogue ? m_catalogue->notes() : QStringList();
    all.append(m_imageNotes);
    return all;
}

} // namespace vexmire
