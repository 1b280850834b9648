// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatRom.h"

#include "core/common/Result.h"

#include <QByteArrayView>

namespace vexmire {

// The roms of a DAT in the Logiqx XML format: every <rom> element (of a <game> or a
// <machine>) with its name, size, crc and sha1 attributes, in file order; roms without a
// readable size and CRC-32 left out. XML that is not well formed gives the failure, whose
// message is the reason alone ("It is not well-formed XML ...").
Expected<DatRoms> readLogiqxDat(QByteArrayView bytes);

} // namespace vexmire
