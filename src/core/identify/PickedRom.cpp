// SPDX-License-Identifier: GPL-3.0-or-later
#include "PickedRom.h"

#include "RomFolder.h"

#include "core/archive/ArchiveReader.h"
#include "core/common/FileMessages.h"

#include <QFileInfo>

namespace vexmire {

// Turns one picked path into the image paths it offers, and makes an archive without images a
// failure instead of an empty list.
Expected<QStringList> romImagesOfPick(const QString &path)
{
    // A folder named "x.zip" is no file, so it comes back as itself.
    if (!isArchiveName(path) || !QFileInfo(path).isFile())
        return QStringList { path };
    const auto images = archiveRomImages(path);
    if (images && images->isEmpty())
        return Status::failure(
            QStringLiteral("The archive \"%1\" holds no ROM image: none of its files ends in \".bin\".")
                .arg(escapeControls(path)));
    // A failed read also ends here, with its own message.
    return images;
}

} // namespace vexmire
