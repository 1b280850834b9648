// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QMimeData;

namespace vexmire::gui {

// The local files of a drop, in the order dropped; anything else it carries is left out,
// folders too: a folder is no ROM image, though its name may be a game's.
QStringList droppedFiles(const QMimeData *data);

} // namespace vexmire::gui
