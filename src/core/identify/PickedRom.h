// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QStringList>

namespace vexmire {

// The ROM images a path picked as one image offers: the path itself, unless it names an
// archive file ("*.zip", "*.7z"), which offers its ROM images (archiveRomImages). An archive
// that offers none gives the failure that says so, as does one whose directory cannot be
// read.
Expected<QStringList> romImagesOfPick(const QString &path);

} // namespace vexmire
