// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire::cli {

// The bash completion of vexmire-cli, made from the table of commands: the commands, each
// command's options, and for each argument what it names, by its name in the synopsis
// (DEF: a definition, *.vxn; FOLDER, DEST, DIR: a folder; ROM, PATH: any file).
QString bashCompletion();

} // namespace vexmire::cli
