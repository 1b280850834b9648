// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DatRom.h"

#include "core/common/Result.h"

#include <QByteArrayView>
#include <QString>

namespace vexmire {

// Far above any DAT a preservation group publishes (the largest hold some tens of MiB), far
// below what would strain the memory of a machine.
inline constexpr qint64 MaxDatFileSize = qint64(128) << 20;

// Whether a file name is one the "dats" folder is read for: "*.dat", "*.xml" (a DAT
// itself) or "*.zip" (one holding a DAT), letter case ignored.
bool isDatFileName(const QString &name);

// The roms of a DAT's bytes: the Logiqx XML format when the first character that is not a
// space is "<", else the ClrMamePro text format. Nothing but spaces is refused as empty.
// The failure's message is the reason alone.
Expected<DatRoms> readDatBytes(QByteArrayView bytes);

// The roms of a DAT file, plain or the one "*.dat" or "*.xml" inside a "*.zip", at most
// MaxDatFileSize bytes unpacked. The failure names the file and the reason.
Expected<DatRoms> readDatFile(const QString &path);

} // namespace vexmire
