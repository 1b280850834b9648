// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire::cli {

// The usage text of the whole tool, from the table of commands.
QString usageText();

// The answer to --help: the usage, the options and where the program folder is.
QString helpText();

// The answer to --version: the name and the version on the first line.
QString versionText();

} // namespace vexmire::cli
