// SPDX-License-Identifier: GPL-3.0-or-later
#include "RomFolder.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FsPath.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vexmire {

Expected<RomFiles> ListRomFiles(const QString &folder)
{
    // Listing a folder that is not there is a failed file operation, not an empty folder:
    // the user learns that the path was wrong, and why, as the system says it (missing, not
    // a folder, too long, not reachable).
    if (!folder.isEmpty() && !isExistingFolder(folder)) {
        std::error_code error;
        const auto status = std::filesystem::status(fsPath(folder), error);
        const int reason = error                                     ? error.value()
            : status.type() == std::filesystem::file_type::not_found ? ENOENT
                                                                     : ENOTDIR;
        return Status::failure(couldNot(QStringLiteral("list the folder"), folder, systemReason(reason)));
    }
    return listFolderPaths(folder, QStringLiteral("*.bin"));
}

} // namespace vexmire
