// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmText.h"

#include "gui/common/MasterListSession.h"

#include "gui/common/ChildWindowSize.h"
#include "gui/common/Fonts.h"
#include "gui/common/Twips.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace vexmire::gui {

namespace {

// Shows the report text in a wrapped, scrolling box that fills a child window. A click on the
// hidden button reloads the box from the shared ReportText, so whoever stores a new report clicks
// it afterwards. Every resize fits the box to the outer window again, with these twips constants
// as minimum and margins.
constexpr int kMinimumWidthTwips = 4815;
constexpr int kMinimumHeightTwips = 3675;
constexpr int kMarginWidthTwips = 360;
constexpr int kMarginHeightTwips = 660;

} // namespace

frmText::frmText(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString());
    setFont(msSansSerifFont(8));

    txtField = new QPlainTextEdit(this);
    txtField->setObjectName(QStringLiteral("txtField"));
    // The box starts at 4815 - 360 = 4455 by 3675 - 660 = 3015 twips, by the same subtraction as
    // in the resize rule.
    txtField->setGeometry(twipsRect(
        120, 120, kMinimumWidthTwips - kMarginWidthTwips, kMinimumHeightTwips - kMarginHeightTwips, this));
    txtField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtField->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    cmdRefresh = new QPushButton(QStringLiteral("refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdRefresh->hide();
    connect(cmdRefresh, &QPushButton::clicked, this, &frmText::cmdRefresh_Click);
}

QSize frmText::minimumOuterSize(const QWidget *onScreen)
{
    return twipsSize(kMinimumWidthTwips, kMinimumHeightTwips, onScreen);
}

void frmText::cmdRefresh_Click()
{
    // The report's lines end with CR LF; the text box shows them as lines.
    QString text = ReportText();
    // Only this copy changes; ReportText keeps its CR LF. "a\r\nb\r\n" ends as "a\nb", without an
    // empty last line in the box.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    txtField->setPlainText(text);
}

void frmText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyResizeRule();
}

void frmText::applyResizeRule()
{
    // The margins come off the outer widget's size, not this one's. With no outer widget the box
    // keeps its geometry.
    QWidget *outer = keepMinimumOuterSize(this, kMinimumWidthTwips, kMinimumHeightTwips);
    if (!outer)
        return;
    txtField->setGeometry(twipsToPixelsX(120, this), twipsToPixelsY(120, this),
        outer->width() - twipsToPixelsX(kMarginWidthTwips, this),
        outer->height() - twipsToPixelsY(kMarginHeightTwips, this));
}

} // namespace vexmire::gui
