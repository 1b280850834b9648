#pragma once

#include <QStringView>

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

} // namespace vexmire
