// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongCommand.h"

#include "DialogSeam.h"
#include "ProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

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
    if (!m_dialog && elapsed < ShowProgressAfterMs)
        return true;
    if (!m_dialog && (!DialogSeam::isScripted() || DialogSeam::progressDialogsShown())) {
        m_dialog = std::make_unique<ProgressDialog>(m_parent, m_title);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
    }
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
