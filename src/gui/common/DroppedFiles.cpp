// SPDX-License-Identifier: GPL-3.0-or-later
#include "DroppedFiles.h"

#include "AnsweredInTime.h"

#include "core/burn/card/Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vexmire::gui {

// Turns a drag's URLs into native paths without touching the disk; sorting out folders, which does
// touch it, is a separate step with a time limit.
QStringList draggedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return files;
}

QStringList withoutFolders(const QStringList &files)
{
    // Nothing to look at, so no thread is started.
    if (files.isEmpty())
        return files;
    // The list is captured by copy because the look may outlive this call once patience runs out;
    // a reference would then dangle.
    return answeredInTime(
        [files] {
            QStringList notFolders = files;
            notFolders.removeIf([](const QString &file) { return QFileInfo(file).isDir(); });
            return notFolders;
        },
        DrivePatience)
        .value_or(files);
}

} // namespace vexmire::gui
