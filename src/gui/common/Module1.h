// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/definition/GameEntry.h"

#include <QString>

namespace vexmire::gui {

// The shell's globals, in one place. Core functions never read them: the windows hand
// what is needed over as parameters. reset() lets every test start clean.
// Module1 is the name the shell's globals have always had in this system.
struct Module1
{
    static QString AppFolder; // program folder, with a trailing separator
    static bool AppFolderFailureShown; // the program folder could not be prepared, and the user was told
    static QString NextFileName; // name handed to the next definition window that loads
    static int UntitledCount; // New commands given in this run
    static QString BurnLocation; // destination of burns; empty when none
    static GameEntry EditBuffer; // the entry travelling into and out of the entry editor

    static void reset();
};

} // namespace vexmire::gui
