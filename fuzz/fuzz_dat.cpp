// SPDX-License-Identifier: GPL-3.0-or-later
// The two DAT readers on arbitrary bytes, each given every input whatever its first
// character.
//
// Properties beyond "no crash":
// - every rom read has a name and a size of at least 0;
// - readDatBytes gives what the reader its first character chooses gives;
// - the ClrMamePro roms, written back in that format (names between quotes), read back the
//   same;
// - in a catalogue of the roms, each is found by its own size, CRC-32 and SHA-1, and its
//   size asks for a read (with the SHA-1 when it has one).

#include "FuzzCheck.h"

#include "core/identify/dat/ClrMameProDat.h"
#include "core/identify/dat/DatCatalogue.h"
#include "core/identify/dat/DatFile.h"
#include "core/identify/dat/LogiqxDat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace vexmire;

namespace {

bool sameRoms(const DatRoms &a, const DatRoms &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].crc32 != b[i].crc32
            || a[i].hasSha1 != b[i].hasSha1 || (a[i].hasSha1 && a[i].sha1 != b[i].sha1))
            return false;
    }
    return true;
}

QByteArray hex(const unsigned char *bytes, int count)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), count).toHex();
}

void checkRoms(const DatRoms &roms)
{
    for (const DatRom &rom : roms) {
        FUZZ_CHECK(!rom.name.isEmpty());
        FUZZ_CHECK(rom.size >= 0);
    }
    DatCatalogue catalogue;
    catalogue.add(roms);
    for (const DatRom &rom : roms) {
        const DigestNeed need = catalogue.needFor(rom.size);
        FUZZ_CHECK(need != DigestNeed::None);
        if (rom.hasSha1)
            FUZZ_CHECK(need == DigestNeed::Crc32AndSha1);
        ContentDigest digest;
        digest.size = rom.size;
        digest.crc32 = rom.crc32;
        digest.hasSha1 = rom.hasSha1;
        digest.sha1 = rom.sha1;
        const QList<const DatRom *> found = catalogue.romsOf(digest);
        FUZZ_CHECK(std::any_of(found.begin(), found.end(), [&rom](const DatRom *each) {
            return each->name == rom.name && each->size == rom.size && each->crc32 == rom.crc32;
        }));
    }
}

// The roms in the ClrMamePro format, when every name can stand between quotes.
bool writeClrMamePro(const DatRoms &roms, QByteArray &text)
{
    for (const DatRom &rom : roms) {
        const QByteArray name = rom.name.toUtf8();
        if (name.contains('"') || QString::fromUtf8(name) != rom.name)
            return false;
        unsigned char crc[4]
            = { static_cast<unsigned char>(rom.crc32 >> 24), static_cast<unsigned char>(rom.crc32 >> 16),
                  static_cast<unsigned char>(rom.crc32 >> 8), static_cast<unsigned char>(rom.crc32) };
        text += "game ( name \"g\" rom ( name \"" + name + "\" size " + QByteArray::number(rom.size) + " crc "
            + hex(crc, 4);
        if (rom.hasSha1)
            text += " sha1 " + hex(rom.sha1.data(), 20);
        text += " ) )\n";
    }
    // UTF-8 throughout, so that the reader decodes the names as they were written.
    text.prepend("clrmamepro ( name \"\xC3\xA9\" )\n");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto xml = readLogiqxDat(input);
    const auto text = readClrMameProDat(input);
    if (xml)
        checkRoms(*xml);
    if (text)
        checkRoms(*text);

    const auto chosen = readDatBytes(input);
    qsizetype first = input.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (first < input.size() && QChar::isSpace(static_cast<unsigned char>(input[first])))
        ++first;
    if (first < input.size()) {
        const auto &expected = input[first] == '<' ? xml : text;
        FUZZ_CHECK(chosen.ok() == expected.ok());
        if (chosen)
            FUZZ_CHECK(sameRoms(*chosen, *expected));
    } else {
        FUZZ_CHECK(!chosen.ok());
    }

    QByteArray written;
    if (text && writeClrMamePro(*text, written)) {
        const auto again = readClrMameProDat(written);
        FUZZ_CHECK(again.ok());
        FUZZ_CHECK(sameRoms(*again, *text));
    }
    return 0;
}
