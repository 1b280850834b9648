// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdentifyRom.h"

#include "core/common/FixedField.h"
#include "core/common/Paths.h"

namespace vexmire {

namespace {

qsizetype firstSeparator(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isPathSeparator(path[i]))
            return i;
    }
    return -1;
}

} // namespace

QStringView romBaseNameView(QStringView path)
{
    // Component by component, each rest trimmed, so spaces around any component go.
    QStringView name = path;
    for (qsizetype sep = firstSeparator(name); sep >= 0; sep = firstSeparator(name))
        name = trimmedFieldView(name.sliced(sep + 1));
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name = trimmedFieldView(name.first(dot));
    return name;
}

RomMatch IdentifyRom(const QString &path, GameEntry &entry, const RomLookup &lookup)
{
    RomMatch match = matchRom(path, lookup);
    identifyRomFromLine(path, match.name(path), match.line ? &*match.line : nullptr, entry);
    return match;
}

void identifyRomFromLine(
    const QString &path, QStringView baseName, const MasterListLine *line, GameEntry &entry)
{
    // baseName is a view into path: both are stored before anything could change either.
    entry.ROMName.store(baseName);
    if (line) {
        entry.MenuEntry.store(line->text(line->MenuEntry));
        entry.Bankswitching.store(line->text(line->Bankswitching));
        entry.Startup.store(line->text(line->Startup));
    } else {
        entry.MenuEntry.store(baseName);
        entry.Bankswitching.store(QStringView());
        entry.Startup.store(QStringView());
    }
    entry.ROMFileName.store(path);
}

bool isRecognised(const GameEntry &entry)
{
    return !entry.Bankswitching.trimmed().isEmpty();
}

bool isRecognisedBy(const MasterListLine *line)
{
    // As isRecognised of the entry the line fills: its scheme as the field stores it.
    return line && line->holdsText(line->Bankswitching, GameEntry::BankswitchingWidth);
}

} // namespace vexmire
