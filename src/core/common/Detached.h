// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <system_error>
#include <thread>

namespace vexmire {

// Runs `task` on a thread of its own that nobody waits for: a look at a volume that does not
// answer holds its thread for as long as it does not. The task must own all it uses. Where
// no thread can be had, it runs here, however long it takes.
template<typename Task>
void runDetached(Task task)
{
    try {
        std::thread(task).detach(); // a copy: `task` stays whole should no thread be had
    } catch (const std::system_error &) {
        task();
    }
}

} // namespace vexmire
