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
{
    m_ownReader.setBytesRead(counter());
}

ReadBackPool::~ReadBackPool()
{
    cancel();
    stop();
}

BytesMoved ReadBackPool::counter()
{
    return [this](qint64 bytes) {
        m_bytesRead += bytes;
        return !m_cancelled;
    };
}

void ReadBackPool::cancel()
{
    const std::lock_guard lock(m_mutex);
    cancelLocked();
}

void ReadBackPool::cancelLocked()
{
    m_cancelled = true;
    m_started -= qsizetype(m_queue.size());
    m_queue.clear();
    m_jobDone.notify_all();
}

ReadBackPool::Standing ReadBackPool::standing() const
{
    const std::lock_guard lock(m_mutex);
    return standingLocked();
}

ReadBackPool::Standing ReadBackPool::standingLocked() const
{
    return { m_finished, m_bytesRead, m_reading.empty() ? QString() : m_reading.begin()->second };
}

void ReadBackPool::waitReporting(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready)
{
    if (!m_report) {
        m_jobDone.wait(lock, ready);
        return;
    }
    while (!m_jobDone.wait_for(lock, std::chrono::milliseconds(ReportEveryMs), ready)) {
        const Standing now = standingLocked();
        lock.unlock();
        const bool goOn = m_report(now);
        lock.lock();
        if (!goOn)
            cancelLocked();
    }
}

bool ReadBackPool::start(
    qsizetype id, const QString &cardFile, const QString &source, const QByteArray &bytes)
{
    std::unique_lock lock(m_mutex);
    waitReporting(
        lock, [this] { return m_failedId >= 0 || m_cancelled || m_started - m_finished < m_inFlight; });
    if (m_failedId >= 0 || m_cancelled)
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
        waitReporting(lock, [this] { return m_finished == m_started; });
        results.failure = m_failure;
        results.sameById = m_same;
        results.cancelled = m_cancelled;
    }
    stop();
    return results;
}

void ReadBackPool::work()
{
    CardReadBack reader;
    reader.setBytesRead(counter());
    // Watched, so that a Cancel is answered: the chunks under way are what it waits for.
    if (m_report && m_inFlight > 1)
        reader.setWatchedChunk(CardReadBack::WatchedChunk / size_t(m_inFlight));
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
    m_reading.emplace(job.id, job.cardFile);
    lock.unlock();
    const Expected<bool> same = m_compare(reader, job.cardFile, job.source, job.bytes);
    lock.lock();
    m_reading.erase(job.id);
    if (!same && m_cancelled) {
        // Stopped when asked, or failed meanwhile: either way nothing more is known of it.
    } else if (!same) {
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
