// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// Where the program folder may be, in the order they are tried.
struct ProgramFolderPlaces
{
    QString option; // the CLI's --program-folder; empty otherwise
    QString environment; // VEXMIRE_PROGRAM_FOLDER
    QString executableFolder; // a build or a portable copy keeps its files here
    QString dataHome; // XDG_DATA_HOME; ignored unless absolute
    QString home; // HOME, for ~/.local/share when dataHome is not usable
    QString samples; // the installed sample program folder
};

// The places of this run: the environment's variables, and the sample folder that an
// installation keeps beside the executable's folder (../share/vexmire-commander/...).
ProgramFolderPlaces programFolderPlaces(const QString &executableFolder, const QString &option = QString());

struct ProgramFolder
{
    QString path; // with a trailing separator
    Status prepared; // why the folder in the user's data folder could not be made or filled
    // The folder named by the option or the environment, when it is no folder: never
    // replaced by another, whose modules a burn would then copy.
    Status named;
};

// The program folder: `option`, else `environment`, else the executable's folder when it
// holds "vxmmasterlist.txt" or a "banking" folder, else "vexmire-commander" in the user's
// data folder. That last one, while it holds neither, is created and given the sample
// files; a file already there is never replaced. The path is returned also when preparing
// it failed, or when `option` or `environment` names no folder ("named"), so that messages
// can name it.
ProgramFolder findProgramFolder(const ProgramFolderPlaces &places);

// True when the folder holds "vxmmasterlist.txt" or a "banking" folder (names ignoring case).
bool holdsProgramFiles(const QString &folderWithSeparator);

} // namespace vexmire
