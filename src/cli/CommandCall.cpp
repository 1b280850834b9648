// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandCall.h"

#include "CommandTable.h"

#include "core/common/FileMessages.h"

#include <QCommandLineParser>

#include <algorithm>

namespace vexmire::cli {

namespace {

// Asking for an option the table does not give the command is a slip in the handler.
void assertAccepted(const Command &command, const QString &option)
{
#ifndef QT_NO_DEBUG
    // Asks acceptedOptions() and not command.options, so that --force counts for the commands that
    // save.
    const QList<CommandOption> accepted = acceptedOptions(command);
    Q_ASSERT_X(std::any_of(accepted.cbegin(), accepted.cend(),
                   [&option](const CommandOption &known) { return known.name == option; }),
        "CommandCall", qPrintable(QStringLiteral("%1 has no option --%2").arg(command.name, option)));
#else
    Q_UNUSED(command);
    Q_UNUSED(option);
#endif
}

// The parser's reason in the quoting of our messages: it quotes the argument with single
// quotes ("Unknown option 'force'.", "Missing value after '--rom'.") and names an unknown
// option without its dashes.
QString parseProblem(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.first();
        return QStringLiteral("Unknown option \"%1%2\".")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    if (open >= 0 && close > open) {
        text[close] = u'"';
        text[open] = u'"';
    }
    return text;
}

} // namespace

std::optional<CommandCall> CommandCall::parse(const Command &command, const QStringList &args, QString &problem)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QList<CommandOption> accepted = acceptedOptions(command);
    for (const CommandOption &option : accepted)
        parser.addOption(QCommandLineOption(option.name, option.help, option.valueName));
    if (!parser.parse(QStringList { command.name } + args)) {
        // The parser quotes the argument as typed, which may hold terminal controls.
        problem = escapeControls(parseProblem(parser));
        return std::nullopt;
    }
    CommandCall call(command);
    call.m_positional = parser.positionalArguments();
    for (const CommandOption &option : accepted) {
        if (parser.isSet(option.name))
            call.m_given.insert(option.name, option.takesValue() ? parser.value(option.name) : QString());
    }
    return call;
}

bool CommandCall::isSet(const QString &option) const
{
    assertAccepted(*m_command, option);
    return m_given.contains(option);
}

std::optional<QString> CommandCall::value(const QString &option) const
{
    assertAccepted(*m_command, option);
    const auto given = m_given.constFind(option);
    if (given == m_given.cend())
        return std::nullopt;
    return *given;
}

} // namespace vexmire::cli
