// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "CliMasterList.h"
#include "Commands.h"
#include "CommandTable.h"

#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/PickedRom.h"

#include <tuple>

namespace vexmire::cli {

namespace {

// A path option as the "..." buttons take it: trimmed, made absolute; empty chooses nothing.
QString chosenPath(const QString &value)
{
    const QString trimmed = TrimField(value);
    return trimmed.isEmpty() ? QString() : absoluteFromWorkingFolder(trimmed);
}

} // namespace

int runAdd(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 1 || args.first().isEmpty())
        return context.usage(QStringLiteral("add takes one definition file and the options of the entry."));

    // The editor's single-line boxes cannot take a line break, and the definition file could
    // not carry one.
    for (const CommandOption &option : call.command().options) {
        if (holdsLineBreak(call.value(option.name).value_or(QString())))
            return context.fail(
                QStringLiteral("The text of --%1 holds a line break, which a definition cannot store.")
                    .arg(option.name));
    }

    const QString path = absoluteFromWorkingFolder(args.first());
    auto table = loadWholeDefinition(context, path, call.whenNotWhole(), WhenMissing::StartEmpty);
    if (!table)
        return Failed;
    if (const Status room = checkRoomForEntry(*table); !room)
        return context.fail(room);

    // The paths as the definition will hold them; a longer one would be cut silently and name
    // another file.
    QString rom = chosenPath(call.value(QStringLiteral("rom")).value_or(QString()));
    if (!rom.isEmpty()) {
        // An archive stands for its one ROM image; of several, the command cannot ask which.
        const auto images = romImagesOfPick(rom);
        if (!images)
            return context.fail(images.status());
        if (images->size() > 1)
            return context.fail(
                QStringLiteral("The archive \"%1\" holds %2 ROM images; name one of them: \"%3\".")
                    .arg(escapeControls(rom))
                    .arg(images->size())
                    .arg(escapeControls(images->first())));
        rom = images->first();
    }
    const QString manual = chosenPath(call.value(QStringLiteral("manual")).value_or(QString()));
    for (const auto &[option, width, value] : { std::tuple { QStringLiteral("rom"), GameEntry::ROMFileNameWidth, rom },
             std::tuple { QStringLiteral("manual"), GameEntry::ManualFileNameWidth, manual } }) {
        if (characterCount(value) > width)
            return context.fail(QStringLiteral(
                "The path of --%1 is longer than the %2 characters a definition stores: \"%3\".")
                                    .arg(option)
                                    .arg(width)
                                    .arg(escapeControls(value)));
    }

    GameEntry edited;
    edited.storeBlank();
    if (!rom.isEmpty()) {
        const auto masterList = loadMasterList(context);
        if (!masterList)
            return Failed;
        ContentLookup content(context.programFolder());
        IdentifyRom(rom, edited, RomLookup(*masterList, &content));
        informContentNotes(context, content);
    }

    EditedFields fields = shownFields(edited);
    if (const auto text = call.value(QStringLiteral("menu-entry")))
        fields.MenuEntry = *text;
    if (const auto text = call.value(QStringLiteral("rom-name")))
        fields.ROMName = *text;
    if (const auto text = call.value(QStringLiteral("bankswitching")))
        fields.Bankswitching = *text;
    if (const auto text = call.value(QStringLiteral("startup")))
        fields.Startup = *text;
    if (!manual.isEmpty())
        fields.ManualFileName = manual;

    storeEditedEntry(fields, edited);
    if (const Status checked = checkEntry(edited); !checked)
        return context.fail(checked);
    table->Games.append(edited);
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
