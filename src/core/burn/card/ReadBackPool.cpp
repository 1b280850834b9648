// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/ReadBackPool.h"

#include <system_error>

namespace vexmire {

ReadBackPool::Comparison ReadBackPool::pastTheCache()
{
    return [](CardReadBack &reader, const QString &cardFile, const QString &source, const QByteArray &bytes) {
        return source.isEmpty() ? reader.holdsBytes(cardFile, bytes) : reader.holdsFile(cardFile, source);
    };
}

ReadBackPool::ReadBackPool(int inFlight, Comparison compare)
    : m_inFlight(qMax(inFlight, 1))
    , m_compare(std::move(compare))
{ }

ReadBackPool::~ReadBackPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    stop();
}

bool ReadBackPool::start(
    qsizetype id, const QString &cardFile, const QString &source, const QByteArray &bytes)
{
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [this] { return m_failedId >= 0 || m_started - m_finished < m_inFlight; });
    if (m_failedId >= 0)
        return false;
    m_queue.push_back({ id, cardFile, source, bytes });
    ++m_started;
    if (m_threads.size() < size_t(m_inFlight) && m_threads.size() < size_t(m_started - m_finished)) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // The threads there are take the job; with none, this thread reads it.
            if (m_threads.empty())
                runOne(m_ownReader, lock);
        }
    }
    m_jobReady.notify_one();
    return true;
}

qsizetype ReadBackPool::finishedCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

ReadBackPool::Results ReadBackPool::finish()
{
    Results results;
    {
        std::unique_lock lock(m_mutex);
        m_jobDone.wait(lock, [this] { return m_finished == m_started; });
        results.failure = m_failure;
        results.sameById = m_same;
    }
    stop();
    return results;
}

void ReadBackPool::work()
{
    CardReadBack reader;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobReady.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        runOne(reader, lock);
    }
}

void ReadBackPool::runOne(CardReadBack &reader, std::unique_lock<std::mutex> &lock)
{
    const Job job = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    const Expected<bool> same = m_compare(reader, job.cardFile, job.source, job.bytes);
    lock.lock();
    if (!same) {
        if (m_failedId < 0 || job.id < m_failedId) {
            m_failedId = job.id;
            m_failure = same.status();
        }
    } else if (*same) {
        if (m_same.size() <= size_t(job.id))
            m_same.resize(size_t(job.id) + 1, false);
        m_same[size_t(job.id)] = true;
    }
    ++m_finished;
    m_jobDone.notify_all();
}

void ReadBackPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobReady.notify_all();
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}

} // namespace vexmire
