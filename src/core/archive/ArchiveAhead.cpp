// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/ArchiveAhead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace vexmire {

namespace {

// The bytes unpacked and not yet taken, at most (one member beyond them may wait to be
// handed over); and the largest member unpacked whole, ahead of its taking.
constexpr qint64 AheadAtMost = 8 << 20;
constexpr qint64 WholeAtMost = 1 << 20;

// What the unpacking hands to the taker, in the archive's order: a member, or a note of
// bytes passed over.
struct Handed
{
    qint64 passed = 0;
    QList<qsizetype> items; // empty for a note
    QString member;
    qint64 size = 0;
    QByteArray bytes;
    Status end;
    ArchiveMemberStream *rest = nullptr; // the unpacking waits while the taker reads the rest
};

struct Handover
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Handed> queue;
    qint64 queuedBytes = 0;
    bool stopped = false; // the taker wants no more
    bool restTaken = false;
    bool finished = false;
    Expected<bool> result = true;
};

// False once the taker stopped.
bool handOver(Handover &handover, Handed handed)
{
    std::unique_lock lock(handover.mutex);
    handover.changed.wait(lock, [&] {
        return handover.stopped || handover.queue.empty()
            || handover.queuedBytes + handed.bytes.size() <= AheadAtMost;
    });
    if (handover.stopped)
        return false;
    handover.queuedBytes += handed.bytes.size();
    const bool rest = handed.rest != nullptr;
    handover.queue.push_back(std::move(handed));
    handover.changed.notify_all();
    if (!rest)
        return true;
    handover.changed.wait(lock, [&] { return handover.stopped || handover.restTaken; });
    handover.restTaken = false;
    return !handover.stopped;
}

// Up to `size` + 1 bytes of the member: one more than it states shows that it holds more.
Status unpackWhole(ArchiveMemberStream &member, QByteArray &bytes)
{
    bytes.resize(qsizetype(member.size() + 1));
    qint64 got = 0;
    Status failed;
    while (got < bytes.size()) {
        const auto read = member.read(bytes.data() + got, bytes.size() - got);
        if (!read) {
            failed = read.status();
            break;
        }
        if (*read == 0)
            break;
        got += *read;
    }
    bytes.truncate(qsizetype(got));
    return failed;
}

void unpackAhead(Handover &handover, const QString &archive, const QStringList &members)
{
    const Expected<bool> read = readArchiveOnce(
        archive, members,
        [&](const QList<qsizetype> &items, ArchiveMemberStream &member) -> Expected<bool> {
            Handed handed;
            handed.items = items;
            handed.member = member.memberPath();
            handed.size = member.size();
            if (member.size() <= WholeAtMost) {
                handed.end = unpackWhole(member, handed.bytes);
                if (handed.end && handed.bytes.size() > member.size())
                    handed.rest = &member;
            } else {
                handed.rest = &member;
            }
            Status end = handed.end;
            if (!handOver(handover, std::move(handed)))
                return false;
            if (!end)
                return end;
            return true;
        },
        [&](qint64 bytes) {
            Handed note;
            note.passed = bytes;
            return handOver(handover, std::move(note));
        });
    const std::lock_guard lock(handover.mutex);
    handover.finished = true;
    handover.result = read;
    handover.changed.notify_all();
}

} // namespace

Expected<bool> readArchiveAhead(
    const QString &archive, const QStringList &members, const MemberTaker &take, const BytesMoved &passing)
{
    // One member has nothing to be unpacked while another is taken.
    if (std::all_of(members.cbegin(), members.cend(),
            [&](const QString &member) { return member == members.first(); }))
        return readArchiveOnce(archive, members, take, passing);
    Handover handover;
    std::thread unpacking;
    try {
        unpacking = std::thread([&] { unpackAhead(handover, archive, members); });
    } catch (const std::system_error &) {
        return readArchiveOnce(archive, members, take, passing);
    }
    const auto stop = [&](Expected<bool> verdict) {
        {
            const std::lock_guard lock(handover.mutex);
            handover.stopped = true;
        }
        handover.changed.notify_all();
        unpacking.join();
        return verdict;
    };
    for (;;) {
        std::unique_lock lock(handover.mutex);
        handover.changed.wait(lock, [&] { return !handover.queue.empty() || handover.finished; });
        if (handover.queue.empty()) {
            lock.unlock();
            unpacking.join();
            return handover.result;
        }
        Handed handed = std::move(handover.queue.front());
        handover.queue.pop_front();
        handover.queuedBytes -= handed.bytes.size();
        lock.unlock();
        handover.changed.notify_all();
        if (handed.items.isEmpty()) {
            if (passing && !passing(handed.passed))
                return stop(false);
            continue;
        }
        const auto member = ArchiveMemberStream::unpackedAhead(
            archive, handed.member, handed.size, std::move(handed.bytes), handed.end, handed.rest);
        const Expected<bool> went = take(handed.items, *member);
        if (handed.rest) {
            const std::lock_guard restLock(handover.mutex);
            handover.restTaken = true;
            handover.changed.notify_all();
        }
        if (!went || !*went)
            return stop(went);
    }
}

} // namespace vexmire
