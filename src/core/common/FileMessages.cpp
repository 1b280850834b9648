// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileMessages.h"

#include <algorithm>
#include <cstring>

namespace vexmire {

namespace {

// Builds the sentence for a failed file operation and turns stored names into text fit to show.
// couldNot() passes the path through escapeControls(), which replaces, unit by unit, whatever
// isControl() or movesText() picks out. displayName() starts from raw bytes instead: it cuts them
// into valid UTF-8 sequences with validSequenceAt(), decodes and escapes each, and writes a byte
// that starts none as \xNN.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The line and paragraph separators end a line on some terminals, and the bidirectional
// embeddings, overrides and isolates reorder what follows them on screen.
bool movesText(char32_t c)
{
    return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendEscaped(QString &out, unsigned value)
{
    out += QStringLiteral("\\x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

void appendEscapedCharacter(QString &out, unsigned value)
{
    out += QStringLiteral("\\u") + QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

// The length of the valid UTF-8 sequence at the start of the bytes; 0 when there is none.
qsizetype validSequenceAt(QByteArrayView bytes)
{
    const auto b = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = b(0);
    qsizetype length = 0;
    char32_t minimum = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the
        // euro sign.
        value = (value << 6) | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF can pass the byte tests above yet are
    // not valid UTF-8: C0 80 yields 0, below the minimum of 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString couldNot(const QString &action, const QString &path, const QString &reason)
{
    QString why = reason.trimmed();
    while (why.endsWith(u'.'))
        why.chop(1);
    if (why.isEmpty())
        why = QStringLiteral("Unknown error");
    // The arg() overload taking several strings fills all places in one pass, so a path that
    // itself holds "%3" stays as it is.
    return QStringLiteral("Could not %1 \"%2\": %3.").arg(action, escapeControls(path), why);
}

QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // The halves of a surrogate pair match neither test and are copied in order, so characters
    // beyond U+FFFF survive.
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            appendEscaped(out, c.unicode());
        else if (movesText(c.unicode()))
            appendEscapedCharacter(out, c.unicode());
        else
            out += c;
    }
    return out;
}

bool isPrintableAscii(QByteArrayView name)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

QString displayName(QByteArrayView nativeName)
{
    // The names of a card's thousands of files, taken without decoding.
    if (isPrintableAscii(nativeName))
        return QString::fromLatin1(nativeName);
    QString out;
    for (qsizetype i = 0; i < nativeName.size();) {
        const qsizetype length = validSequenceAt(nativeName.sliced(i));
        if (length == 0) {
            appendEscaped(out, static_cast<unsigned char>(nativeName.at(i)));
            // Only one byte is passed over, so E2 41 shows as \xE2 followed by A.
            ++i;
            continue;
        }
        out += escapeControls(QString::fromUtf8(nativeName.sliced(i, length)));
        i += length;
    }
    return out;
}

} // namespace vexmire
