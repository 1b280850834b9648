// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongCommand.h"

#include "DialogSeam.h"
#include "ProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vexmire::gui {

namespace {
constexpr qint64 kEventsEveryMs = 30;
constexpr int BarSteps = 10000;
} // namespace

LongCommand::LongCommand(QWidget *parent, QString title, Elapsed elapsed)
    : m_parent(parent)
    , m_title(std::move(title))
    , m_elapsed(std::move(elapsed))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DialogSeam::noteLongCommand(parent, m_title);
    m_clock.start();
    if (!m_elapsed)
        m_elapsed = [this] { return m_clock.elapsed(); };
}

LongCommand::~LongCommand()
{
    m_dialog.reset();
    QApplication::restoreOverrideCursor();
}

void LongCommand::createDialog()
{
    if (m_dialog || (DialogSeam::isScripted() && !DialogSeam::progressDialogsShown()))
        return;
    m_dialog = std::make_unique<ProgressDialog>(m_parent, m_title);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
}

void LongCommand::showNow(const QString &firstLine)
{
    m_showNow = true;
    createDialog();
    if (!m_dialog)
        return;
    m_dialog->setLabelText(firstLine);
    m_dialog->setMaximum(0); // busy until the work counts something
    m_dialog->show();
    QApplication::processEvents();
}

void LongCommand::runBeside(const std::function<void(const ProgressCallback &)> &work)
{
    // What the work and this thread share: the step last reported, and whether to go on.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<ProgressStep> step;
        bool ended = false;
        std::atomic<bool> cancelled = false;
    } shared;
    const ProgressCallback relay = [&shared](const ProgressStep &step) {
        {
            const std::lock_guard lock(shared.mutex);
            shared.step = step;
        }
        shared.changed.notify_one();
        return !shared.cancelled;
    };
    auto body = [&] {
        work(relay);
        {
            const std::lock_guard lock(shared.mutex);
            shared.ended = true;
        }
        shared.changed.notify_one();
    };
    // Cancelled by a test before it starts: the work stops at its first report.
    if (DialogSeam::longCommandsCancelled())
        m_cancelled = shared.cancelled = true;
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (const std::system_error &) {
        work(callback()); // no thread to be had: the work runs here, between events
        return;
    }
    std::optional<ProgressStep> last;
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, std::chrono::milliseconds(kEventsEveryMs), [&] { return shared.ended; });
            if (shared.ended)
                break;
            if (shared.step)
                last = std::exchange(shared.step, std::nullopt);
        }
        // Asked again with the last step when nothing new came, so that Cancel and the
        // window's painting are taken while the work waits on the card.
        if (last && !report(*last))
            shared.cancelled = true;
        if (!m_dialog || !m_dialog->isVisible())
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        else if (!last)
            QApplication::processEvents();
        if (m_dialog && m_dialog->wasCanceled())
            m_cancelled = shared.cancelled = true;
    }
    worker.join();
}

ProgressCallback LongCommand::callback()
{
    return [this](const ProgressStep &step) { return report(step); };
}

bool LongCommand::report(const ProgressStep &step)
{
    if (DialogSeam::longCommandsCancelled())
        m_cancelled = true;
    if (m_cancelled)
        return false;

    const qint64 elapsed = m_elapsed();
    if (!m_dialog && !m_showNow && elapsed < ShowProgressAfterMs)
        return true;
    createDialog();
    // Events only while the modal dialog is up: before that, input must not reach the other
    // windows. The dialog is updated at most every few frames, as a modal QProgressDialog
    // processes events on every value it is given.
    if (m_dialog && (m_lastEvents == 0 || elapsed - m_lastEvents >= kEventsEveryMs)) {
        m_lastEvents = std::max<qint64>(elapsed, 1);
        m_dialog->setLabelText(m_meter.lines(step, elapsed).join(u'\n'));
        if (step.bytesTotal > 0) {
            // In steps of 1/BarSteps: a bar is a few hundred pixels, an int too short for bytes.
            m_dialog->setMaximum(BarSteps);
            m_dialog->setValue(int(std::min(step.bytesDone, step.bytesTotal) * BarSteps / step.bytesTotal));
        } else {
            const qsizetype maximum = std::max<qsizetype>(step.total, 1);
            m_dialog->setMaximum(int(std::min<qsizetype>(maximum, std::numeric_limits<int>::max())));
            m_dialog->setValue(int(std::min(step.done, maximum)));
        }
        // Shown once it holds its first text, which sets its width.
        if (!m_dialog->isVisible())
            m_dialog->show();
        QApplication::processEvents();
    }
    if (m_dialog && m_dialog->wasCanceled())
        m_cancelled = true;
    return !m_cancelled;
}

} // namespace vexmire::gui
