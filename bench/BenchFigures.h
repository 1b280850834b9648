// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rounds of one measurement and how they compare with the system tools' rounds.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace vexmire::bench {

// The milliseconds of each round.
struct Figures
{
    std::vector<double> ms;

    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double fastest() const { return *std::min_element(ms.begin(), ms.end()); }
    double slowest() const { return *std::max_element(ms.begin(), ms.end()); }
};

// Runs one round of `work` and adds its time to `figures`; whether the work was done.
inline bool timed(Figures &figures, const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    const bool done = work();
    figures.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    return done;
}

inline void ratio(const char *what, const Figures &ours, const Figures &theirs, double goal)
{
    std::printf("  %s: %.2f of medians, %.2f of the fastest (goal: at most %.2f)\n", what,
        ours.median() / theirs.median(), ours.fastest() / theirs.fastest(), goal);
}

} // namespace vexmire::bench
