// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vexmire::gui {

// The definitions last opened or saved, newest first, each once, at most Capacity of them.
// Kept in the user's settings (QSettings), so that they outlive the run; a path is kept as
// it was opened, whether or not the file still exists.
class RecentDefinitions
{
public:
    static constexpr int Capacity = 8;

    static QStringList paths();
    // Puts the path first, dropping an earlier place of it and what falls off the end.
    static void add(const QString &path);
    static void remove(const QString &path);
};

} // namespace vexmire::gui
