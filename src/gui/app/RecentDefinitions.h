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

    // The list as written so far: a write handed to addLater() may not show yet.
    static QStringList paths();
    // Puts the path first, dropping an earlier place of it and what falls off the end; after
    // the writes handed to addLater(), so that the list keeps their order.
    static void add(const QString &path);
    static void remove(const QString &path);
    // The same as add(), written by the list's own writer beside the window's thread: the
    // settings are flushed to the disk, which can take longer than a window's first paint.
    static void addLater(const QString &path);
    // Waits until the writes handed to addLater() are written.
    static void waitForWrites();
};

} // namespace vexmire::gui
