// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/MenuRecord.h"

#include "core/common/CodePoints.h"
#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"

namespace vexmire {

namespace {

// The field cut or padded to `width` characters, one Windows-1252 byte each ("?" for a
// character it has none for), so the field takes exactly `width` bytes whatever the entry
// holds. Written straight into the record: 5000 entries make 20000 fields.
void appendField(QByteArray &record, const FixedField &field, int width)
{
    const QStringView text = field.raw();
    const qsizetype start = record.size();
    record.resize(start + width, ' ');
    char *const out = record.data() + start;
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
}

} // namespace

MenuRecord::MenuRecord(const GameEntry &entry)
{
    m_bytes.reserve(Size);
    appendField(m_bytes, entry.MenuEntry, 40);
    appendField(m_bytes, entry.ROMName, 8);
    appendField(m_bytes, entry.Bankswitching, 8);
    appendField(m_bytes, entry.Startup, 8);
    Q_ASSERT(m_bytes.size() == Size);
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
    QByteArray bytes;
    bytes.reserve(qsizetype(table.GameCount()) * MenuRecord::Size);
    for (const GameEntry &entry : table.Games)
        bytes.append(MenuRecord(entry).bytes());
    return bytes;
}

} // namespace vexmire
