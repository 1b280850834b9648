// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace vexmire {

// Where a long command stands: what it is doing, and n of total steps.
struct ProgressStep
{
    QString what;
    qsizetype done = 0;
    qsizetype total = 0;
};

// Called between the steps of a long command; returns false to cancel it.
using ProgressCallback = std::function<bool(const ProgressStep &)>;

inline bool goOn(const ProgressCallback &progress, const ProgressStep &step)
{
    return !progress || progress(step);
}

} // namespace vexmire
