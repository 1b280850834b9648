// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestDats.h"

#include "TestArchives.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>

namespace vexmire::test {

// Writes DAT files in two formats from lists of ROMs, and lays out a program folder and a ROM
// folder whose scan results are spelled out beside them. The report, the entries and the note
// repeat names and counts that follow from makeContentFolders(), so a change there must be carried
// into all three. The folder arguments are joined to file names as they are and must end with a
// separator.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // Works bit by bit, lowest bit first, with no table. Empty input skips the loop and gives
        // ~0xFFFFFFFF = 0.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

namespace {

QByteArray sha1Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QByteArray sha1Text(const Rom &rom)
{
    // One extra byte gives a well-formed digest that does not match the ROM, while its size and
    // CRC still do.
    if (rom.sha1 == Rom::WrongSha1)
        return sha1Of(rom.bytes + "x");
    return sha1Of(rom.bytes);
}

} // namespace

QByteArray xmlDat(const QList<Rom> &roms)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management "
                      "Datafile//EN\" \"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n"
                      "  <header><name>test</name></header>\n";
    for (const Rom &rom : roms) {
        // Names are escaped because & or a quote would break the XML. A non-zero `sizeOffset`
        // makes the stated size differ from the real one. The CRC is padded to eight digits:
        // 0x1A2B becomes 00001a2b.
        text += "  <game name=\"" + rom.name.toHtmlEscaped().toUtf8() + "\">\n    <rom name=\""
            + rom.name.toHtmlEscaped().toUtf8() + "\" size=\""
            + QByteArray::number(rom.bytes.size() + rom.sizeOffset) + "\" crc=\""
            + QByteArray::number(crc32Of(rom.bytes), 16).rightJustified(8, '0') + "\"";
        if (rom.sha1 != Rom::WithoutSha1)
            text += " sha1=\"" + sha1Text(rom) + "\"";
        text += "/>\n  </game>\n";
    }
    return text + "</datafile>\n";
}

QByteArray cmpDat(const QList<Rom> &roms)
{
    QByteArray text = "clrmamepro (\n\tname \"test\"\n\tdescription \"made by the test\"\n)\n\n";
    for (const Rom &rom : roms) {
        // Here the CRC is in upper case, unlike in the XML form, and names go in unescaped, so a
        // quote in a name would end it early.
        text += "game (\n\tname \"" + rom.name.toUtf8() + "\"\n\trom ( name \"" + rom.name.toUtf8()
            + "\" size " + QByteArray::number(rom.bytes.size() + rom.sizeOffset) + " crc "
            + QByteArray::number(crc32Of(rom.bytes), 16).toUpper().rightJustified(8, '0');
        if (rom.sha1 != Rom::WithoutSha1)
            text += " sha1 " + sha1Text(rom);
        text += " )\n)\n";
    }
    return text;
}

namespace {

// Sizes are 24576, 24576 and 12288 bytes. The first two share a size, so only their checksums tell
// them apart.
const QByteArray SkyraceBytes = memberBytes(24 << 10, 11);
const QByteArray LabyrinthsBytes = memberBytes(24 << 10, 12);
const QByteArray CometBytes = memberBytes(12 << 10, 13);

} // namespace

void makeContentFolders(const QString &program, const QString &roms)
{
    writeFile(program + u"vxmmasterlist.txt"_qs,
        "Skyrace Deluxe\tSKYRACE\t-\tSCHEMEA\tSTARTA\n"
        "Labyrinths\tLABYRINTHS\t-\tSCHEMEB\tSTARTA\n"
        "Comet Hunt\tCOMETHNT\t-\tSCHEMEA\tSTARTB\n");
    writeFile(program + u"dats/a.dat"_qs, xmlDat({ { u"Skyrace (World).bin"_qs, SkyraceBytes } }));
    // Without a SHA-1 this ROM can be matched by size and CRC only.
    writeFile(program + u"dats/b.dat"_qs,
        cmpDat({ { u"Labyrinths (Europe) (Rev 1).bin"_qs, LabyrinthsBytes, Rom::WithoutSha1 } }));
    writeFile(program + u"dats/broken.dat"_qs, "<datafile><game name=\"x\">\n</datafile>\n");
    makeArchive(program + u"dats/c.zip"_qs, ArchiveKind::Zip,
        { { u"c.dat"_qs, xmlDat({ { u"CometHnt (USA) [!].bin"_qs, CometBytes } }) } });

    writeFile(roms + u"Skyrace.bin"_qs, SkyraceBytes);
    writeFile(roms + u"my skyrace.bin"_qs, SkyraceBytes);
    writeFile(roms + u"lab copy.bin"_qs, LabyrinthsBytes);
    // A cut copy has another size and checksum than the whole ROM, so no DAT lists it.
    writeFile(roms + u"stranger.bin"_qs, SkyraceBytes.left(1000));
    makeArchive(roms + u"pack.zip"_qs, ArchiveKind::Zip, { { u"comet.bin"_qs, CometBytes } });
}

QStringList contentFolderReport(const QString &roms)
{
    // Four files are recognised but three are listed by content: Skyrace.bin counts among the four
    // and has no line of its own there.
    return { u"Scan of directory "_qs + roms, QString(), u"ROM images not recognized in master list:"_qs,
        roms + u"stranger.bin"_qs, QString(), u"ROM images recognized: 4"_qs,
        u"ROM images not recognized: 1"_qs, QString(), u"Recognised by their content:"_qs,
        roms + u"lab copy.bin\tLabyrinths (Europe) (Rev 1).bin"_qs,
        roms + u"my skyrace.bin\tSkyrace (World).bin"_qs,
        roms + u"pack.zip/comet.bin\tCometHnt (USA) [!].bin"_qs };
}

QList<QStringList> contentFolderEntries(const QString &roms)
{
    // Ordered by path, ignoring letter case, so "my skyrace.bin" comes well before "Skyrace.bin".
    // The fourth column holds at most eight characters: Labyrinths becomes Labyrint.
    return {
        { u"Labyrinths"_qs, roms + u"lab copy.bin"_qs, QString(), u"Labyrint"_qs, u"SCHEMEB"_qs,
            u"STARTA"_qs },
        { u"Skyrace Deluxe"_qs, roms + u"my skyrace.bin"_qs, QString(), u"Skyrace"_qs, u"SCHEMEA"_qs,
            u"STARTA"_qs },
        { u"Comet Hunt"_qs, roms + u"pack.zip/comet.bin"_qs, QString(), u"CometHnt"_qs, u"SCHEMEA"_qs,
            u"STARTB"_qs },
        { u"Skyrace Deluxe"_qs, roms + u"Skyrace.bin"_qs, QString(), u"Skyrace"_qs, u"SCHEMEA"_qs,
            u"STARTA"_qs },
    };
}

QString contentFolderNote(const QString &program)
{
    return u"Could not read the DAT file \"%1dats/broken.dat\": It is not well-formed XML (line 2, column "
           u"11: "
           "Opening and ending tag mismatch.). It was skipped."_qs.arg(program);
}

} // namespace vexmire::test
