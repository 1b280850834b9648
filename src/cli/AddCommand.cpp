// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/PickedRom.h"

#include <QCommandLineParser>

#include <optional>
#include <tuple>

namespace vexmire::cli {

namespace {

// One option per control of the entry editor: the two paths act as the "..." buttons do
// (trimmed, an empty one chooses nothing), the other four replace their field as if typed.
struct AddOptions
{
    QCommandLineOption rom { QStringLiteral("rom"), QString(), QStringLiteral("PATH") };
    QCommandLineOption menuEntry { QStringLiteral("menu-entry"), QString(), QStringLiteral("T") };
    QCommandLineOption romName { QStringLiteral("rom-name"), QString(), QStringLiteral("N") };
    QCommandLineOption bankswitching { QStringLiteral("bankswitching"), QString(), QStringLiteral("B") };
    QCommandLineOption startup { QStringLiteral("startup"), QString(), QStringLiteral("S") };
    QCommandLineOption manual { QStringLiteral("manual"), QString(), QStringLiteral("PATH") };

    QList<const QCommandLineOption *> all() const
    {
        return { &rom, &menuEntry, &romName, &bankswitching, &startup, &manual };
    }
};

// A path option as the "..." buttons take it: trimmed, made absolute; empty chooses nothing.
QString chosenPath(const QString &value)
{
    const QString trimmed = TrimField(value);
    return trimmed.isEmpty() ? QString() : absoluteFromWorkingFolder(trimmed);
}

std::optional<QString> valueOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option);
}

} // namespace

int runAdd(CliContext &context, const QStringList &arguments)
{
    QStringList args = arguments;
    const WhenNotWhole whenNotWhole = takeForceOption(args);
    const AddOptions options;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *option : options.all())
        parser.addOption(*option);
    if (!parser.parse(QStringList { QStringLiteral("add") } + args))
        return context.usage(parser.errorText());
    if (parser.positionalArguments().size() != 1 || parser.positionalArguments().first().isEmpty())
        return context.usage(QStringLiteral("add takes one definition file and the options of the entry."));

    // The editor's single-line boxes cannot take a line break, and the definition file could
    // not carry one.
    for (const QCommandLineOption *option : options.all()) {
        if (holdsLineBreak(parser.value(*option)))
            return context.fail(
                QStringLiteral("The text of --%1 holds a line break, which a definition cannot store.")
                    .arg(option->names().first()));
    }

    const QString path = absoluteFromWorkingFolder(parser.positionalArguments().first());
    auto table = loadWholeDefinition(context, path, whenNotWhole, WhenMissing::StartEmpty);
    if (!table)
        return Failed;
    if (const Status room = checkRoomForEntry(*table); !room)
        return context.fail(room);

    // The paths as the definition will hold them; a longer one would be cut silently and name
    // another file.
    QString rom = chosenPath(parser.value(options.rom));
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
    const QString manual = chosenPath(parser.value(options.manual));
    for (const auto &[option, width, value] : { std::tuple { &options.rom, GameEntry::ROMFileNameWidth, rom },
             std::tuple { &options.manual, GameEntry::ManualFileNameWidth, manual } }) {
        if (characterCount(value) > width)
            return context.fail(QStringLiteral(
                "The path of --%1 is longer than the %2 characters a definition stores: \"%3\".")
                                    .arg(option->names().first())
                                    .arg(width)
                                    .arg(value));
    }

    GameEntry edited;
    edited.storeBlank();
    if (!rom.isEmpty()) {
        const auto masterList = loadMasterList(context);
        if (!masterList)
            return Failed;
        IdentifyRom(rom, edited, *masterList);
    }

    EditedFields fields = shownFields(edited);
    if (const auto text = valueOf(parser, options.menuEntry))
        fields.MenuEntry = *text;
    if (const auto text = valueOf(parser, options.romName))
        fields.ROMName = *text;
    if (const auto text = valueOf(parser, options.bankswitching))
        fields.Bankswitching = *text;
    if (const auto text = valueOf(parser, options.startup))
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
