// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"
#include "core/definition/GameTable.h"

#include <QString>
#include <QStringList>

namespace vexmire {

struct CardImport
{
    GameTable table;
    QStringList notes; // messages that only inform: records left out, paths that did not fit
};

// A definition read back from a burned card (the destination folder, with or without its
// trailing separator): one entry per whole record of its "MENU.VXM", in order, with the
// menu text, ROM name, bankswitching and startup of the record; the ROM path is the card's
// "GAMES" file of that ROM name + ".BIN" and the manual path its "MANUALS" file + ".TXT",
// each found ignoring letter case, and left empty when there is none. At most 5000 records
// are read; a last record cut short and records past 5000 are left out with a note. Fails,
// naming the file, when "MENU.VXM" is missing or cannot be read. Changes nothing.
Expected<CardImport> importCard(const QString &destination);

} // namespace vexmire
