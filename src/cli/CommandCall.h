// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliDefinition.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexmire::cli {

struct Command;

// An option of a command: a switch, or one that takes a value when valueName is set.
struct CommandOption
{
    QString name; // without the leading dashes
    QString valueName;
    QString help;

    bool takesValue() const { return !valueName.isEmpty(); }
};

// A command's arguments checked against its options: the positional arguments in order,
// and the options given (anywhere after the command, "--" ending them).
class CommandCall
{
public:
    // The arguments after the command word; on a wrong option, nothing and the problem.
    static std::optional<CommandCall> parse(const Command &command, const QStringList &args, QString &problem);

    const Command &command() const { return *m_command; }
    const QStringList &positional() const { return m_positional; }
    bool isSet(const QString &option) const;
    // The last value given to the option, or nothing when it was not given.
    std::optional<QString> value(const QString &option) const;
    WhenNotWhole whenNotWhole() const { return isSet(QStringLiteral("force")) ? WhenNotWhole::Force : WhenNotWhole::Refuse; }

private:
    explicit CommandCall(const Command &command)
        : m_command(&command)
    {
    }
    const Command *m_command;
    QStringList m_positional;
    QHash<QString, QString> m_given;
};

} // namespace vexmire::cli
