// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCodec.h"

#include "CodePoints.h"
#include "WordScan.h"

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace vexmire {

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1. Hand-written because the
// library's encoder cannot substitute "?" per character or tell which ones failed.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t characterForByte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

const QHash<char32_t, unsigned char> &specialBytes()
{
    static const QHash<char32_t, unsigned char> table = [] {
        QHash<char32_t, unsigned char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHighControls[i], static_cast<unsigned char>(0x80 + i));
        return t;
    }();
    return table;
}

template<typename Visit>
void forEachCodePoint(const QString &text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); i = nextCharacter(text, i))
        visit(characterAt(text, i));
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    // Latin-1 everywhere but 0x80 to 0x9F; the library's Latin-1 decoder is the fast path.
    QString text = QString::fromLatin1(bytes.data(), bytes.size());
    if (!holdsByteAbove7F(bytes))
        return text;
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xE0) == 0x80)
            out[i] = QChar(characterForByte(byte));
    }
    return text;
}

int windows1252ByteFor(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return int(character);
    const auto found = specialBytes().constFind(character);
    return found == specialBytes().constEnd() ? -1 : int(*found);
}

QByteArray encodeWindows1252Lossy(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&bytes](char32_t c) {
        const int byte = windows1252ByteFor(c);
        bytes.append(byte < 0 ? '?' : static_cast<char>(byte));
    });
    return bytes;
}

bool fitsWindows1252(const QString &text)
{
    bool fits = true;
    forEachCodePoint(text, [&fits](char32_t c) {
        if (windows1252ByteFor(c) < 0)
            fits = false;
    });
    return fits;
}

QByteArray encodeTextFile(const QString &text)
{
    // Windows-1252 bytes that happen to be valid UTF-8 ("\u00C3\u00A9" is C3 A9) would be
    // read back as UTF-8, another text; UTF-8 always reads back as written.
    if (fitsWindows1252(text)) {
        QByteArray bytes = encodeWindows1252Lossy(text);
        if (decodeTextFile(bytes) == text)
            return bytes;
    }
    return text.toUtf8();
}

QString decodeTextFile(QByteArrayView bytes)
{
    // fromUtf8 drops a leading byte-order mark, as a reader of the file expects.
    return readsAsUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
}

bool readsAsUtf8(QByteArrayView bytes)
{
    if (!holdsByteAbove7F(bytes))
        return false;
    // Decoded piece by piece into one small buffer, each piece ending after an LF, which no
    // UTF-8 sequence straddles: a piece is valid exactly where its part of the whole is.
    constexpr qsizetype PieceSize = 16 * 1024;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QVarLengthArray<QChar, PieceSize + 1> buffer;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.size();
        if (start + PieceSize < bytes.size()) {
            const qsizetype lf = bytes.first(start + PieceSize).lastIndexOf('\n');
            const qsizetype next = lf >= start ? lf : bytes.indexOf('\n', start + PieceSize);
            end = next < 0 ? bytes.size() : next + 1;
        }
        const QByteArrayView piece = bytes.sliced(start, end - start);
        buffer.resize(utf8.requiredSpace(piece.size()));
        utf8.appendToBuffer(buffer.data(), piece);
        if (utf8.hasError())
            return false;
        start = end;
    }
    return true;
}

} // namespace vexmire
