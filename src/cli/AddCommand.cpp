#include "CliDefinition.h"
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/identify/IdentifyRom.h"

#include <QCommandLineParser>

#include <optional>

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

std::optional<QString> valueOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option);
}

} // namespace

int runAdd(CliContext &context, const QStringList &args)
{
    const AddOptions options;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *option : options.all())
        parser.addOption(*option);
    if (!parser.parse(QStringList { QStringLiteral("add") } + args))
        return context.usage(parser.errorText());
    if (parser.positionalArguments().size() != 1)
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
    auto table = loadDefinition(context, path, WhenMissing::StartEmpty);
    if (!table)
        return Failed;
    if (const Status room = checkRoomForEntry(*table); !room)
        return context.fail(room);

    GameEntry edited;
    edited.storeBlank();
    const QString rom = TrimField(parser.value(options.rom));
    if (!rom.isEmpty()) {
        const auto masterList = loadMasterList(context);
        if (!masterList)
            return Failed;
        IdentifyRom(absoluteFromWorkingFolder(rom), edited, *masterList);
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
    if (const QString manual = TrimField(parser.value(options.manual)); !manual.isEmpty())
        fields.ManualFileName = absoluteFromWorkingFolder(manual);

    storeEditedEntry(fields, edited);
    if (const Status checked = checkEntry(edited); !checked)
        return context.fail(checked);
    table->Games.append(edited);
    return saveDefinition(context, path, *table) ? Done : Failed;
}

} // namespace vexmire::cli
