// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>

namespace vexmire {

// The path as std::filesystem takes it: the system's bytes for the text (UTF-16 on Windows).
std::filesystem::path fsPath(const QString &path);

// The text of a path std::filesystem gave.
QString fromFsPath(const std::filesystem::path &path);

} // namespace vexmire
