// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineAnswers.h"

namespace vexmire::gui {

// Answers the help and version options with fixed texts, and returns nullopt for whatever should
// go on to a normal start.
std::optional<QString> commandLineAnswer(const QStringList &arguments)
{
    // The list must come without the program's own name, or "--help" alone would count as two. An
    // option next to another argument is not answered.
    if (arguments.size() != 1)
        return std::nullopt;
    // VEXMIRE_VERSION has to be a string literal, because it is joined with its neighbours at
    // compile time.
    if (arguments.first() == u"--version")
        return QStringLiteral("vexmire-commander " VEXMIRE_VERSION "\n");
    // The comparison is exact, letter case included: "-H" gives no answer.
    if (arguments.first() != u"--help" && arguments.first() != u"-h")
        return std::nullopt;
    return QStringLiteral(
        "Usage: vexmire-commander [DEFINITION.vxn]\n"
        "Keeps definitions (ordered game lists) and burns them onto the storage card of a\n"
        "Vexmire game device. A definition named on the command line opens at start.\n"
        "\n"
        "Options:\n"
        "  -h, --help      show this help and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "Program folder:\n"
        "  The folder that holds the master list \"vxmmasterlist.txt\", the module folders\n"
        "  \"banking\" and \"startup\" and \"settings.dat\": the environment variable\n"
        "  VEXMIRE_PROGRAM_FOLDER, else the folder of the executable when it holds the\n"
        "  master list or a \"banking\" folder, else $XDG_DATA_HOME/vexmire-commander\n"
        "  (~/.local/share/vexmire-commander), which is created and given the sample files\n"
        "  at first start. Help > About names it.\n");
}

} // namespace vexmire::gui
