// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/CardReadBack.h"

#include "core/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vexmire {

// Reads card files back past the page cache (as CardReadBack does), several at once. A card
// behind a FUSE driver answers each file in four or five round trips to its daemon; with
// only one file asked at a time the daemon and the reader wait for each other at every one
// of them, while with several in flight the daemon always has the next request queued. Each
// comparison runs on one of a few threads of the pool's own; everything else (asking the
// progress callback, the messages) stays on the caller's thread. The bytes read from the card
// are counted as they come, and a cancel stops the comparisons under way at their next chunk.
class ReadBackPool
{
public:
    // One comparison, as CardReadBack makes it with the reader of the thread that runs it;
    // tests hand in their own to choose when each ends and how. Members of archives are
    // compared by reading their archive (startArchive()), never through it.
    using Comparison = std::function<Expected<bool>(
        CardReadBack &reader, const QString &cardFile, const QString &source, const QByteArray &bytes)>;
    static Comparison pastTheCache();

    // Up to `inFlight` files are read at once.
    explicit ReadBackPool(int inFlight = DefaultInFlight, Comparison compare = pastTheCache());
    // Stops the comparisons under way at their next chunk and waits for them.
    ~ReadBackPool();
    ReadBackPool(const ReadBackPool &) = delete;
    ReadBackPool &operator=(const ReadBackPool &) = delete;

    // Where the comparisons stand: how many ended, the bytes read from the card so far, the
    // card file of the lowest id still being read (empty when none is), and whether every
    // place is taken (the next start waits).
    struct Standing
    {
        qsizetype finished = 0;
        qint64 bytesRead = 0;
        QString reading;
        bool full = false;
    };
    // Asked on the caller's thread, about every ReportEveryMs while start() or finish()
    // waits; answering false cancels (cancel()).
    using Report = std::function<bool(const Standing &)>;
    void setReport(Report report) { m_report = std::move(report); }
    static constexpr int ReportEveryMs = 100;

    // Starts comparing the card's file with the source file, or, when `source` is empty,
    // with the bytes; `id` names the comparison in the results (0, 1, 2, ... in the order
    // the caller wants them reported). Waits first while `inFlight` are running. Returns
    // false, starting nothing, once a comparison has failed or the pool was cancelled.
    bool start(qsizetype id, const QString &cardFile, const QString &source, const QByteArray &bytes = {});

    // Starts comparing card files with members of one archive, which one thread reads once,
    // front to back, comparing each member as it passes (a member that several card files
    // must hold is read once for them all), whatever the order given: a member sought from
    // the archive's start again would make the time grow with the square of the members, and
    // a solid 7z cannot be read in another order. Waits and answers as start() does.
    struct MemberCheck
    {
        qsizetype id;
        QString cardFile;
        QString member; // the path inside the archive
    };
    bool startArchive(const QString &archive, QList<MemberCheck> checks);

    // Starts every comparison of the list in its order, the members of one archive together
    // (startArchive()) where the list meets the first of them; `before` is asked before each
    // start and answers false to start no more. False once nothing more starts: `before`,
    // a failure or a cancel stopped it.
    struct Check
    {
        qsizetype id;
        QString cardFile;
        QString source; // empty: the bytes
        QByteArray bytes;
    };
    bool startAll(const QList<Check> &checks, const std::function<bool(const Check &)> &before = {});

    // Starts nothing more, drops what waits to start, and stops the comparisons under way at
    // their next chunk; their failures are not reported.
    void cancel();

    // How many of the started comparisons have ended.
    qsizetype finishedCount() const;
    Standing standing() const;

    struct Results
    {
        // The failure of the lowest id that failed (naming the file and the reason), if any.
        Status failure;
        // By id: whether the card's file holds what it must.
        std::vector<bool> sameById;
        // cancel() was called (or a report answered false): what was not compared is unknown.
        bool cancelled = false;

        // False for an id that was never started, or failed.
        bool same(qsizetype id) const
        {
            return id >= 0 && size_t(id) < sameById.size() && sameById[size_t(id)];
        }
    };

    // Waits for every started comparison and returns what they found; the pool is then done.
    Results finish();

    static constexpr int DefaultInFlight = 8;

private:
    struct Job
    {
        qsizetype id;
        QString cardFile;
        QString source;
        QByteArray bytes;
        QString archive; // not empty: the members' comparisons, read from it
        QList<MemberCheck> members;

        qsizetype comparisons() const { return archive.isEmpty() ? 1 : members.size(); }
    };

    bool queue(Job job);
    void work();
    // Waits on m_jobDone until `ready`, reporting meanwhile; called with the lock held.
    void waitReporting(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready);
    void cancelLocked();
    Standing standingLocked() const;
    BytesMoved counter();
    // Runs the queue's first job; called with the lock held, which it lets go meanwhile.
    void runOne(CardReadBack &reader, std::unique_lock<std::mutex> &lock);
    // Reads the job's archive once and compares its members; called with the lock let go.
    void compareMembers(CardReadBack &reader, const Job &job);
    // From a thread of the pool, a comparison for another of its threads, once the queue has
    // room; No when no other thread can take it.
    enum class HandedOff { Yes, No, Cancelled };
    HandedOff handOff(Job job);
    // One comparison ended; called with the lock held.
    void noteEnded(qsizetype id, const Expected<bool> &same);
    void stop();

    const int m_inFlight;
    const Comparison m_compare;
    std::vector<std::thread> m_threads;
    CardReadBack m_ownReader; // for the caller's thread, when no thread could be started
    mutable std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<Job> m_queue;
    qsizetype m_started = 0; // comparisons
    qsizetype m_finished = 0;
    qsizetype m_jobsInFlight = 0; // started and not ended, a whole archive's members one job
    qsizetype m_archivesRunning = 0; // threads reading an archive
    bool m_stopping = false;
    std::vector<bool> m_same;
    std::map<qsizetype, QString> m_reading; // by id, the card files being read now
    std::atomic<qint64> m_bytesRead = 0;
    std::atomic<bool> m_cancelled = false;
    Report m_report;
    qsizetype m_failedId = -1;
    Status m_failure;
};

} // namespace vexmire
