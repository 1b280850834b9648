// SPDX-License-Identifier: GPL-3.0-or-later
#include "DroppedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vexmire::gui {

// Turns the URLs of a drop into native file paths; null data or a drop without URLs gives an empty
// list.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        // A path that does not exist is no folder either, so it is kept.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty() && !QFileInfo(url.toLocalFile()).isDir())
            files.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return files;
}

} // namespace vexmire::gui
