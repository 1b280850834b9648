// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandTable.h"

#include "CliJson.h"
#include "Commands.h"

#include <algorithm>
#include <vector>

namespace vexmire::cli {

namespace {

// Holds the one list of commands and answers lookups in it. Each row joins a command word to its
// usage text, its handler and its options, so parsing and help can draw on the same record. Option
// lists that two rows share come from builder functions, which keeps add and edit, or burn and
// update, from drifting apart. The list is built at the first request and then stays in place, so
// the pointers handed out by a lookup remain valid while the program runs.
QList<CommandOption> addOptions()
{
    // One per control of the entry editor: the two paths act as its "..." buttons do
    // (trimmed, an empty one chooses nothing), the other four replace their field as if typed.
    return {
        { QStringLiteral("rom"), QStringLiteral("PATH"),
            QStringLiteral("the ROM image, identified as the \"...\" button does") },
        { QStringLiteral("menu-entry"), QStringLiteral("T"), QStringLiteral("the menu entry") },
        { QStringLiteral("rom-name"), QStringLiteral("N"), QStringLiteral("the ROM name on the card") },
        { QStringLiteral("bankswitching"), QStringLiteral("B"), QStringLiteral("the bankswitching module") },
        { QStringLiteral("startup"), QStringLiteral("S"), QStringLiteral("the startup module") },
        { QStringLiteral("manual"), QStringLiteral("PATH"), QStringLiteral("the manual") },
    };
}

// The options burn and update have in common; update appends one more in its own row. An empty
// valueName makes an option a switch, since takesValue() tests nothing else.
QList<CommandOption> cardOptions()
{
    return {
        { QStringLiteral("dry-run"), QString(),
            QStringLiteral("list the steps, one line each, and touch nothing") },
        { QStringLiteral("no-verify"), QString(), QStringLiteral("skip reading the card back") },
        { QStringLiteral("eject"), QString(),
            QStringLiteral("eject the card through UDisks2 once the work is complete and proven") },
        jsonOption(),
    };
}

// Rows are filled by position in the order of Command's members, so a member added in the middle
// of that struct shifts every value after it. A row may stop early: moreStatuses then keeps its
// empty default. Its first text stands for exit status 3, the second would stand for 4.
std::vector<Command> makeTable()
{
    // import-card is Saves::No although it writes a definition: it loads none, so there is no
    // partly read one for --force to accept.
    return {
        { QStringLiteral("show"), QStringLiteral("DEF"), QStringLiteral("list the entries of a definition"),
            runShow, Saves::No, { jsonOption() } },
        { QStringLiteral("identify"), QStringLiteral("ROM..."),
            QStringLiteral("identify ROM images against the master list"), runIdentify, Saves::No,
            { jsonOption() } },
        { QStringLiteral("scan"), QStringLiteral("FOLDER"),
            QStringLiteral("report which ROM images of a folder are recognised"), runScan, Saves::No,
            { jsonOption() } },
        { QStringLiteral("add-all"), QStringLiteral("DEF FOLDER"),
            QStringLiteral("add every recognised ROM image of a folder, then save"), runAddAll, Saves::Yes,
            {} },
        { QStringLiteral("add"), QStringLiteral("DEF [OPTION...]"),
            QStringLiteral("add one entry as the entry editor does, then save"), runAdd, Saves::Yes,
            addOptions() },
        { QStringLiteral("edit"), QStringLiteral("DEF N [OPTION...]"),
            QStringLiteral("change entry N as the editor's Edit does, then save"), runEdit, Saves::Yes,
            addOptions() },
        { QStringLiteral("remove"), QStringLiteral("DEF N..."),
            QStringLiteral("remove the entries of these numbers, then save"), runRemove, Saves::Yes, {} },
        { QStringLiteral("move"), QStringLiteral("DEF N TO"),
            QStringLiteral("move entry N to number TO, then save"), runMove, Saves::Yes, {} },
        { QStringLiteral("sort"), QStringLiteral("DEF"), QStringLiteral("sort by menu entry, then save"),
            runSort, Saves::Yes, {} },
        { QStringLiteral("burn"), QStringLiteral("DEF DEST"),
            QStringLiteral("burn the definition into the destination folder"), runBurn, Saves::Yes,
            cardOptions() },
        { QStringLiteral("update"), QStringLiteral("DEF DEST"),
            QStringLiteral("as burn, keeping the files already right on the card"), runUpdate, Saves::Yes,
            cardOptions()
                + QList<CommandOption> { { QStringLiteral("compare-all"), QString(),
                    QStringLiteral("read every kept file back, trusting no record of the card") } } },
        { QStringLiteral("check"), QStringLiteral("DEF DEST"),
            QStringLiteral("compare the card with the definition, read-only (exit status 3 when it differs)"),
            runCheck, Saves::No, { jsonOption() },
            { QStringLiteral("the card differs from the definition") } },
        { QStringLiteral("import-card"), QStringLiteral("DEST DEF"),
            QStringLiteral("a new definition from the card's MENU.VXM and files"), runImportCard, Saves::No,
            { jsonOption() } },
        { QStringLiteral("drives"), QString(),
            QStringLiteral("list the mounted drives: mount point, label, size, free room, removable or fixed, device"),
            runDrives, Saves::No, { jsonOption() } },
    };
}

} // namespace

std::span<const Command> commandTable()
{
    // Built once, on the first call, and const: its elements never move, which the raw pointer
    // kept in CommandCall relies on.
    static const std::vector<Command> table = makeTable();
    return table;
}

const Command *findCommand(QStringView name)
{
    const auto table = commandTable();
    // The whole name must match, case included: "add" does not find "add-all", and "Add" finds
    // nothing.
    const auto found
        = std::find_if(table.begin(), table.end(), [name](const Command &command) { return command.name == name; });
    // Points at the row inside the table, not at a copy, so the caller must not delete it.
    return found == table.end() ? nullptr : &*found;
}

QList<CommandOption> acceptedOptions(const Command &command)
{
    // Works on a copy, so the table's row never gains --force. For edit this gives its six options
    // and then --force; for show, --json alone.
    QList<CommandOption> options = command.options;
    if (command.saves == Saves::Yes)
        options.append({ QStringLiteral("force"), QString(),
            QStringLiteral("go on with the games read of a definition that was not read whole") });
    return options;
}

} // namespace vexmire::cli
