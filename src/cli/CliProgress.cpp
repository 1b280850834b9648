// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliProgress.h"

#include <atomic>

#include <sys/ioctl.h>
#include <unistd.h>

namespace vexmire::cli {

namespace {

// Draws a one-line progress display on standard error and turns SIGINT and SIGTERM into a
// cancellation. The signal handler only sets a flag; the running operation calls the callback, and
// report() answers false once the flag is set. The flag and the handlers belong to the whole
// process, so two objects alive at once would share them.
constexpr qint64 DrawEveryMs = 100;

std::atomic<bool> g_interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void noteInterrupt(int)
{
    g_interrupted = true;
}

void writeAll(const QByteArray &bytes)
{
    // write() may take only part of the bytes, so the loop goes on from what was sent.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a terminal that takes no more loses only the progress line
        sent += n;
    }
}

int terminalColumns()
{
    struct winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

CliProgress::CliProgress()
    : m_terminal(::isatty(STDERR_FILENO) == 1)
{
    m_clock.start();
    // Reset before the handlers are installed; the other way round, a signal arriving in between
    // would be forgotten.
    g_interrupted = false;
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // Once: the second signal finds the default and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, &m_oldInterrupt);
    ::sigaction(SIGTERM, &action, &m_oldTerminate);
}

CliProgress::~CliProgress()
{
    clear();
    ::sigaction(SIGINT, &m_oldInterrupt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerminate, nullptr);
}

bool CliProgress::interrupted()
{
    return g_interrupted;
}

ProgressCallback CliProgress::callback()
{
    // The callback holds this, so it must not be called after the object is gone.
    return [this](const ProgressStep &step) { return report(step); };
}

bool CliProgress::report(const ProgressStep &step)
{
    // Tested ahead of the terminal, so that cancelling also works when nothing is drawn.
    if (g_interrupted)
        return false;
    if (!m_terminal)
        return true;
    const qint64 now = m_clock.elapsed();
    // The start value -1 lets the first step be drawn at once. After a draw at 250 ms, steps up to
    // 349 ms are skipped and one at 350 ms is drawn.
    if (m_lastDrawnMs >= 0 && now - m_lastDrawnMs < DrawEveryMs)
        return true;
    m_lastDrawnMs = now;
    draw(m_meter.lines(step, now).join(QStringLiteral(": ")));
    return true;
}

void CliProgress::draw(const QString &line)
{
    // Never wider than the terminal: a wrapped line could not be rewritten in place.
    const QString shown = line.left(qMax(terminalColumns() - 1, 1));
    writeAll("\r" + shown.toUtf8() + "\x1b[K");
    m_drawn = true;
}

void CliProgress::clear()
{
    if (!m_drawn)
        return;
    writeAll("\r\x1b[K");
    m_drawn = false;
}

} // namespace vexmire::cli
