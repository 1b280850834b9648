// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"

#include <QString>
#include <QStringList>

namespace vexmire {

// The words a progress dialog or a terminal line shows for a step, the same in both: what
// is being done with n of total, counted from 1 (`Copying "BIG.BIN" (3 of 9)` after 2 steps
// done; the last step's number once all are done), and for a step that moves
// bytes the bytes ("45.2 MB of 300.0 MB") and, once its phase has run for RateAfterMs, the
// rate and the time left ("20.1 MB/s, about 13 s left"). A phase is the run of steps with
// one byte total whose bytes and steps never go back (the copies, then the read-back); the
// meter need not see every step, only one every so often.
class ProgressMeter
{
public:
    // The lines for the step at `nowMs` (any steady clock in milliseconds): one, or two when
    // it counts bytes.
    QStringList lines(const ProgressStep &step, qint64 nowMs);

    // "512 B", "12.3 kB", "45.2 MB", "2.1 GB": powers of 1000, as card makers count.
    static QString bytesText(qint64 bytes);

    static constexpr qint64 RateAfterMs = 2000;

private:
    qint64 m_phaseTotal = -1;
    qint64 m_phaseStartBytes = 0;
    qint64 m_lastBytes = 0;
    qsizetype m_lastDone = 0;
    qint64 m_phaseStartMs = 0;
};

} // namespace vexmire
