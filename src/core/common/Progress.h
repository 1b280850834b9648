// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace vexmire {

// Where a long command stands: what it is doing, n of total steps, and for work that moves
// bytes (copying, reading back) the bytes of the current phase moved so far and in all.
struct ProgressStep
{
    QString what;
    qsizetype done = 0;
    qsizetype total = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0; // 0: this step moves no bytes that are counted
};

// Called between the steps of a long command, and while bytes move; returns false to
// cancel it.
using ProgressCallback = std::function<bool(const ProgressStep &)>;

inline bool goOn(const ProgressCallback &progress, const ProgressStep &step)
{
    return !progress || progress(step);
}

// Told by a loop that moves bytes, after each chunk, how many it moved; answers false to
// stop the loop there. Empty: nobody asks, and the loop may move everything at once.
using BytesMoved = std::function<bool(qint64 bytes)>;

// Keeps a long command's progress at a steady pace while bytes move: every new step is
// reported at once, and the bytes in between at most every IntervalMs, so that a loop may
// tell it about every chunk of a few hundred kilobytes at no cost. Once the callback has
// answered false, every later call answers false without asking again.
class ProgressPace
{
public:
    ProgressPace(const ProgressCallback &progress, qsizetype total, qint64 bytesTotal);

    // A new step: reported now.
    bool step(const QString &what, qsizetype done);
    // Bytes of the current step moved: reported when due.
    bool moved(qint64 bytes);
    // Where work that others do stands (the read-backs of other threads): reported when due,
    // or now.
    bool at(const QString &what, qsizetype done, qint64 bytesDone, bool now = false);
    // moved() as a hook for a copy loop; empty when there is no callback to pace.
    BytesMoved hook();

    bool cancelled() const { return m_cancelled; }
    const QString &what() const { return m_step.what; }

    static constexpr qint64 IntervalMs = 100;

private:
    bool ask();
    bool askWhenDue();

    const ProgressCallback m_progress; // a copy: a pace may outlive the caller's temporary
    ProgressStep m_step;
    QElapsedTimer m_sinceAsked;
    bool m_cancelled = false;
};

} // namespace vexmire
