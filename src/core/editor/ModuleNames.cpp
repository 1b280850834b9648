// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleNames.h"

#include "core/common/CodePoints.h"
#include "core/common/FileSystem.h"
#include "core/common/Paths.h"
#include "core/definition/GameTable.h"

namespace vexmire {

// Lists the module files of one kind and turns them into sorted names; the kind picks both the
// folder and the pattern, which must stay paired.
Expected<QStringList> moduleNames(const QString &appFolder, ModuleKind kind)
{
    const bool banking = kind == ModuleKind::Bankswitching;
    const QString folder = withTrailingSeparator(
        resolveIgnoringCase(appFolder, banking ? QStringLiteral("banking") : QStringLiteral("startup")));
    const auto files = listFolder(folder, banking ? QStringLiteral("*.bnk") : QStringLiteral("*.str"));
    if (!files)
        return files.status();

    QStringList names;
    names.reserve(files->size());
    // Both patterns end in a dot and three letters, so "abc.bnk" gives "ABC".
    for (const QString &file : *files)
        names.append(file.chopped(4).toUpper());
    // Sorted after upper-casing, so files differing only in letter case end up side by side.
    exchangeSort(names, [](const QString &a, const QString &b) { return compareByCharacterCode(a, b) > 0; });
    return names;
}

} // namespace vexmire
