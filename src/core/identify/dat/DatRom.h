// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <array>

namespace vexmire {

// One ROM a DAT file describes: what an image must be to be this ROM.
struct DatRom
{
    QString name; // as the DAT gives it, a folder part included
    qint64 size = 0;
    quint32 crc32 = 0;
    bool hasSha1 = false;
    std::array<unsigned char, 20> sha1 {};
};

using DatRoms = QList<DatRom>;

// Hexadecimal digits into `out` (big-endian, `out.size()` bytes); false unless the text is
// exactly that many bytes of digits, either letter case.
template <std::size_t N> bool parseHexDigits(QStringView text, std::array<unsigned char, N> &out)
{
    if (text.size() != qsizetype(2 * N))
        return false;
    for (std::size_t i = 0; i < 2 * N; ++i) {
        const char16_t c = text[qsizetype(i)].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        out[i / 2] = static_cast<unsigned char>(i % 2 ? (out[i / 2] | digit) : digit << 4);
    }
    return true;
}

// Fills the rom's size, CRC-32 and SHA-1 from their texts as DATs write them (decimal size,
// hexadecimal checksums); false when the size or CRC-32 is missing or unreadable, so that
// the rom cannot be matched (a "nodump" entry). A SHA-1 that cannot be read counts as none.
bool setRomChecksums(DatRom &rom, QStringView size, QStringView crc, QStringView sha1);

} // namespace vexmire
