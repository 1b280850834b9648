// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace vexmire {

// A fixed-width text field. Widths count characters (Unicode code points), not bytes
// and not UTF-16 units, so a field never ends in half a character; the widest is 255.
// A field that was never stored holds NUL characters.
//
// A full definition holds 30,000 fields, most of them padding: a field keeps only its text
// up to the padding, one byte a unit where every unit is Latin-1 (paths nearly always are),
// in place when it is short. raw() pads it again.
class FixedField
{
public:
    explicit FixedField(int width);
    // A field with the text stored into it.
    FixedField(int width, QStringView text);
    FixedField(const FixedField &other);
    FixedField(FixedField &&other) noexcept;
    FixedField &operator=(const FixedField &other);
    FixedField &operator=(FixedField &&other) noexcept;
    ~FixedField();

    int width() const { return m_width; }

    // Cuts the text to the width or pads it on the right with spaces.
    void store(QStringView text);
    void store(QLatin1StringView text);

    // All characters of the field, padding included.
    QString raw() const;

    // The field as read for use: TrimField of raw().
    QString trimmed() const;
    // Whether trimmed() is empty, without building it.
    bool isBlank() const;

    friend bool operator==(const FixedField &a, const FixedField &b);

private:
    // What is kept: the stored text without its padding. `Wide` keeps UTF-16 units, else each
    // unit is one Latin-1 byte.
    enum Flag : quint8 { Stored = 1, Wide = 2, OnHeap = 4 };
    // Room for the 8-character fields in place; longer texts keep a pointer there instead.
    static constexpr int InPlaceBytes = 8;

    char *heap() const;
    void setHeap(char *heap);
    const char *bytes() const { return (m_flags & OnHeap) ? heap() : m_bytes; }
    QString kept() const;
    void keep(QStringView text);
    // Room for `size` bytes of text kept as `wide` says.
    char *makeRoom(qsizetype size, bool wide);
    void release();
    void copyFrom(const FixedField &other);

    char m_bytes[InPlaceBytes] = {};
    quint16 m_size = 0; // bytes kept
    quint8 m_width;
    quint8 m_flags = 0;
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
