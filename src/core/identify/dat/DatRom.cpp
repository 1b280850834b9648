// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatRom.h"

namespace vexmire {

// Fills a rom from a DAT's texts, stopping at the first of size and CRC-32 that is unusable. The
// fields are written along the way, so after false the rom may be half filled and is to be
// dropped.
bool setRomChecksums(DatRom &rom, QStringView size, QStringView crc, QStringView sha1)
{
    bool sized = false;
    rom.size = size.trimmed().toLongLong(&sized);
    if (!sized || rom.size < 0)
        return false;
    // Some DATs drop the leading zeros of a CRC-32.
    QString paddedCrc = crc.trimmed().toString();
    if (paddedCrc.isEmpty() || paddedCrc.size() > 8)
        return false;
    // For example, "1a2b3c" becomes "001a2b3c" and is stored as 0x001A2B3C.
    paddedCrc = paddedCrc.rightJustified(8, u'0');
    std::array<unsigned char, 4> crcBytes {};
    if (!parseHexDigits(paddedCrc, crcBytes))
        return false;
    rom.crc32
        = quint32(crcBytes[0]) << 24 | quint32(crcBytes[1]) << 16 | quint32(crcBytes[2]) << 8 | crcBytes[3];
    rom.hasSha1 = parseHexDigits(sha1.trimmed(), rom.sha1);
    return true;
}

} // namespace vexmire
