// SPDX-License-Identifier: GPL-3.0-or-later
#include "RomFolder.h"

#include "core/archive/ArchivePath.h"
#include "core/archive/ArchiveReader.h"
#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FsPath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vexmire {

namespace {

// Listing a folder that is not there is a failed file operation, not an empty folder: the
// user learns that the path was wrong, and why, as the system says it (missing, not a
// folder, too long, not reachable).
Status refuseMissingFolder(const QString &folder)
{
    // An empty name passes this check, so what it yields is left to the listing that follows.
    if (folder.isEmpty() || isExistingFolder(folder))
        return Status();
    std::error_code error;
    const auto status = std::filesystem::status(fsPath(folder), error);
    // The system's own error code wins. Without one, a path of type not_found counts as ENOENT,
    // and one that exists but is no folder, such as a plain file, as ENOTDIR.
    const int reason = error                                     ? error.value()
        : status.type() == std::filesystem::file_type::not_found ? ENOENT
                                                                 : ENOTDIR;
    return Status::failure(couldNot(QStringLiteral("list the folder"), folder, systemReason(reason)));
}

// Tests only the end of the name, so it serves for a member path such as "games/A.BIN" as well as
// for a plain file.
bool isRomName(const QString &name)
{
    return name.endsWith(u".bin", Qt::CaseInsensitive);
}

// False when `goOn` stopped the reading of the archive's directory.
bool appendArchive(RomImages &images, const QString &archivePath, const std::function<bool()> &goOn = {})
{
    bool stopped = false;
    const auto members = archiveRomImages(archivePath, [&] {
        stopped = goOn && !goOn();
        return !stopped;
    });
    if (stopped)
        return false;
    if (members)
        images.images.append(*members);
    else
        images.unreadableArchives.append(members.message());
    return true;
}

} // namespace

Expected<RomFiles> ListRomFiles(const QString &folder)
{
    if (const Status missing = refuseMissingFolder(folder); !missing)
        return missing;
    return listFolderPaths(folder, QStringLiteral("*.bin"));
}

Expected<QStringList> archiveRomImages(const QString &archivePath, const std::function<bool()> &goOn)
{
    const auto members = listArchive(archivePath, goOn);
    if (!members)
        return members.status();
    QStringList paths;
    for (const ArchiveMember &member : *members) {
        if (isRomName(member.path))
            paths.append(member.path);
    }
    sortListing(paths);
    for (QString &path : paths)
        path = archiveImagePath(archivePath, path);
    return paths;
}

Expected<RomImages> listRomImages(
    const QString &folder, const QString &what, const ProgressCallback &progress)
{
    if (const Status missing = refuseMissingFolder(folder); !missing)
        return missing;
    const auto files = listFolderPaths(folder, QStringLiteral("*.*"));
    if (!files)
        return files.status();
    // Reading the archives' directories is the long part (thousands of archives on a slow
    // card): the progress counts them.
    qsizetype archives = 0;
    for (const QString &path : *files)
        archives += !isRomName(path) && isArchiveName(path) ? 1 : 0;
    RomImages images;
    qsizetype read = 0;
    for (const QString &path : *files) {
        if (isRomName(path)) {
            images.images.append(path);
        } else if (isArchiveName(path)) {
            // Asked again while a long directory is read, so that a cancel is heard within it.
            const auto stillGoing = [&] { return goOn(progress, { what, read, archives }); };
            if (!stillGoing() || !appendArchive(images, path, stillGoing)) {
                images.cancelled = true;
                return images;
            }
            ++read;
        }
    }
    if (archives > 0 && !goOn(progress, { what, archives, archives }))
        images.cancelled = true;
    return images;
}

RomImages expandRomImages(const QStringList &paths)
{
    RomImages images;
    for (const QString &path : paths) {
        // The name alone is not enough: a folder called "x.zip" is passed on as given. So is a
        // path that does not end in ".bin", because no test for ROM names is made here.
        if (isArchiveName(path) && QFileInfo(path).isFile())
            appendArchive(images, path);
        else
            images.images.append(path);
    }
    return images;
}

} // namespace vexmire
