// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vexmire {

// "settings.dat" of the program folder: one line, the last burn destination.

inline constexpr qint64 MaxSettingsFileSize = qint64(1) << 20;

// The file's path, its name matched ignoring letter case.
QString settingsFilePath(const QString &appFolder);

// The first line of the bytes (ended by CR LF or a lone CR); empty for no line.
QString parseSettings(QByteArrayView bytes);

// The stored destination; empty when there is no such file. Fails only when the file
// exists and cannot be read, or is larger than MaxSettingsFileSize.
Expected<QString> readBurnLocation(const QString &appFolder);

// The destination followed by CR LF.
QByteArray serializeSettings(const QString &burnLocation);

// Replaces the file atomically.
Status writeBurnLocation(const QString &appFolder, const QString &burnLocation);

} // namespace vexmire
