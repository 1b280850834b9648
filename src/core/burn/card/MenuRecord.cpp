// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/MenuRecord.h"

#include "core/common/CodePoints.h"
#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"

#include <algorithm>

namespace vexmire {

namespace {

// The field cut or padded to `width` characters, one Windows-1252 byte each ("?" for a
// character it has none for), so the field takes exactly `width` bytes whatever the entry
// holds. Written straight into the menu's bytes: 5000 entries make 20000 fields.
char *writeField(char *out, const FixedField &field, int width)
{
    const QString text = field.raw();
    int placed = 0;
    for (qsizetype i = 0; i < text.size() && placed < width; ++placed) {
        // ASCII is its own byte, and all that most fields hold.
        if (const char16_t unit = text[i].unicode(); unit < 0x80) {
            out[placed] = char(unit);
            ++i;
            continue;
        }
        const int byte = windows1252ByteFor(characterAt(text, i));
        out[placed] = byte < 0 ? '?' : char(byte);
        i = nextCharacter(text, i);
    }
    std::fill(out + placed, out + width, ' ');
    return out + width;
}

void writeRecord(char *out, const GameEntry &entry)
{
    out = writeField(out, entry.MenuEntry, 40);
    out = writeField(out, entry.ROMName, 8);
    out = writeField(out, entry.Bankswitching, 8);
    writeField(out, entry.Startup, 8);
}

} // namespace

MenuRecord::MenuRecord(const GameEntry &entry)
    : m_bytes(Size, Qt::Uninitialized)
{
    writeRecord(m_bytes.data(), entry);
}

GameEntry entryOfRecord(QByteArrayView record)
{
    Q_ASSERT(record.size() == MenuRecord::Size);
    GameEntry entry;
    entry.storeBlank();
    entry.MenuEntry.store(decodeWindows1252(record.sliced(0, 40)));
    entry.ROMName.store(decodeWindows1252(record.sliced(40, 8)));
    entry.Bankswitching.store(decodeWindows1252(record.sliced(48, 8)));
    entry.Startup.store(decodeWindows1252(record.sliced(56, 8)));
    return entry;
}

QByteArray menuFileBytes(const GameTable &table)
{
    QByteArray bytes(qsizetype(table.GameCount()) * MenuRecord::Size, Qt::Uninitialized);
    char *out = bytes.data();
    for (const GameEntry &entry : table.Games) {
        writeRecord(out, entry);
        out += MenuRecord::Size;
    }
    return bytes;
}

} // namespace vexmire
