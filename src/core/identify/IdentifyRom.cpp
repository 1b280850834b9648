#include "IdentifyRom.h"

#include "core/common/FixedField.h"
#include "core/common/Paths.h"

namespace vexmire {

namespace {

qsizetype firstSeparator(const QString &path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isPathSeparator(path.at(i)))
            return i;
    }
    return -1;
}

} // namespace

QString romBaseName(const QString &path)
{
    // Component by component, each rest trimmed, so spaces around any component go.
    QString name = path;
    for (qsizetype sep = firstSeparator(name); sep >= 0; sep = firstSeparator(name))
        name = TrimField(name.mid(sep + 1));
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name = TrimField(name.left(dot));
    return name;
}

void IdentifyRom(const QString &path, GameEntry &entry, const MasterList &masterList)
{
    entry.ROMFileName.store(path);
    const QString baseName = romBaseName(path);
    entry.MenuEntry.store(baseName);
    entry.ROMName.store(baseName);
    entry.Bankswitching.store(QString());
    entry.Startup.store(QString());
    if (const MasterListLine *line = masterList.find(baseName)) {
        entry.MenuEntry.store(line->MenuEntry);
        entry.Bankswitching.store(line->Bankswitching);
        entry.Startup.store(line->Startup);
    }
}

bool isRecognised(const GameEntry &entry)
{
    return !entry.Bankswitching.trimmed().isEmpty();
}

} // namespace vexmire
