// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include "CopyMissingFiles.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vexmire {

namespace {

// Chooses the one folder that a run works in and hands problems back as statuses instead of acting
// on them. programFolderPlaces() gathers the candidates, and findProgramFolder() tries them in
// turn until one settles it. A folder named by option or environment settles it even when it does
// not exist, while the two fallbacks are judged by holdsProgramFiles(). Files are written only for
// the last one, in the user's data folder.
QString folderPath(const QString &folder)
{
    return withTrailingSeparator(absoluteFromWorkingFolder(QDir::toNativeSeparators(folder)));
}

// With no dataHome and a home of "/home/u" this gives "/home/u/.local/share/vexmire-commander/".
QString userDataFolder(const ProgramFolderPlaces &places)
{
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    const QString base = QFileInfo(places.dataHome).isAbsolute()
        ? places.dataHome
        : withTrailingSeparator(places.home) + QStringLiteral(".local/share");
    return withTrailingSeparator(QDir::toNativeSeparators(base)) + QStringLiteral("vexmire-commander")
        + nativeSeparator();
}

// "The program folder "<DIR>" does not exist." when the named folder is none, DIR as named.
ProgramFolder namedFolder(const QString &named)
{
    ProgramFolder folder { folderPath(named), Status(), Status() };
    if (!isExistingFolder(folder.path))
        folder.named = Status::failure(
            QStringLiteral("The program folder \"%1\" does not exist.").arg(escapeControls(named)));
    return folder;
}

} // namespace

ProgramFolderPlaces programFolderPlaces(const QString &executableFolder, const QString &option)
{
    ProgramFolderPlaces places;
    places.option = option;
    places.environment = qEnvironmentVariable("VEXMIRE_PROGRAM_FOLDER");
    places.executableFolder = executableFolder;
    places.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    places.home = QDir::homePath();
    // cleanPath() folds ".." as text, without asking the file system.
    places.samples = QDir::cleanPath(executableFolder + QStringLiteral("/" VEXMIRE_SAMPLES_FROM_EXECUTABLE));
    return places;
}

bool holdsProgramFiles(const QString &folderWithSeparator)
{
    return isExistingFile(resolveIgnoringCase(folderWithSeparator, QStringLiteral("vxmmasterlist.txt")))
        || isExistingFolder(resolveIgnoringCase(folderWithSeparator, QStringLiteral("banking")));
}

ProgramFolder findProgramFolder(const ProgramFolderPlaces &places)
{
    if (!places.option.isEmpty())
        return namedFolder(places.option);
    if (!places.environment.isEmpty())
        return namedFolder(places.environment);
    const QString besideExecutable = folderPath(places.executableFolder);
    if (!places.executableFolder.isEmpty() && holdsProgramFiles(besideExecutable))
        return { besideExecutable, Status(), Status() };

    const QString folder = userDataFolder(places);
    // One of the two marks is enough to leave the folder alone, so a sample the user deleted is
    // not copied in again while a mark remains.
    if (holdsProgramFiles(folder))
        return { folder, Status(), Status() };
    // A failed copy goes into `prepared`, not `named`, so the caller can warn and still use the
    // path.
    return { folder, copyMissingFiles(places.samples, folder), Status() };
}

} // namespace vexmire
