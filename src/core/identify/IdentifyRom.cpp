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

QString romBaseName(const QString &path)
{
    // Component by component, each rest trimmed, so spaces around any component go.
    QStringView name = path;
    for (qsizetype sep = firstSeparator(name); sep >= 0; sep = firstSeparator(name))
        name = trimmedFieldView(name.sliced(sep + 1));
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name = trimmedFieldView(name.first(dot));
    return name.toString();
}

void IdentifyRom(const QString &path, GameEntry &entry, const MasterList &masterList)
{
    const QString baseName = romBaseName(path);
    identifyRomFromLine(path, baseName, masterList.find(baseName), entry);
}

void identifyRomFromLine(
    const QString &path, const QString &baseName, const MasterListLine *line, GameEntry &entry)
{
    entry.ROMFileName.store(path);
    entry.ROMName.store(baseName);
    if (line) {
        entry.MenuEntry.store(line->MenuEntry);
        entry.Bankswitching.store(line->Bankswitching);
        entry.Startup.store(line->Startup);
    } else {
        entry.MenuEntry.store(baseName);
        entry.Bankswitching.store(QStringView());
        entry.Startup.store(QStringView());
    }
}

bool isRecognised(const GameEntry &entry)
{
    return !entry.Bankswitching.trimmed().isEmpty();
}

bool isRecognisedBy(const MasterListLine *line)
{
    // As isRecognised of the entry the line fills: its scheme as the field stores it.
    return line && !FixedField(GameEntry::BankswitchingWidth, line->Bankswitching).trimmed().isEmpty();
}

} // namespace vexmire
