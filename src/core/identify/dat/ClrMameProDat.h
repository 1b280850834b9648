// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatRom.h"

#include "core/common/Result.h"

#include <QByteArrayView>

namespace vexmire {

// The roms of a DAT in the ClrMamePro text format: blocks `word ( ... )` at the top level
// (`clrmamepro`, `game`, `machine`, `resource` ...), each holding pairs `key value` and
// nested blocks, a value a bare word or text between double quotes; every `rom ( ... )`
// block gives its name, size, crc and sha1, in file order, those without a readable size
// and CRC-32 left out. UTF-8 when valid, else Windows-1252. Text that does not follow the
// format gives the failure, whose message is the reason alone, naming the line.
Expected<DatRoms> readClrMameProDat(QByteArrayView bytes);

} // namespace vexmire
