// SPDX-License-Identifier: GPL-3.0-or-later
#include "BashCompletion.h"

#include "CommandTable.h"

#include <QStringList>

namespace vexmire::cli {

namespace {

// What the completion offers for an argument or an option's value, by the word that names
// it in the help: a function of the script, or nothing to offer.
QString kindOf(QString word)
{
    // Leaves the bare word to compare: "[ROM]..." becomes "ROM". The parameter is a copy, so the
    // caller can still look for the dots in its own word.
    word.remove(u'[').remove(u']').remove(QStringLiteral("..."));
    if (word == u"DEF")
        return QStringLiteral("definition");
    if (word == u"FOLDER" || word == u"DEST" || word == u"DIR")
        return QStringLiteral("folder");
    if (word == u"ROM" || word == u"PATH")
        return QStringLiteral("file");
    // The script has no branch named "none"; it falls to the "*)" of _vexmire_cli_offer, which
    // empties the suggestions.
    return QStringLiteral("none");
}

// The positional arguments' kinds, one per position; `repeats` when the last takes any number.
QStringList positionalKinds(const Command &command, bool &repeats)
{
    QStringList kinds;
    repeats = false;
    for (const QString &word : command.synopsis.split(u' ', Qt::SkipEmptyParts)) {
        // Skipped before anything is stored, so a word for options neither takes a position nor
        // changes `repeats`.
        if (word.contains(QStringLiteral("OPTION")))
            continue;
        kinds.append(kindOf(word));
        // Overwritten at each argument, so the last one decides. The dots must end the word:
        // "ROM..." and "[ROM]..." both set it.
        repeats = word.endsWith(QStringLiteral("..."));
    }
    return kinds;
}

// Builds the branch for one command in the script's "case $command in". It sets the variables that
// the rest of the script reads, and answers at once when the word before the cursor is an option
// that takes a value.
QString commandCase(const Command &command)
{
    QStringList options { QStringLiteral("--help") };
    QStringList valued;
    QString valueCases;
    for (const CommandOption &option : acceptedOptions(command)) {
        options.append(QStringLiteral("--") + option.name);
        if (option.takesValue()) {
            valued.append(QStringLiteral("--") + option.name);
            // An option "rom" whose value is named "PATH" gives the line: --rom)
            // _vexmire_cli_offer file "$cur"; return ;;
            valueCases += QStringLiteral("                --%1) _vexmire_cli_offer %2 \"$cur\"; return ;;\n")
                              .arg(option.name, kindOf(option.valueName));
        }
    }
    bool repeats = false;
    const QStringList kinds = positionalKinds(command, repeats);
    // The list in `valued` has a space at both ends because the script looks for an option with a
    // space on each side; without them the first and last options would not be found, and their
    // values would be counted as arguments. The names stand between single quotes, so none may
    // hold one.
    QString text = QStringLiteral("        %1)\n").arg(command.name)
        + QStringLiteral("            options='%1'\n").arg(options.join(u' '))
        + QStringLiteral("            valued=' %1 '\n").arg(valued.join(u' '))
        + QStringLiteral("            kinds=(%1)\n").arg(kinds.join(u' '))
        + QStringLiteral("            repeats=%1\n").arg(repeats ? 1 : 0);
    // By this point the script has moved $prev back over a "=", so "--rom=PA" and "--rom PA" reach
    // the same branch.
    if (!valueCases.isEmpty())
        text += QStringLiteral("            case $prev in\n") + valueCases
            + QStringLiteral("            esac\n");
    return text + QStringLiteral("            ;;\n");
}

} // namespace

// One walk over the command table gives both the names offered for the first word and the branch
// of each command. When run, the script finds the command, takes its branch, then counts the
// arguments before the cursor to pick a kind. With kinds=(definition file) and repeats=1, the
// fourth argument has position 3, past the end, so it is set to 1 and files are offered; with
// repeats=0 nothing would be.
QString bashCompletion()
{
    QStringList names;
    QString cases;
    for (const Command &command : commandTable()) {
        names.append(command.name);
        cases += commandCase(command);
    }
    // Both markers are filled by a single arg() call, so a "%" in the inserted text is not taken
    // for a marker. "%2" starts its line without indentation because each branch brings its own,
    // along with its final line end.
    return QStringLiteral(
        R"(# bash completion for vexmire-cli                                 -*- shell-script -*-
# Made from vexmire-cli's table of commands when it was built.

# Offers the words of one kind ($1) that begin with $2.
_vexmire_cli_offer()
{
    local cur=$2
    case $1 in
        definition)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[vV][xX][nN]' -- "$cur"))
            ;;
        folder)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            ;;
        file)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        *) COMPREPLY=() ;;
    esac
}

_vexmire_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--rom=PATH" into "--rom", "=" and "PATH".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local i=1 command=
    while ((i < COMP_CWORD)); do
        case ${COMP_WORDS[i]} in
            --program-folder) [[ ${COMP_WORDS[i + 1]} == = ]] && ((i += 3)) || ((i += 2)) ;;
            -*) ((i += 1)) ;;
            *)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $prev == --program-folder ]]; then
            _vexmire_cli_offer folder "$cur"
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--program-folder --help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W '%1' -- "$cur"))
        fi
        return
    fi

    local options= valued= repeats=0
    local -a kinds=()
    case $command in
%2        *) return ;;
    esac

    # The position of the word being completed among the arguments, options and their
    # values left out, until "--" ends the options.
    local j position=0 ended=
    for ((j = i + 1; j < COMP_CWORD; j++)); do
        if [[ -z $ended && ${COMP_WORDS[j]} == -- ]]; then
            ended=1
        elif [[ -z $ended && ${COMP_WORDS[j]} == -* ]]; then
            if [[ $valued == *" ${COMP_WORDS[j]} "* ]]; then
                [[ ${COMP_WORDS[j + 1]} == = ]] && ((j++))
                ((j++))
            fi
        elif [[ -z $ended && ${COMP_WORDS[j]} == = ]]; then
            :
        else
            ((position++))
        fi
    done
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if ((position >= ${#kinds[@]})); then
        ((repeats && ${#kinds[@]} > 0)) || return
        position=$((${#kinds[@]} - 1))
    fi
    _vexmire_cli_offer "${kinds[position]}" "$cur"
} &&
    complete -F _vexmire_cli vexmire-cli
)")
        .arg(names.join(u' '), cases);
}

} // namespace vexmire::cli
