#include "RomFolder.h"

#include "core/common/FileSystem.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

#include <QFileInfo>

#include <cerrno>

namespace vexmire {

Expected<RomFiles> ListRomFiles(const QString &folder)
{
    // Listing a folder that is not there is a failed file operation, not an empty folder:
    // the user learns that the path was wrong.
    if (!folder.isEmpty() && !isExistingFolder(folder)) {
        const int reason = QFileInfo::exists(folder.chopped(1)) ? ENOTDIR : ENOENT;
        return Status::failure(couldNot(QStringLiteral("list the folder"), folder, systemReason(reason)));
    }
    auto names = listFolder(folder, QStringLiteral("*.bin"));
    if (!names)
        return names.status();
    RomFiles paths;
    paths.reserve(names->size());
    for (const QString &name : std::as_const(*names))
        paths.append(joinPath(folder, name));
    return paths;
}

} // namespace vexmire
