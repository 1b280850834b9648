// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleCheck.h"

#include "ModuleNames.h"

#include "core/common/FileMessages.h"
#include "core/common/FolderListing.h"

#include <QFileInfo>
#include <QSet>

#include <utility>

namespace vexmire {

namespace {

// Compares the module names stored in a table's entries with the module files of the program
// folder, and separately refuses a program folder that lacks one of its two module folders. The
// note reads both listings into sets first, then walks the entries once, looking up the
// bankswitching name before the startup name. It only informs, while the folder check returns a
// failure Status.
constexpr int kNamedEntries = 5;

} // namespace

QString missingModulesNote(const GameTable &table, const QString &appFolder)
{
    const auto banking = moduleNames(appFolder, ModuleKind::Bankswitching);
    const auto startup = moduleNames(appFolder, ModuleKind::Startup);
    // One failed listing silences both kinds. A missing folder is no failure to moduleNames(),
    // which gives an empty list, so each name of that kind is then noted.
    if (!banking || !startup)
        return QString();
    // moduleNames() gives them upper-cased already.
    const QSet<QString> bankingHeld(banking->cbegin(), banking->cend());
    const QSet<QString> startupHeld(startup->cbegin(), startup->cend());

    QStringList lines;
    int more = 0;
    const auto note = [&](int index, const QString &kind, const QString &name) {
        // The cap counts lines, not entries, since one entry can miss both modules: with seven
        // missing names, five get a line and more ends at 2.
        if (lines.size() == kNamedEntries) {
            ++more;
            return;
        }
        lines.append(
            QStringLiteral("Entry %1 (\"%2\") names the %3 module \"%4\", which the program folder does not hold.")
                .arg(index + 1)
                .arg(escapeControls(table.Games.at(index).MenuEntry.trimmed()), kind, escapeControls(name)));
    };
    for (int i = 0; i < table.GameCount(); ++i) {
        const GameEntry &entry = table.Games.at(i);
        const QString bank = entry.Bankswitching.trimmed();
        // The set holds upper-cased names, so a typed "abc" finds ABC, while the note shows it as
        // typed.
        if (!bank.isEmpty() && !bankingHeld.contains(bank.toUpper()))
            note(i, QStringLiteral("bankswitching"), bank);
        const QString start = entry.Startup.trimmed();
        if (!start.isEmpty() && !startupHeld.contains(start.toUpper()))
            note(i, QStringLiteral("startup"), start);
    }
    if (more > 0)
        lines.append(QStringLiteral("and %1 more.").arg(more));
    return lines.join(u'\n');
}

Status refuseMissingModuleFolders(const QString &appFolder)
{
    const std::pair<QString, QString> folders[] = {
        { QStringLiteral("banking"), QStringLiteral("bankswitching") },
        { QStringLiteral("startup"), QStringLiteral("startup") },
    };
    for (const auto &[name, kind] : folders) {
        // Something else in its place (a link leading nowhere, a file) is named by the
        // listing's own failure.
        const QFileInfo info(resolveIgnoringCase(appFolder, name));
        if (!info.exists() && !info.isSymLink())
            return Status::failure(
                QStringLiteral("The program folder \"%1\" holds no \"%2\" folder, so the card would get no %3 "
                               "modules.")
                    .arg(escapeControls(appFolder), name, kind));
    }
    return Status();
}

} // namespace vexmire
