// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "ProgramIdentity.h"
#include "frmMain.h"

#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"

#include "core/app/ProgramFolder.h"
#include "core/common/Paths.h"

#include <QFileInfo>

namespace vexmire::gui {

// Starts the window program in a fixed order: Module1's globals are set before the frame is made,
// the frame is shown before messages that use it as parent, and the definition is opened last. An
// argument such as "Untitled1" stays a bare name unless a file of that name exists.
QString definitionNameFromCommandLine(const QString &argumentText)
{
    if (argumentText.left(8) == u"Untitled" && !QFileInfo(argumentText).isFile())
        return argumentText;
    return absoluteFromWorkingFolder(argumentText);
}

std::unique_ptr<frmMain> Main(const QString &argumentText, const QString &executableFolder)
{
    Module1::UntitledCount = 0;
    const ProgramFolder folder = findProgramFolder(programFolderPlaces(executableFolder));
    Module1::AppFolder = folder.path;
    Module1::AppFolderFailureShown = !folder.prepared.ok() || !folder.named.ok();
    setProgramIdentity();
    auto frame = std::make_unique<frmMain>();
    frame->show();
    if (!folder.named)
        DialogSeam::message(frame.get(), folder.named.message());
    if (!folder.prepared)
        DialogSeam::message(frame.get(), folder.prepared.message());
    if (!argumentText.isEmpty())
        frame->openDefinitionWindow(definitionNameFromCommandLine(argumentText));
    // The caller owns the frame and must keep the pointer, since letting go of it destroys the
    // window.
    return frame;
}

} // namespace vexmire::gui
