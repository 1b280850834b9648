// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"

#include <algorithm>

namespace vexmire::cli {

CliContext::CliContext(QString programFolder, QTextStream &out, QTextStream &err)
    : m_programFolder(std::move(programFolder))
    , m_out(out)
    , m_err(err)
{
}

void CliContext::inform(const QString &message)
{
    m_err << message << '\n';
    m_err.flush();
}

void CliContext::inform(const QStringList &messages)
{
    for (const QString &message : messages)
        inform(message);
}

int CliContext::fail(const QString &message)
{
    inform(message);
    return Failed;
}

int CliContext::usage(const QString &problem)
{
    if (!problem.isEmpty())
        m_err << problem << '\n';
    m_err << usageText();
    m_err.flush();
    return WrongUsage;
}

bool anyEmpty(const QStringList &paths)
{
    return std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return path.isEmpty(); });
}

QString usageText()
{
    return QStringLiteral(
        "Usage: vexmire-cli [--program-folder DIR] COMMAND ARGS...\n"
        "\n"
        "Commands:\n"
        "  show DEF                 list the entries of a definition\n"
        "  identify ROM...          identify ROM images against the master list\n"
        "  scan FOLDER              report which ROM images of a folder are recognised\n"
        "  add-all DEF FOLDER       add every recognised ROM image of a folder, then save\n"
        "  add DEF [OPTION...]      add one entry as the entry editor does, then save; the\n"
        "                           options: --rom PATH, --menu-entry T, --rom-name N,\n"
        "                           --bankswitching B, --startup S, --manual PATH\n"
        "  sort DEF                 sort by menu entry, then save\n"
        "  burn DEF DEST            burn the definition into the destination folder\n"
        "  update DEF DEST          as burn, keeping the files already right on the card\n"
        "                           (burn and update: --dry-run lists the steps and touches\n"
        "                           nothing; --no-verify skips reading the card back;\n"
        "                           update --compare-all reads every kept file back,\n"
        "                           trusting no record of the card)\n"
        "  check DEF DEST           compare the card with the definition, read-only\n"
        "                           (exit status 3 when it differs)\n"
        "  import-card DEST DEF     a new definition from the card's MENU.VXM and files\n"
        "\n"
        "add, add-all, sort, burn and update refuse a definition that was not read whole (text\n"
        "outside its games, which a save would lose); --force, anywhere after the command,\n"
        "goes on with the games read.\n");
}

} // namespace vexmire::cli
