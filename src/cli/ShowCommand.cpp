// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "CliJson.h"
#include "Commands.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"

namespace vexmire::cli {

namespace {

// The names of the six fields in file order, as the JSON document and the man page give them.
const char *const FieldKeys[GameEntry::FieldCount]
    = { "menu_entry", "rom_image", "manual", "rom_name", "bankswitching", "startup" };

} // namespace

// Prints the entries of a definition without changing it. It calls loadDefinition() with no choice
// about a file that was not read whole, as nothing is written back and --force does not apply.
int runShow(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 1 || anyEmpty(args))
        return context.usage(QStringLiteral("show takes one definition file."));
    const QString file = absoluteFromWorkingFolder(args.first());
    const auto table = loadDefinition(context, file);
    if (!table)
        return Failed;
    if (call.isSet(QStringLiteral("json"))) {
        QJsonArray entries;
        for (int k = 0; k < table->GameCount(); ++k) {
            const GameEntry &entry = table->Games.at(k);
            QJsonObject object { { QStringLiteral("number"), k + 1 } };
            // FieldKeys and field() are walked with the same index, so the names must stay in the
            // order of the fields.
            for (int f = 0; f < GameEntry::FieldCount; ++f)
                object.insert(QLatin1StringView(FieldKeys[f]), entry.field(f).trimmed());
            entries.append(object);
        }
        return writeJson(context,
            { { QStringLiteral("definition"), file }, { QStringLiteral("entries"), entries } });
    }
    for (int k = 0; k < table->GameCount(); ++k) {
        const GameEntry &entry = table->Games.at(k);
        // The number is the one edit, move and remove take: the entry at index 0 shows as 1, and
        // entryIndex() turns it back into 0. With the six fields, a line has seven columns, empty
        // fields included.
        QStringList line{QString::number(k + 1)};
        for (int f = 0; f < GameEntry::FieldCount; ++f)
            line.append(escapeControls(entry.field(f).trimmed()));
        context.out() << line.join(u'\t') << '\n';
    }
    return Done;
}

} // namespace vexmire::cli
