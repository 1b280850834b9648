// SPDX-License-Identifier: GPL-3.0-or-later
#include "Module1.h"

namespace vexmire::gui {

// Defines the shell's shared variables with their starting values; reset() repeats those values,
// so a new variable needs a line there too.
QString Module1::AppFolder;
bool Module1::AppFolderFailureShown = false;
QString Module1::NextFileName;
int Module1::UntitledCount = 0;
QString Module1::BurnLocation;
GameEntry Module1::EditBuffer;

void Module1::reset()
{
    AppFolder.clear();
    AppFolderFailureShown = false;
    NextFileName.clear();
    UntitledCount = 0;
    BurnLocation.clear();
    EditBuffer = GameEntry();
}

} // namespace vexmire::gui
