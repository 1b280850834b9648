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

// A look at the file system (a stat, a folder's identity, a file's read) begun on a thread of
// its own, so that the window's thread goes on painting or building meanwhile. answer() waits
// for it at most `patience`: a volume that does not answer holds the look for as long as it
// does not, and the window must not wait with it. The look then ends on its own whenever it
// can; it must own all it uses.
template <typename Answer>
class LookInTime
{
public:
    template <typename Look>
    explicit LookInTime(Look look)
        : m_shared(std::make_shared<Shared>())
    {
        runDetached([shared = m_shared, look = std::move(look)]() mutable {
            Answer answer = look();
            const std::lock_guard lock(shared->mutex);
            shared->answer.emplace(std::move(answer));
            shared->answered.notify_all();
        });
    }

    // The answer, or nothing when it has not come within `patience` from now.
    std::optional<Answer> answer(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        std::unique_lock lock(m_shared->mutex);
        while (!m_shared->answer && std::chrono::steady_clock::now() < deadline) {
            m_shared->answered.wait_for(
                lock, std::chrono::milliseconds(20), [&] { return m_shared->answer.has_value(); });
            if (m_shared->answer)
                break;
            lock.unlock();
            // What it covers is painted meanwhile; nothing the user does is taken.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
        return std::move(m_shared->answer);
    }

private:
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<Answer> answer;
    };
    std::shared_ptr<Shared> m_shared;
};

// The look begun and waited for at once.
template <typename Look>
auto answeredInTime(Look look, std::chrono::milliseconds patience) -> std::optional<decltype(look())>
{
    return LookInTime<decltype(look())>(std::move(look)).answer(patience);
}

} // namespace vexmire::gui
