// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>

namespace vexmire {

// Lines of the program's own text files: a line ends at CR LF or at a lone CR; a lone LF
// stays in the text. A last line without a terminator counts; nothing after the last
// terminator does.
QStringList splitCrLines(const QString &text);

// The same lines as views into the text, which must outlive them.
QList<QStringView> splitCrLineViews(QStringView text);

// The same on any view of text (QLatin1StringView for bytes that need no decoding).
template<typename View>
QList<View> splitCrLineViewsOf(View text)
{
    QList<View> lines;
    const qsizetype size = text.size();
    qsizetype count = 1;
    for (qsizetype cr = text.indexOf(QChar(u'\r')); cr >= 0; cr = text.indexOf(QChar(u'\r'), cr + 1))
        ++count;
    lines.reserve(count);
    qsizetype start = 0;
    while (start < size) {
        const qsizetype cr = text.indexOf(QChar(u'\r'), start);
        if (cr < 0) {
            lines.append(text.sliced(start));
            break;
        }
        lines.append(text.sliced(start, cr - start));
        start = (cr + 1 < size && text[cr + 1] == QChar(u'\n')) ? cr + 2 : cr + 1;
    }
    return lines;
}

// The number a text begins with, read the way the definition's count line is read:
// blanks, tabs and line feeds are ignored wherever they stand, reading stops at the first
// character that cannot continue the number, and a text that does not begin with a number
// gives 0. Accepts a sign, a fraction, an exponent (E or D) and the &H / &O prefixes.
double leadingNumber(QStringView text);

} // namespace vexmire
