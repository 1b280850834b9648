#include "ProgramFolder.h"

#include "core/common/Paths.h"

#include <QDir>

namespace vexmire {

QString programFolder(const QString &executableFolder, const QString &override)
{
    QString folder = override;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VEXMIRE_PROGRAM_FOLDER");
    if (folder.isEmpty())
        folder = QDir::toNativeSeparators(executableFolder);
    return withTrailingSeparator(absoluteFromWorkingFolder(folder));
}

} // namespace vexmire
