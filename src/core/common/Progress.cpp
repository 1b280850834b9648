// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/common/Progress.h"

namespace vexmire {

// Each report stores its figures in m_step before the callback is considered, so one that is not
// yet due still shows up in the next that is.
ProgressPace::ProgressPace(const ProgressCallback &progress, qsizetype total, qint64 bytesTotal)
    : m_progress(progress)
{
    m_step.total = total;
    m_step.bytesTotal = bytesTotal;
}

bool ProgressPace::ask()
{
    if (m_cancelled)
        return false;
    m_sinceAsked.start();
    m_cancelled = !goOn(m_progress, m_step);
    return !m_cancelled;
}

bool ProgressPace::askWhenDue()
{
    if (m_cancelled)
        return false;
    // The timer is invalid until the first ask(), so the first report is due at once.
    return m_sinceAsked.isValid() && m_sinceAsked.elapsed() < IntervalMs ? true : ask();
}

bool ProgressPace::step(const QString &what, qsizetype done)
{
    m_step.what = what;
    m_step.done = done;
    return ask();
}

bool ProgressPace::moved(qint64 bytes)
{
    m_step.bytesDone += bytes;
    return askWhenDue();
}

bool ProgressPace::at(const QString &what, qsizetype done, qint64 bytesDone, bool now)
{
    m_step.what = what;
    m_step.done = done;
    m_step.bytesDone = bytesDone;
    return now ? ask() : askWhenDue();
}

BytesMoved ProgressPace::hook()
{
    if (!m_progress)
        return {};
    // The hook captures this, so the pace must stay alive and in place while a loop holds it.
    return [this](qint64 bytes) { return moved(bytes); };
}

} // namespace vexmire
