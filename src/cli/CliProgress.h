// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/ProgressMeter.h"

#include <QElapsedTimer>
#include <QString>

#include <csignal>

namespace vexmire::cli {

// The progress of a long card command (burn, update, check). When standard error is a
// terminal, the words of the GUI's progress dialog (ProgressMeter) on one line, rewritten in
// place and cleared at the end; nothing when it is not, so that scripts and logs stay clean.
// While it lives, SIGINT and SIGTERM cancel the command as Cancel does (the callback answers
// false); a second one ends the process at once, as if nothing listened.
class CliProgress
{
public:
    CliProgress();
    // Clears the line and gives the signals back to their defaults.
    ~CliProgress();
    CliProgress(const CliProgress &) = delete;
    CliProgress &operator=(const CliProgress &) = delete;

    ProgressCallback callback();
    // Clears the line, so that a message may follow.
    void clear();

    static bool interrupted();

private:
    bool report(const ProgressStep &step);
    void draw(const QString &line);

    bool m_terminal = false;
    bool m_drawn = false;
    qint64 m_lastDrawnMs = -1;
    QElapsedTimer m_clock;
    ProgressMeter m_meter;
    struct sigaction m_oldInterrupt = {};
    struct sigaction m_oldTerminate = {};
};

} // namespace vexmire::cli
