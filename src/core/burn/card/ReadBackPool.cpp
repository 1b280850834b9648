// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/ReadBackPool.h"

#include "core/burn/card/ArchiveGroups.h"

#include "core/archive/ArchiveAhead.h"

#include <QStringList>

#include <system_error>

namespace vexmire {

// Compares card files with their sources on a bounded set of worker threads while the caller's
// thread queues jobs and reports progress. start() queues a job, work() waits for one, and
// runOne() compares it with the lock released, then records the outcome. One mutex guards the
// queue, the counts and the results; the byte count and the cancel flag are atomic because running
// comparisons use them without it. After the last start(), finish() waits for the results and ends
// the threads.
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
    for (const Job &job : m_queue)
        m_started -= job.comparisons();
    m_jobsInFlight -= qsizetype(m_queue.size());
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
    return { m_finished, m_bytesRead, m_reading.empty() ? QString() : m_reading.begin()->second,
        m_jobsInFlight >= m_inFlight };
}

void ReadBackPool::waitReporting(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready)
{
    if (!m_report) {
        m_jobDone.wait(lock, ready);
        return;
    }
    while (!m_jobDone.wait_for(lock, std::chrono::milliseconds(ReportEveryMs), ready)) {
        const Standing now = standingLocked();
        // The callback runs unlocked so that workers can record results meanwhile, and so that it
        // may itself call standing() or cancel(), which take this mutex.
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
    return queue({ id, cardFile, source, bytes, QString(), {} });
}

bool ReadBackPool::startArchive(const QString &archive, QList<MemberCheck> checks)
{
    if (checks.isEmpty())
        return true;
    return queue({ -1, QString(), QString(), QByteArray(), archive, std::move(checks) });
}

bool ReadBackPool::queue(Job job)
{
    std::unique_lock lock(m_mutex);
    waitReporting(lock, [this] { return m_failedId >= 0 || m_cancelled || m_jobsInFlight < m_inFlight; });
    if (m_failedId >= 0 || m_cancelled)
        return false;
    m_started += job.comparisons();
    ++m_jobsInFlight;
    m_queue.push_back(std::move(job));
    if (m_threads.size() < size_t(m_inFlight) && m_threads.size() < size_t(m_jobsInFlight)) {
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

bool ReadBackPool::startAll(const QList<Check> &checks, const std::function<bool(const Check &)> &before)
{
    QStringList sources;
    sources.reserve(checks.size());
    for (const Check &check : checks)
        sources.append(check.source);
    const ArchiveGroups groups(sources);
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const Check &check = checks.at(i);
        const ArchiveGroups::Group *group = groups.of(i);
        if (group && !groups.opens(i))
            continue;
        if (before && !before(check))
            return false;
        if (!group) {
            if (!start(check.id, check.cardFile, check.source, check.bytes))
                return false;
            continue;
        }
        QList<MemberCheck> members;
        members.reserve(group->items.size());
        for (qsizetype k = 0; k < group->items.size(); ++k)
            members.append({ checks.at(group->items.at(k)).id, checks.at(group->items.at(k)).cardFile,
                group->members.at(k) });
        if (!startArchive(group->archive, std::move(members)))
            return false;
    }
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
    // Watched, a Cancel waits for the chunks under way, all of them through the one card.
    if (m_report && m_inFlight > 1)
        reader.setWatchedChunk(CardReadBack::SharedWatchedChunk);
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
    if (job.archive.isEmpty()) {
        m_reading.emplace(job.id, job.cardFile);
        lock.unlock();
        const Expected<bool> same = m_compare(reader, job.cardFile, job.source, job.bytes);
        lock.lock();
        m_reading.erase(job.id);
        noteEnded(job.id, same);
    } else {
        ++m_archivesRunning;
        m_jobDone.notify_all();
        lock.unlock();
        compareMembers(reader, job);
        lock.lock();
        --m_archivesRunning;
    }
    --m_jobsInFlight;
    m_jobDone.notify_all();
}

void ReadBackPool::noteEnded(qsizetype id, const Expected<bool> &same)
{
    if (!same && m_cancelled) {
        // Stopped when asked, or failed meanwhile: either way nothing more is known of it.
    } else if (!same) {
        if (m_failedId < 0 || id < m_failedId) {
            m_failedId = id;
            m_failure = same.status();
        }
    } else if (*same) {
        if (m_same.size() <= size_t(id))
            m_same.resize(size_t(id) + 1, false);
        m_same[size_t(id)] = true;
    }
    ++m_finished;
}

namespace {

// A member this small is unpacked whole and its card files compared by the pool's other
// threads, which read the card several files at once while this one unpacks on; a larger one
// is compared as it is unpacked.
constexpr qint64 UnpackedWholeAtMost = 1 << 20;

// The member's bytes to its end, its CRC checked; one byte more than it states at most (then
// it holds more than it says, and no card file of its size can hold it).
Expected<QByteArray> unpackWhole(ArchiveMemberStream &member)
{
    QByteArray bytes(qsizetype(member.size() + 1), Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes.size()) {
        const auto read = member.read(bytes.data() + got, bytes.size() - got);
        if (!read)
            return read.status();
        if (*read == 0)
            break;
        got += *read;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace

ReadBackPool::HandedOff ReadBackPool::handOff(Job job)
{
    std::unique_lock lock(m_mutex);
    // No thread is started once the pool is stopping: stop() joins them.
    if (m_cancelled || m_stopping)
        return HandedOff::Cancelled;
    if (m_threads.size() < size_t(m_inFlight)) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // The threads there are take it.
        }
    }
    // Only a thread that reads no archive can take it: while every thread reads one, none
    // would ever make room.
    const auto noneFree = [this] { return m_threads.size() <= size_t(m_archivesRunning); };
    m_jobDone.wait(lock,
        [&] { return m_cancelled || m_queue.size() < size_t(m_inFlight) || noneFree(); });
    if (m_cancelled)
        return HandedOff::Cancelled;
    if (noneFree())
        return HandedOff::No;
    ++m_jobsInFlight;
    m_queue.push_back(std::move(job));
    m_jobReady.notify_one();
    return HandedOff::Yes;
}

void ReadBackPool::compareMembers(CardReadBack &reader, const Job &job)
{
    QStringList members;
    members.reserve(job.members.size());
    for (const MemberCheck &check : job.members)
        members.append(check.member);
    std::vector<bool> ended(size_t(job.members.size()), false);
    const auto noteAll = [&](const QList<qsizetype> &items, const auto &sameOf) {
        const std::lock_guard lock(m_mutex);
        for (qsizetype k = 0; k < items.size(); ++k) {
            const qsizetype id = job.members.at(items.at(k)).id;
            m_reading.erase(id);
            noteEnded(id, sameOf(k));
            ended[size_t(items.at(k))] = true;
        }
        m_jobDone.notify_all();
    };
    const auto compareWhole = [&](const QList<qsizetype> &items, ArchiveMemberStream &member) {
        const Expected<QByteArray> bytes = unpackWhole(member);
        if (!bytes) {
            noteAll(items, [&](qsizetype) { return Expected<bool>(bytes.status()); });
            return false;
        }
        for (const qsizetype item : items) {
            const MemberCheck &check = job.members.at(item);
            // An archive of one image is one comparison: other archives keep the threads busy.
            const HandedOff handed = job.members.size() > 1
                ? handOff({ check.id, check.cardFile, QString(), *bytes, QString(), {} })
                : HandedOff::No;
            switch (handed) {
            case HandedOff::Yes:
                ended[size_t(item)] = true;
                break;
            case HandedOff::Cancelled:
                return false;
            case HandedOff::No: {
                const Expected<bool> same = reader.holdsBytes(check.cardFile, *bytes);
                noteAll({ item }, [&](qsizetype) { return same; });
                break;
            }
            }
        }
        return true;
    };
    // Unpacked ahead: while the comparisons lag (a busy card, a busy machine), the unpacking
    // goes on instead of waiting for room in the queue.
    const Expected<bool> read = readArchiveAhead(job.archive, members,
        [&](const QList<qsizetype> &items, ArchiveMemberStream &member) -> Expected<bool> {
            if (member.size() <= UnpackedWholeAtMost)
                return compareWhole(items, member) && !m_cancelled;
            QStringList cardFiles;
            {
                const std::lock_guard lock(m_mutex);
                for (const qsizetype item : items) {
                    const MemberCheck &check = job.members.at(item);
                    m_reading.emplace(check.id, check.cardFile);
                    cardFiles.append(check.cardFile);
                }
            }
            const Expected<QList<bool>> same = reader.holdMember(member, cardFiles);
            noteAll(items,
                [&](qsizetype k) { return same ? Expected<bool>(same->at(k)) : Expected<bool>(same.status()); });
            // After a failure the archive's reading cannot be trusted to go on.
            return same.ok() && !m_cancelled;
        },
        [this](qint64) { return !m_cancelled; });
    // What the reading did not reach shares its failure (the archive unreadable, a member
    // damaged or missing), or stays unknown when it was stopped.
    const std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < ended.size(); ++i) {
        if (!ended[i])
            noteEnded(job.members.at(qsizetype(i)).id, read ? Expected<bool>(false) : read.status());
    }
}

void ReadBackPool::stop()
{
    {
        // Set under the mutex, so that a worker just about to wait cannot miss the wake-up;
        // released before the joins, because workers need it to end.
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
