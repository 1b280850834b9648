// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleLineBox.h"

#include <QLineEdit>

namespace vexmire::gui {

namespace {

// Turns line breaks that a user's edit brings into a line box into spaces, and puts the cursor
// back where it belongs.
QString lineBreaksAsSpaces(QStringView text)
{
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            joined += u' ';
            // CR LF counts as one break and gives one space.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            joined += c;
        }
    }
    return joined;
}

} // namespace

void keepOnOneLine(QLineEdit *box)
{
    // textEdited comes only from the user's own changes, never from setText.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        if (!text.contains(u'\r') && !text.contains(u'\n'))
            return;
        // Taken before setText() moves the cursor. In "a\r\nb" a cursor at 4 becomes 3, as the
        // pair shrinks to one space.
        const int cursor = int(lineBreaksAsSpaces(QStringView(text).first(box->cursorPosition())).size());
        box->setText(lineBreaksAsSpaces(text));
        box->setCursorPosition(cursor);
    });
}

} // namespace vexmire::gui
