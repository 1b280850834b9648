/*
 * Turns game entries into fixed-width menu records of 64 bytes (40 + 8 + 8 + 8) and back. The
 * writer appends the fields in the order in which the reader slices them, so widths and offsets in
 * both must change together.
 */
#include "MenuRecord.h"

#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"

namespace vexmire {

namespace {

void appendField(QByteArray &record, const FixedField &field, int width)
{
    // FitWidth and the encoder both count code points, so the field takes exactly `width`
    // bytes whatever the entry holds.
    record.append(encodeWindows1252Lossy(FitWidth(field.raw(), width)));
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
    // The slices below need the full length; the last one covers bytes 56 to 63.
    Q_ASSERT(record.size() == MenuRecord::Size);
    GameEntry entry;
    entry.storeBlank();
    entry.MenuEntry.store(decodeWindows1252(record.sliced(0, 40)));
    entry.ROMName.store(decodeWindows1252(record.sliced(40, 8)));
    entry.Bankswitching.store(decodeWindows1252(record.sliced(48, 8)));
    entry.Startup.store(decodeWindows1252(record.sliced(56, 8)));
    return entry;
}

// Records follow one another without header or separator, so record n starts at byte n * 64,
// counting from 0.
QByteArray menuFileBytes(const GameTable &table)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(table.GameCount()) * MenuRecord::Size);
    for (const GameEntry &entry : table.Games)
        bytes.append(MenuRecord(entry).bytes());
    return bytes;
}

} // namespace vexmire
