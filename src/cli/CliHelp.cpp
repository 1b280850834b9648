// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliHelp.h"

#include "CliContext.h"

namespace vexmire::cli {

QString helpText()
{
    return usageText()
        + QStringLiteral("\n"
                         "Options:\n"
                         "  --program-folder DIR     take the master list and the modules from DIR\n"
                         "  -h, --help               show this help and exit\n"
                         "  --version                show the version and exit\n"
                         "\n"
                         "Program folder:\n"
                         "  The folder that holds the master list \"vxmmasterlist.txt\" and the module\n"
                         "  folders \"banking\" and \"startup\": --program-folder DIR, else the\n"
                         "  environment variable VEXMIRE_PROGRAM_FOLDER, else the folder of the\n"
                         "  executable when it holds the master list or a \"banking\" folder, else\n"
                         "  $XDG_DATA_HOME/vexmire-commander (~/.local/share/vexmire-commander), which\n"
                         "  is created and given the sample files at first use.\n");
}

QString versionText()
{
    return QStringLiteral("vexmire-cli " VEXMIRE_VERSION "\n");
}

} // namespace vexmire::cli
