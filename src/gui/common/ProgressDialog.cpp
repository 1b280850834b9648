// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressDialog.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace vexmire::gui {

namespace {

// A label that never cuts its text: a line too long for its width shows elided in the
// middle. Its preferred width is its longest line's until fixWidth(), then stays.
class ElidingLabel : public QLabel
{
public:
    explicit ElidingLabel(QWidget *parent)
        : QLabel(parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    QString shownText() const
    {
        QStringList lines = text().split(u'\n');
        for (QString &line : lines)
            line = fontMetrics().elidedText(line, Qt::ElideMiddle, contentsRect().width());
        return lines.join(u'\n');
    }
    void fixWidth(int width)
    {
        m_fixedWidth = width;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        const QStringList lines = text().split(u'\n');
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        const int height = fontMetrics().lineSpacing() * int(lines.size());
        return QSize(m_fixedWidth > 0 ? m_fixedWidth : widest, height);
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), int(alignment()), shownText());
    }

private:
    int m_fixedWidth = 0;
};

constexpr int kLeastWidth = 360;

} // namespace

ProgressDialog::ProgressDialog(QWidget *over, const QString &title)
    // A title bar, whatever the platform's default for a dialog of a child window.
    : QProgressDialog(
        over, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(title);
    auto *label = new ElidingLabel(this);
    m_label = label;
    setLabel(label);
    setWindowModality(Qt::ApplicationModal);
}

QString ProgressDialog::shownLabelText() const
{
    return static_cast<const ElidingLabel *>(m_label)->shownText();
}

void ProgressDialog::showEvent(QShowEvent *event)
{
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        fitAndCentre();
    }
    QProgressDialog::showEvent(event);
}

void ProgressDialog::fitAndCentre()
{
    const QScreen *onScreen = parentWidget() ? parentWidget()->screen() : screen();
    const QRect available = onScreen ? onScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The label's width plus the dialog's margins, as the dialog lays them out; a pixel or two
    // more, so that rounding never elides a text that fits.
    auto *label = static_cast<ElidingLabel *>(m_label);
    const int margins = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this)
        + style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this) + 2;
    const int widest = available.width() * 3 / 4;
    const int width
        = std::clamp(label->sizeHint().width() + margins, kLeastWidth, std::max(kLeastWidth, widest));
    label->fixWidth(width - margins);
    resize(width, sizeHint().height());

    QRect over = available;
    if (QWidget *window = parentWidget())
        over = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // The frame the platform draws around it counts, as move() places the frame.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame), over);
    // Wholly on the screen, even for a window that is partly off it.
    placed.moveLeft(std::clamp(
        placed.left(), available.left(), std::max(available.left(), available.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(
        placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height())));
    move(placed.topLeft());
}

} // namespace vexmire::gui
