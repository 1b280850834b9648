// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

namespace vexmire {

// Where the character (code point) that begins at index `i` of the text ends: a surrogate
// pair is one character, a lone surrogate one too. The one walk over characters that field
// widths, counts and the code page share.
inline qsizetype nextCharacter(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? i + 2 : i + 1;
}

// The character that begins at index `i`.
inline char32_t characterAt(QStringView text, qsizetype i)
{
    return nextCharacter(text, i) == i + 2 ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                           : char32_t(text[i].unicode());
}

// UTF-16 units compared as they are put a character above U+FFFF (a surrogate pair) before
// U+E000 to U+FFFF. Renumbered so, units compare in the order of the characters they belong
// to: from U+E000 below the surrogates, the order within each range kept.
inline char16_t characterCodeRank(char16_t unit)
{
    return unit < 0xD800 ? unit : unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

// Ordinal comparison by character code: negative, zero or positive as `a` sorts before, with
// or after `b`.
inline int compareByCharacterCode(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    qsizetype i = 0;
    while (i < common && x[i] == y[i])
        ++i;
    if (i == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    return int(characterCodeRank(x[i])) - int(characterCodeRank(y[i]));
}

// The text with each unit renumbered by characterCodeRank(): such keys, compared unit by unit
// (QString::compare), order their texts by character code. For sorts that compare each text
// many times.
inline QString characterCodeKey(QStringView text)
{
    QString key(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = characterCodeRank(text.utf16()[i]);
    return key;
}

} // namespace vexmire
