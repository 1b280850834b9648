// SPDX-License-Identifier: GPL-3.0-or-later
#include "FsPath.h"

#include <QFile>

namespace vexmire {

// Converts paths between QString and std::filesystem::path, through wide strings on Windows and
// through QFile's file-name encoding elsewhere, so that both directions use the same encoding.
std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

} // namespace vexmire
