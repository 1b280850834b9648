// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <cstring>

namespace vexmire {

// Scans eight bytes (or four UTF-16 units) at a time: the readers run these over whole
// files, and the compiler does not vectorise the plain loops at our optimisation level.

inline bool holdsByteAbove7F(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) & 0x80)
            return true;
    }
    return false;
}

inline bool holdsSurrogate(QStringView text)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        // A lane is a surrogate when its top five bits are 11011: after the XOR such a lane
        // is zero, which the classic has-zero test finds.
        const std::uint64_t lanes = (word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
        if ((lanes - 0x0001000100010001ULL) & ~lanes & 0x8000800080008000ULL)
            return true;
    }
    for (; i < size; ++i) {
        if ((data[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace vexmire
