// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vexmire {

// Calls work(i) for every i in [0, count), split into contiguous parts run on up to
// `threads` threads at once (the calling thread takes one part); returns once all are
// done. For independent looks at thousands of files, each a system call that waits on
// the file system: several in flight at once end sooner. Runs everything on the calling
// thread when the count is small or no thread can be started.
template <typename Work> void inParallel(qsizetype count, int threads, const Work &work)
{
    constexpr qsizetype LeastPerThread = 256;
    const qsizetype parts = std::clamp<qsizetype>(count / LeastPerThread, 1, qMax(threads, 1));
    auto runPart = [&](qsizetype part) {
        const qsizetype begin = count * part / parts;
        const qsizetype end = count * (part + 1) / parts;
        for (qsizetype i = begin; i < end; ++i)
            work(i);
    };
    std::vector<std::thread> running;
    qsizetype part = 1;
    try {
        for (; part < parts; ++part)
            running.emplace_back(runPart, part);
    } catch (const std::system_error &) {
        // The parts that found no thread run here.
    }
    for (qsizetype rest = part; rest < parts; ++rest)
        runPart(rest);
    runPart(0);
    for (std::thread &thread : running)
        thread.join();
}

} // namespace vexmire
