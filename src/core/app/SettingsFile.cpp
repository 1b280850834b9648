// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include "core/common/FileSystem.h"
#include "core/common/TextCodec.h"
#include "core/common/TextLines.h"

#include <QFileInfo>

namespace vexmire {

// Reading and writing both go through this path, so a file spelled in another letter case is the
// one read and also the one replaced.
QString settingsFilePath(const QString &appFolder)
{
    return resolveIgnoringCase(appFolder, QStringLiteral("settings.dat"));
}

// Later lines are ignored: "a" CR LF "b" gives "a".
QString parseSettings(QByteArrayView bytes)
{
    const QStringList lines = splitCrLines(decodeTextFile(bytes));
    return lines.isEmpty() ? QString() : lines.first();
}

Expected<QString> readBurnLocation(const QString &appFolder)
{
    const QString path = settingsFilePath(appFolder);
    // Nothing stored yet is an ordinary state, so this gives an empty string as a success. A
    // folder of that name is treated the same way.
    if (!QFileInfo(path).isFile())
        return QString();
    // One line counts; a file of more than a MiB was never written by us.
    const auto bytes = readWholeFile(path, MaxSettingsFileSize,
        QStringLiteral("It is larger than %1 MiB, more than a settings file holds")
            .arg(MaxSettingsFileSize >> 20));
    if (!bytes)
        return bytes.status();
    return parseSettings(*bytes);
}

// The line ending is one that parseSettings splits on, so the destination comes back as the first
// line.
QByteArray serializeSettings(const QString &burnLocation)
{
    return encodeTextFile(burnLocation + QStringLiteral("\r\n"));
}

Status writeBurnLocation(const QString &appFolder, const QString &burnLocation)
{
    return writeFileAtomically(settingsFilePath(appFolder), serializeSettings(burnLocation));
}

} // namespace vexmire
