// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vexmire {

// The 8-bit code page is Windows-1252 on every platform. Every byte maps to one character
// and back; the five bytes the code page leaves undefined map to the C1 controls of the
// same value.
QString decodeWindows1252(QByteArrayView bytes);

// The byte for one character, or -1 when Windows-1252 has none for it.
int windows1252ByteFor(char32_t character);

// One byte per character, "?" for a character that does not fit. For the device's files.
QByteArray encodeWindows1252Lossy(const QString &text);

// Whether every character of the text has a Windows-1252 byte.
bool fitsWindows1252(const QString &text);

// Text files the program writes: Windows-1252 when every character fits, otherwise the
// whole file in UTF-8 (no byte-order mark), so that no character is lost. Also UTF-8 when
// the Windows-1252 bytes would read as UTF-8, so decodeTextFile always gives the text back.
QByteArray encodeTextFile(const QString &text);

// Text files the program reads: UTF-8 when the bytes are valid UTF-8 and hold at least
// one byte above 0x7F, otherwise Windows-1252.
QString decodeTextFile(QByteArrayView bytes);

// Whether decodeTextFile takes the bytes as UTF-8, learned without building the text.
bool readsAsUtf8(QByteArrayView bytes);

} // namespace vexmire
