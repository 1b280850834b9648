// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliDefinition.h"
#include "CliJson.h"
#include "Commands.h"

#include "core/burn/operations/CardImport.h"
#include "core/common/FileMessages.h"
#include "core/common/Paths.h"
#include "core/definition/DefinitionFile.h"

#include <QFileInfo>

namespace vexmire::cli {

// Writes a new definition from what a card holds. An existing target is refused before the card is
// read, so a wrong name costs no work and overwrites nothing. The import is then saved, and its
// result is reported as a line or as JSON only once saving has succeeded.
int runImportCard(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.size() != 2 || anyEmpty(args))
        return context.usage(QStringLiteral("import-card takes a card folder and a new definition file."));
    const QString card = absoluteFromWorkingFolder(args.at(0));
    const QString definition = absoluteFromWorkingFolder(args.at(1));
    // A link that points nowhere counts too: saving would replace whatever it names then.
    if (const QFileInfo target(definition); target.exists() || target.isSymLink())
        return context.fail(QStringLiteral("\"%1\" already exists; import-card writes a new definition only.")
                                .arg(escapeControls(definition)));
    const auto imported = importCard(card);
    if (!imported)
        return context.fail(imported.status());
    // Passed on before saving, so the notes about the card are not lost when the file cannot be
    // written.
    context.inform(imported->notes);
    if (!saveDefinition(context, definition, imported->table))
        return Failed;
    const int count = imported->table.GameCount();
    const QString message = QStringLiteral("Imported %1.").arg(gameCountText(count));
    // Both forms carry the same message; the JSON adds the absolute path and the count as a
    // number.
    if (call.isSet(QStringLiteral("json")))
        return writeJson(context,
            { { QStringLiteral("message"), message }, { QStringLiteral("definition"), definition },
                { QStringLiteral("games"), count } });
    context.out() << message << '\n';
    return Done;
}

} // namespace vexmire::cli
