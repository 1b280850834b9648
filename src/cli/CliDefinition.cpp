#include "CliDefinition.h"

#include "core/definition/DefinitionFile.h"

#include <QFileInfo>

namespace vexmire::cli {

std::optional<GameTable> loadDefinition(CliContext &context, const QString &path, WhenMissing whenMissing)
{
    if (whenMissing == WhenMissing::StartEmpty && !QFileInfo::exists(path))
        return GameTable();
    auto read = readDefinitionFile(path);
    if (!read) {
        context.fail(read.message());
        return std::nullopt;
    }
    context.inform(read->notes);
    return std::move(read->table);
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
