// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"

#include "core/common/FileMessages.h"
#include "core/definition/DefinitionFile.h"

#include <QFileInfo>

namespace vexmire::cli {

namespace {

// Stands between the commands and the definition file functions, printing their messages so that a
// caller only has to test for nothing or false. Both public loaders end in load() and differ in
// how they treat a file that was not read whole: loadDefinition() passes Force and goes on,
// loadWholeDefinition() leaves the choice to its caller.
std::optional<GameTable> load(
    CliContext &context, const QString &path, WhenMissing whenMissing, WhenNotWhole whenNotWhole)
{
    // Without StartEmpty a missing path goes on to readDefinitionFile(), whose result then
    // decides.
    if (whenMissing == WhenMissing::StartEmpty && !QFileInfo::exists(path))
        return GameTable();
    auto read = readDefinitionFile(path);
    if (!read) {
        context.fail(read.message());
        return std::nullopt;
    }
    // Tested before the notes are printed: a refused file gives this one message and no notes, a
    // forced one gives its notes and its table.
    if (!read->isWhole() && whenNotWhole == WhenNotWhole::Refuse) {
        context.fail(
            QStringLiteral("The definition \"%1\" was not read whole: %2. Nothing was changed; --force "
                           "goes on with the %3 read.")
                .arg(escapeControls(path), read->notWhole, gameCountText(read->table.GameCount())));
        return std::nullopt;
    }
    context.inform(read->notes);
    return std::move(read->table);
}

} // namespace

std::optional<GameTable> loadDefinition(CliContext &context, const QString &path, WhenMissing whenMissing)
{
    // Only reads: the notes say what was not read whole.
    return load(context, path, whenMissing, WhenNotWhole::Force);
}

std::optional<GameTable> loadWholeDefinition(
    CliContext &context, const QString &path, WhenNotWhole whenNotWhole, WhenMissing whenMissing)
{
    return load(context, path, whenMissing, whenNotWhole);
}

bool saveDefinition(CliContext &context, const QString &path, const GameTable &table)
{
    const Status saved = writeDefinitionFile(path, table);
    if (!saved) {
        context.fail(saved);
        return false;
    }
    return true;
}

} // namespace vexmire::cli
