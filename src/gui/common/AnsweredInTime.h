// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Detached.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vexmire::gui {

// Runs `look` (a short look at the file system: a stat, a folder's identity) on a thread of
// its own while the window's thread goes on painting, and returns its answer, or nothing when
// it has not answered within `patience`: a volume that does not answer holds the look for as
// long as it does not, and the window must not wait with it. The look then ends on its own
// whenever it can; it must own all it uses.
template <typename Look>
auto answeredInTime(Look look, std::chrono::milliseconds patience) -> std::optional<decltype(look())>
{
    using Answer = decltype(look());
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<Answer> answer;
    };
    const auto shared = std::make_shared<Shared>();
    auto task = [shared, look = std::move(look)]() mutable {
        Answer answer = look();
        const std::lock_guard lock(shared->mutex);
        shared->answer.emplace(std::move(answer));
        shared->answered.notify_all();
    };
    runDetached(std::move(task));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(shared->mutex);
    while (!shared->answer && std::chrono::steady_clock::now() < deadline) {
        shared->answered.wait_for(lock, std::chrono::milliseconds(20), [&] { return shared->answer.has_value(); });
        if (shared->answer)
            break;
        lock.unlock();
        // What it covers is painted meanwhile; nothing the user does is taken.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
    }
    return std::move(shared->answer);
}

} // namespace vexmire::gui
