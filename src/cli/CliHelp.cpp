// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliHelp.h"

#include "CommandTable.h"

#include <QStringList>

namespace vexmire::cli {

namespace {

// Builds the help texts from the table of commands, so that a new command or option shows up
// without a change here. Each term and its text go through entry, which sets them in two columns
// and leaves the line breaking to wrapped. The usage text is the base of the full help, while the
// help of one command is put together on its own from the same pieces.
constexpr qsizetype TextColumn = 27;
constexpr qsizetype LineWidth = 80;

// The words of text from column on, lines broken before LineWidth and begun at indent.
QString wrapped(const QString &text, qsizetype column, qsizetype indent)
{
    QString result;
    bool lineStart = true;
    // Runs of spaces count as one, so spacing inside a text is not kept.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. At column 74 a word of 5 letters ends at 80 and
        // stays; one of 6 would reach 81 and goes to the next line. The first word of a line is
        // never moved, so a word longer than the line is put down whole.
        if (!lineStart && column + 1 + word.size() > LineWidth) {
            result += u'\n' + QString(indent, u' ');
            // The indent's spaces are part of the line's width, so counting goes on from there and
            // not from 0.
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            result += u' ';
            ++column;
        }
        result += word;
        column += word.size();
        lineStart = false;
    }
    return result + u'\n';
}

// "  term" with its text from TextColumn on; a term too long for its column puts the text
// on the next line.
QString entry(const QString &term, const QString &text)
{
    // At least two spaces part term and text: a term of 25 characters is padded with 2, one of 26
    // sends its text to the next line. The size includes the term's own leading spaces.
    const bool ownLine = term.size() >= TextColumn - 1;
    return term + (ownLine ? u'\n' + QString(TextColumn, u' ') : QString(TextColumn - term.size(), u' '))
        + wrapped(text, TextColumn, TextColumn);
}

QString optionTerm(const CommandOption &option)
{
    // A flag without a value gives just its name; an option with one adds the value's name after a
    // space.
    return QStringLiteral("--") + option.name + (option.takesValue() ? u' ' + option.valueName : QString());
}

// The table must hold at least two commands that save: the last name is taken off the list and
// joined by "and", so a, b and c become "a, b and c".
QString savingCommands()
{
    QStringList names;
    for (const Command &command : commandTable()) {
        if (command.saves == Saves::Yes)
            names.append(command.name);
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString usageText()
{
    QString text = QStringLiteral("Usage: vexmire-cli [--program-folder DIR] COMMAND ARGS...\n"
                                  "\n"
                                  "Commands (their options anywhere after the command name):\n");
    for (const Command &command : commandTable()) {
        // Command terms are indented by 2 and option terms by 6, but the texts of both start at
        // the same column.
        text += entry(QStringLiteral("  ") + command.name + u' ' + command.synopsis, command.help);
        for (const CommandOption &option : acceptedOptions(command))
            text += entry(QStringLiteral("      ") + optionTerm(option), option.help);
    }
    // The names come from the saves mark in the table, so the sentence follows the table. This
    // paragraph starts at column 0 and has no indent.
    text += u'\n'
        + wrapped(QStringLiteral("%1 refuse a definition that was not read whole (text outside its games, "
                                 "which a save would lose); --force goes on with the games read. burn and "
                                 "update also refuse a destination that holds no MENU.VXM but files in its "
                                 "four folders; --force burns it all the same.")
                      .arg(savingCommands()),
            0, 0);
    return text;
}

// The program folder paragraph is not wrapped by code: its line breaks are set by hand and must be
// kept within the line width when the text changes.
QString helpText()
{
    return usageText()
        + QStringLiteral("\n"
                         "Options:\n")
        + entry(QStringLiteral("  --program-folder DIR"), QStringLiteral("take the master list and the modules from DIR"))
        + entry(QStringLiteral("  -h, --help"), QStringLiteral("show this help and exit"))
        + entry(QStringLiteral("  --version"), QStringLiteral("show the version and exit"))
        + QStringLiteral("\n"
                         "Program folder:\n"
                         "  The folder that holds the master list \"vxmmasterlist.txt\" and the module\n"
                         "  folders \"banking\" and \"startup\": --program-folder DIR, else the\n"
                         "  environment variable VEXMIRE_PROGRAM_FOLDER, else the folder of the\n"
                         "  executable when it holds the master list or a \"banking\" folder, else\n"
                         "  $XDG_DATA_HOME/vexmire-commander (~/.local/share/vexmire-commander), which\n"
                         "  is created and given the sample files at first use.\n");
}

QString commandHelpText(const Command &command)
{
    const QList<CommandOption> options = acceptedOptions(command);
    QString synopsis = command.synopsis;
    // A synopsis that already speaks of OPTION is left alone, so that the options are not
    // announced twice.
    if (!options.isEmpty() && !synopsis.contains(QStringLiteral("OPTION")))
        synopsis += QStringLiteral(" [OPTION...]");
    // The table's help text also serves as an entry in the command list, where it is used as it
    // stands; here its first letter is raised and a full stop added to make a sentence.
    QString text = QStringLiteral("Usage: vexmire-cli [--program-folder DIR] ") + command.name + u' ' + synopsis
        + u'\n' + wrapped(command.help.left(1).toUpper() + command.help.mid(1) + u'.', 0, 0)
        + QStringLiteral("\nOptions:\n");
    for (const CommandOption &option : options)
        text += entry(QStringLiteral("  ") + optionTerm(option), option.help);
    text += entry(QStringLiteral("  -h, --help"), QStringLiteral("show this help and exit"))
        + QStringLiteral("\nExit status:\n") + entry(QStringLiteral("  0"), QStringLiteral("done"))
        + entry(QStringLiteral("  1"), QStringLiteral("refused or failed: the message on standard error"))
        + entry(QStringLiteral("  2"), QStringLiteral("wrong usage"));
    // Statuses 0 to 2 are listed above, so the extra ones count from 3: the first text gets 3, the
    // second 4. Their order in the table therefore has to follow the exit codes.
    for (qsizetype k = 0; k < command.moreStatuses.size(); ++k)
        text += entry(QStringLiteral("  %1").arg(3 + k), command.moreStatuses.at(k));
    return text;
}

QString tryHelpLine(const QString &commandName)
{
    return commandName.isEmpty() ? QStringLiteral("Try 'vexmire-cli --help'.")
                                 : QStringLiteral("Try 'vexmire-cli %1 --help'.").arg(commandName);
}

QString versionText()
{
    // VEXMIRE_VERSION has to be a string literal, since it is joined with its neighbours at
    // compile time.
    return QStringLiteral("vexmire-cli " VEXMIRE_VERSION "\n");
}

} // namespace vexmire::cli
