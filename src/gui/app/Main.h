// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

namespace vexmire::gui {

class frmMain;

// Start-up, under the name the start-up procedure has always had: sets the shell's globals,
// creates and shows the frame, and opens the definition named by the command line's argument
// text (when not empty).
std::unique_ptr<frmMain> Main(const QString &argumentText, const QString &executableFolder);

// The command line's argument text as handed to the definition window: a relative path made
// absolute; a text that begins with "Untitled" and names no existing file stays as it is.
QString definitionNameFromCommandLine(const QString &argumentText);

} // namespace vexmire::gui
