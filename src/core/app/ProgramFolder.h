#pragma once

#include <QString>

namespace vexmire {

// The program folder, with a trailing separator: `override` when it is not empty, else the
// environment variable VEXMIRE_PROGRAM_FOLDER when set, else the executable's folder.
QString programFolder(const QString &executableFolder, const QString &override = QString());

} // namespace vexmire
