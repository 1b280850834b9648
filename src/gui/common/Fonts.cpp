// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

#include <QStringList>

namespace vexmire::gui {

namespace {

// Where the named fonts are missing, prefer the metric-compatible or closest free ones
// before whatever the style hint would pick (often a much wider font).
void registerStandIns()
{
    static const bool registered = [] {
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   QStringList() << QStringLiteral("Liberation Mono") << QStringLiteral("Cousine"));
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   QStringList() << QStringLiteral("Microsoft Sans Serif")
                                                 << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo")
                                                 << QStringLiteral("Arial"));
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

QFont courierNewFont(qreal pointSize)
{
    registerStandIns();
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

QFont msSansSerifFont(qreal pointSize)
{
    registerStandIns();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace vexmire::gui
