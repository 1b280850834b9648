// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QMimeData;

namespace vexmire::gui {

// The local files a drag carries, in its order, by their names alone: what a drag that enters
// a window is judged by, as a look at their drives may have to wait.
QStringList draggedFiles(const QMimeData *data);

// The local files of a drop, in the order dropped; anything else it carries is left out,
// folders too: a folder is no ROM image, though its name may be a game's. Which are folders
// is looked at beside the window's thread; when their drives do not answer within
// DrivePatience, all of them are kept, to be refused by what reads them.
QStringList droppedFiles(const QMimeData *data);

} // namespace vexmire::gui
