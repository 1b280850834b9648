// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QMimeData;

namespace vexmire::gui {

// The local files a drag or a drop carries, in its order, by their names alone (anything
// else it carries is left out): a look at their drives may have to wait.
QStringList draggedFiles(const QMimeData *data);

// The files less the folders among them: a folder is no ROM image, though its name may be a
// game's. Which are folders is looked at beside the window's thread; when their drives do
// not answer within DrivePatience, all are kept, to be refused by what reads them.
QStringList withoutFolders(const QStringList &files);

} // namespace vexmire::gui
