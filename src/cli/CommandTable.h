// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandCall.h"

#include <QList>
#include <QString>

#include <span>

namespace vexmire::cli {

using CommandHandler = int (*)(CliContext &context, const CommandCall &call);

// A command that changes a definition or a card refuses a definition that was not read
// whole, and so takes --force to go on with the games read.
enum class Saves { No, Yes };

// One command of vexmire-cli, as the usage text, --help, the man page and the parse of its
// arguments all take it.
struct Command
{
    QString name;
    QString synopsis; // the arguments after the name
    QString help; // one sentence, no full stop
    CommandHandler run = nullptr;
    Saves saves = Saves::No;
    QList<CommandOption> options; // besides --force, which Saves::Yes adds
    // What each exit status from 3 on means, when the command has any: 0, 1 and 2 mean the
    // same for every command.
    QStringList moreStatuses = {};
};

// Every command, in the order the usage lists them.
std::span<const Command> commandTable();

// The command of that name, or nullptr.
const Command *findCommand(QStringView name);

// The options a command accepts: its own, then --force when it saves.
QList<CommandOption> acceptedOptions(const Command &command);

} // namespace vexmire::cli
