// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include "CopyMissingFiles.h"

#include "core/common/FileSystem.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vexmire {

namespace {

// The trailing separator matters: holdsProgramFiles expects it, and ProgramFolder promises it for
// its path.
QString folderPath(const QString &folder)
{
    return withTrailingSeparator(absoluteFromWorkingFolder(QDir::toNativeSeparators(folder)));
}

// A dataHome of "/d" gives "/d/vexmire-commander/". An empty one counts as relative, so the path
// is then built on `home` and ".local/share".
QString userDataFolder(const ProgramFolderPlaces &places)
{
    // A relative XDG_DATA_HOME is invalid and is to be ignored.
    const QString base = QFileInfo(places.dataHome).isAbsolute()
        ? places.dataHome
        : withTrailingSeparator(places.home) + QStringLiteral(".local/share");
    return withTrailingSeparator(QDir::toNativeSeparators(base)) + QStringLiteral("vexmire-commander")
        + nativeSeparator();
}

} // namespace

// Only gathers the candidates; choosing and creating are left to findProgramFolder. An unset
// variable reads as an empty string, which is treated there as not given.
ProgramFolderPlaces programFolderPlaces(const QString &executableFolder, const QString &option)
{
    ProgramFolderPlaces places;
    places.option = option;
    places.environment = qEnvironmentVariable("VEXMIRE_PROGRAM_FOLDER");
    places.executableFolder = executableFolder;
    places.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    places.home = QDir::homePath();
    // cleanPath works on the text alone, so the sample folder need not exist for this to succeed.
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
    // A folder named by the option or the environment is taken as it is: it is neither checked for
    // program files nor created or filled, and no later place is tried instead.
    if (!places.option.isEmpty())
        return { folderPath(places.option), Status() };
    if (!places.environment.isEmpty())
        return { folderPath(places.environment), Status() };
    const QString besideExecutable = folderPath(places.executableFolder);
    if (!places.executableFolder.isEmpty() && holdsProgramFiles(besideExecutable))
        return { besideExecutable, Status() };

    const QString folder = userDataFolder(places);
    if (holdsProgramFiles(folder))
        return { folder, Status() };
    // A failed copy does not hide the folder: its status travels in `prepared` beside the path.
    return { folder, copyMissingFiles(places.samples, folder) };
}

} // namespace vexmire
