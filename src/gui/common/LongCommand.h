// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/ProgressMeter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace vexmire::gui {

class ProgressDialog;

// Keeps the wait cursor for as long as it lives, and shows a modal progress dialog
// ("what is being done, n of total", and for work that moves bytes the bytes, the rate and
// the time left: ProgressMeter) once the command has run for about half a second, so that
// the program never looks hung: a child of `parent`, the window the command works for,
// titled `title` (ProgressDialog). Its bar counts bytes where the step counts them, else
// steps. The callback answers false once the user has pressed Cancel.
class LongCommand
{
public:
    // The milliseconds since the command started. The default reads a monotonic clock; a
    // test hands one that it moves by hand, so that no test waits for the delay.
    using Elapsed = std::function<qint64()>;

    // How long a command runs before its progress dialog shows.
    static constexpr qint64 ShowProgressAfterMs = 500;

    LongCommand(QWidget *parent, QString title, Elapsed elapsed = {});
    ~LongCommand();
    LongCommand(const LongCommand &) = delete;
    LongCommand &operator=(const LongCommand &) = delete;

    // For work done on this thread between the window's events.
    ProgressCallback callback();

    // Runs `work(callback)` on a thread of its own and returns what it returns, once it has
    // returned: a file system that stalls (a slow card, a volume that does not answer) then
    // stalls the work, never the window. Meanwhile this thread shows the progress the work
    // reports and takes the Cancel, which the work's callback answers from then on.
    template <typename Work> auto run(Work work) -> decltype(work(ProgressCallback()))
    {
        std::optional<decltype(work(ProgressCallback()))> result;
        runBeside([&](const ProgressCallback &progress) { result.emplace(work(progress)); });
        return std::move(*result);
    }

    // Shows the dialog now, whatever the time, with `firstLine` until the work says more:
    // for work on a card, whose first look may already wait on it.
    void showNow(const QString &firstLine);

    bool wasCancelled() const { return m_cancelled; }

private:
    bool report(const ProgressStep &step);
    void runBeside(const std::function<void(const ProgressCallback &)> &work);
    void createDialog();

    QPointer<QWidget> m_parent;
    QString m_title;
    QElapsedTimer m_clock;
    Elapsed m_elapsed;
    qint64 m_lastEvents = 0;
    std::unique_ptr<ProgressDialog> m_dialog;
    ProgressMeter m_meter;
    bool m_cancelled = false;
    bool m_showNow = false;
};

} // namespace vexmire::gui
