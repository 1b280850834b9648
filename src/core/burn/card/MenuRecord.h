// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/definition/GameTable.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vexmire {

// One 64-byte record of "MENU.VXM": MenuEntry (40), ROMName (8), Bankswitching (8) and
// Startup (8), each field written in full as the entry holds it (padding and NUL characters
// included), one Windows-1252 byte per character, "?" for a character that has none.
class MenuRecord
{
public:
    static constexpr int Size = 64;

    explicit MenuRecord(const GameEntry &entry);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The entry that a record was written from, as far as the record tells: MenuEntry,
// ROMName, Bankswitching and Startup stored from its bytes (Windows-1252), the two paths
// empty. `record` holds MenuRecord::Size bytes.
GameEntry entryOfRecord(QByteArrayView record);

// The whole menu file: one record per entry, in table order, nothing else.
QByteArray menuFileBytes(const GameTable &table);

} // namespace vexmire
