// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogiqxDat.h"

#include <QXmlStreamReader>

namespace vexmire {

// Streams through the XML and collects each rom element, at whatever depth, that has a name and
// usable checksums; the others are passed over silently. An XML error discards what was gathered,
// so a broken file never gives a partial list.
Expected<DatRoms> readLogiqxDat(QByteArrayView bytes)
{
    // Borrows the caller's bytes without copying them, so they must stay alive until the parse is
    // over.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), bytes.size()));
    DatRoms roms;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"rom")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        DatRom rom;
        rom.name = attributes.value(QLatin1String("name")).toString();
        if (!rom.name.isEmpty()
            && setRomChecksums(rom, attributes.value(QLatin1String("size")),
                attributes.value(QLatin1String("crc")), attributes.value(QLatin1String("sha1"))))
            roms.append(std::move(rom));
    }
    if (xml.hasError())
        return Status::failure(QStringLiteral("It is not well-formed XML (line %1, column %2: %3)")
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber())
                                   .arg(xml.errorString()));
    return roms;
}

} // namespace vexmire
