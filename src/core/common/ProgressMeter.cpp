// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/common/ProgressMeter.h"

#include <cmath>

namespace vexmire {

namespace {

// Turns progress steps into display text, keeping between calls where the current phase began.
// lines() measures the rate from that starting point, not from the last call, and passes the
// remaining seconds to the function here. The meter reads no clock itself, so nowMs must come from
// the same steady clock on every call.
QString timeLeftText(double seconds)
{
    const qint64 whole = qint64(std::ceil(seconds));
    if (whole < 100)
        return QStringLiteral("about %1 s left").arg(whole);
    // Rounded to the nearest minute: 100 s gives 2, 150 s gives 3.
    const qint64 minutes = (whole + 30) / 60;
    if (minutes < 100)
        return QStringLiteral("about %1 min left").arg(minutes);
    return QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

} // namespace

QString ProgressMeter::bytesText(qint64 bytes)
{
    if (bytes < 1000)
        return QStringLiteral("%1 B").arg(bytes);
    static const char *const units[] = { "kB", "MB", "GB", "TB" };
    double value = double(bytes) / 1000;
    int unit = 0;
    // Rounded first, so that 999,999 bytes read "1.0 MB", not "1000.0 kB".
    while (unit < 3 && std::round(value * 10) >= 10000) {
        value /= 1000;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1StringView(units[unit]));
}

QStringList ProgressMeter::lines(const ProgressStep &step, qint64 nowMs)
{
    // A step is the one being worked on, counted from 1: `done` steps came before it.
    QStringList lines { step.total > 0
            ? QStringLiteral("%1 (%2 of %3)").arg(step.what).arg(qMin(step.done + 1, step.total)).arg(step.total)
            : step.what };
    if (step.bytesTotal <= 0)
        return lines;
    // The initial total of -1 makes the first counted step open a phase. Bytes falling back do so
    // too, even when the next phase has the same total.
    if (step.bytesTotal != m_phaseTotal || step.bytesDone < m_lastBytes || step.done < m_lastDone) {
        m_phaseTotal = step.bytesTotal;
        m_phaseStartBytes = step.bytesDone;
        m_phaseStartMs = nowMs;
    }
    m_lastBytes = step.bytesDone;
    m_lastDone = step.done;
    QString bytes = QStringLiteral("%1 of %2").arg(bytesText(step.bytesDone), bytesText(step.bytesTotal));
    const qint64 ms = nowMs - m_phaseStartMs;
    const qint64 moved = step.bytesDone - m_phaseStartBytes;
    // Requiring moved bytes also keeps the rate above zero for the division. With 40 MB moved in
    // 4000 ms and 160 MB left, this gives 10 MB/s and 16 s.
    if (ms >= RateAfterMs && moved > 0) {
        const double perSecond = double(moved) * 1000 / double(ms);
        const qint64 left = qMax<qint64>(step.bytesTotal - step.bytesDone, 0);
        bytes += QStringLiteral(", %1/s, %2")
                     .arg(bytesText(qint64(perSecond)), timeLeftText(double(left) / perSecond));
    }
    lines.append(bytes);
    return lines;
}

} // namespace vexmire
