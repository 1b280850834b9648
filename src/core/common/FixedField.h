// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace vexmire {

// A fixed-width text field. Widths count characters (Unicode code points), not bytes
// and not UTF-16 units, so a field never ends in half a character.
// A field that was never stored holds NUL characters.
class FixedField
{
public:
    explicit FixedField(int width);
    // A field with the text stored into it.
    FixedField(int width, QStringView text);

    int width() const { return m_width; }

    // Cuts the text to the width or pads it on the right with spaces.
    void store(QStringView text);

    // All characters of the field, padding included.
    const QString &raw() const { return m_text; }

    // The field as read for use: TrimField of raw().
    QString trimmed() const;

    friend bool operator==(const FixedField &, const FixedField &) = default;

private:
    int m_width;
    QString m_text;
};

// The PascalCase names keep the names the rest of the system knows them by.

// Removes leading and trailing spaces (spaces only; TAB and CR stay); a result that
// begins with NUL is the empty string.
QString TrimField(const QString &text);
// The same rule on a view, for readers that would otherwise copy every field.
QStringView trimmedFieldView(QStringView text);

// The text cut to width characters, or padded on the right with spaces up to it.
QString FitWidth(QStringView text, int width);

// Number of characters (code points) of a text.
qsizetype characterCount(const QString &text);

// Whether a text holds CR or LF, which the line-oriented files cannot carry.
bool holdsLineBreak(const QString &text);

} // namespace vexmire
