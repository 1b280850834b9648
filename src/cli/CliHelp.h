// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire::cli {

// The usage text of the whole tool, from the table of commands.
QString usageText();

// The answer to --help: the usage, the options and where the program folder is.
QString helpText();

struct Command;

// The answer to `vexmire-cli COMMAND --help`: its synopsis, options and exit statuses.
QString commandHelpText(const Command &command);

// The line that ends a usage error: where to read the usage of the command (or, without
// one, of the tool).
QString tryHelpLine(const QString &commandName);

// The answer to --version: the name and the version on the first line.
QString versionText();

} // namespace vexmire::cli
