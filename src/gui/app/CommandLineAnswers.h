// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vexmire::gui {

// The text printed for a command line of "--help" (or "-h") or "--version" alone, which
// the program answers without a window or a display; nothing for any other command line,
// which names a definition to open ("./--help" opens a file of that name).
std::optional<QString> commandLineAnswer(const QStringList &arguments);

} // namespace vexmire::gui
