// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixedField.h"

#include "CodePoints.h"
#include "WordScan.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexmire {

namespace {

// Index just past the first `count` code points, or text.size() if it has fewer; also how
// many code points that prefix holds.
qsizetype indexAfterCharacters(QStringView text, qsizetype count, qsizetype *seen)
{
    // Without surrogates every UTF-16 unit is one code point, so index and character count are the
    // same number and no walk is needed.
    if (!holdsSurrogate(text)) {
        *seen = std::min(count, text.size());
        return *seen;
    }
    qsizetype index = 0;
    qsizetype characters = 0;
    const qsizetype size = text.size();
    // Index moves by units, characters by code points: a letter, a surrogate pair and a letter
    // with count 2 give index 3 and 2 characters.
    for (; characters < count && index < size; ++characters)
        index = nextCharacter(text, index);
    *seen = characters;
    return index;
}

} // namespace

// The width is clamped to what quint8 can hold: 300 becomes 255 and -1 becomes 0.
FixedField::FixedField(int width)
    : m_width(quint8(std::clamp(width, 0, 255)))
{ }

// Delegates first because store() cuts to m_width, which must be set by then.
FixedField::FixedField(int width, QStringView text)
    : FixedField(width)
{
    store(text);
}

FixedField::FixedField(const FixedField &other)
    : m_width(other.m_width)
{
    copyFrom(other);
}

FixedField::FixedField(FixedField &&other) noexcept
    : m_width(other.m_width)
{
    // The eight bytes are either the text or the heap pointer; copying them blindly moves both
    // cases.
    std::memcpy(m_bytes, other.m_bytes, InPlaceBytes);
    m_flags = other.m_flags;
    m_size = other.m_size;
    // Ownership has passed on: with OnHeap still set, both destructors would delete the same
    // array. A moved-from field that had been stored reads as all spaces.
    other.m_flags &= quint8(~OnHeap);
    other.m_size = 0;
}

FixedField &FixedField::operator=(const FixedField &other)
{
    // Assigning a field to itself would free the very bytes copyFrom() is about to read.
    if (this != &other) {
        release();
        m_width = other.m_width;
        copyFrom(other);
    }
    return *this;
}

FixedField &FixedField::operator=(FixedField &&other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(m_bytes, other.m_bytes, InPlaceBytes);
        m_flags = other.m_flags;
        m_size = other.m_size;
        m_width = other.m_width;
        other.m_flags &= quint8(~OnHeap);
        other.m_size = 0;
    }
    return *this;
}

// Eight bytes, a quint16 and two quint8 make 12. A real pointer member would raise the alignment
// and the size on 64-bit systems, hence the memcpy in heap() and setHeap().
static_assert(sizeof(FixedField) == 12, "a full definition holds 30,000 fields");

char *FixedField::heap() const
{
    char *heap = nullptr;
    std::memcpy(&heap, m_bytes, sizeof heap);
    return heap;
}

void FixedField::setHeap(char *heap)
{
    std::memcpy(m_bytes, &heap, sizeof heap);
}

FixedField::~FixedField()
{
    release();
}

// Clears OnHeap so that a second call deletes nothing. m_size keeps its old value, so the caller
// must set it or be done with the field.
void FixedField::release()
{
    if (m_flags & OnHeap)
        delete[] heap();
    m_flags &= quint8(~OnHeap);
}

void FixedField::copyFrom(const FixedField &other)
{
    char *out = makeRoom(other.m_size, (other.m_flags & Wide) != 0);
    if (other.m_size > 0)
        std::memcpy(out, other.bytes(), other.m_size);
    // makeRoom() has marked the field Stored; taking the other's flags lets a copy of a never
    // stored field stay never stored. OnHeap must remain this field's own.
    m_flags = quint8((m_flags & OnHeap) | (other.m_flags & ~OnHeap));
}

char *FixedField::makeRoom(qsizetype size, bool wide)
{
    // Allocated first, so that a failing allocation leaves the field as it was.
    char *heap = size > InPlaceBytes ? new char[std::size_t(size)] : nullptr;
    // The old text is gone from here on, so what the caller copies in must not lie in this field's
    // own buffer.
    release();
    m_flags = quint8(Stored | (wide ? Wide : 0));
    // Fits easily: 255 characters of two units each, at two bytes a unit, are 1020 bytes.
    m_size = quint16(size);
    if (!heap)
        return m_bytes;
    setHeap(heap);
    m_flags |= OnHeap;
    return heap;
}

void FixedField::keep(QStringView text)
{
    // One unit above 0xFF makes the whole text wide. Eight Latin-1 characters fit in place, but
    // only four wide units do.
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    const qsizetype size = wide ? text.size() * 2 : text.size();
    char *out = makeRoom(size, wide);
    if (wide) {
        std::memcpy(out, text.utf16(), std::size_t(size));
        return;
    }
    // Every unit is at most 0xFF here, so the cast loses nothing and fromLatin1() in kept()
    // restores it.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(text[i].unicode());
}

QString FixedField::kept() const
{
    // m_size counts bytes, two to a unit. The in-place buffer can be read as QChar because it is
    // the first member and m_size aligns the object to two.
    if (m_flags & Wide)
        return QString(reinterpret_cast<const QChar *>(bytes()), m_size / 2);
    return QString::fromLatin1(bytes(), m_size);
}

void FixedField::store(QStringView text)
{
    qsizetype have = 0;
    // Cut before the padding is dropped: "AB  C" at width 4 becomes "AB  ", then "AB". The other
    // way round trailing spaces would be kept, and operator== could find equal fields different.
    QStringView cut = text.left(indexAfterCharacters(text, m_width, &have));
    // The padding is what raw() puts back; spaces the text ends in are the same padding.
    while (!cut.isEmpty() && cut.back() == u' ')
        cut.chop(1);
    keep(cut);
}

void FixedField::store(QLatin1StringView text)
{
    // A Latin-1 byte is one character, so the width cuts directly, without looking for surrogates.
    QLatin1StringView cut = text.left(m_width);
    while (!cut.isEmpty() && cut.back() == QLatin1Char(' '))
        cut.chop(1);
    // Also called for an empty text: it marks the field Stored, so that raw() gives spaces instead
    // of NULs.
    char *out = makeRoom(cut.size(), false);
    if (!cut.isEmpty())
        std::memcpy(out, cut.data(), std::size_t(cut.size()));
}

QString FixedField::raw() const
{
    if (!(m_flags & Stored))
        return QString(m_width, QChar(u'\0'));
    QString text = kept();
    // Only wide text can hold surrogate pairs. One pair in a field of width 4 is 1 character in 2
    // units, so 3 spaces are added and the result has 5 units.
    const qsizetype characters = (m_flags & Wide) ? characterCount(text) : text.size();
    if (characters < m_width)
        text.resize(text.size() + (m_width - characters), u' ');
    return text;
}

QString FixedField::trimmed() const
{
    // raw() would be all NULs here, which the trimming rule turns into the empty string.
    if (!(m_flags & Stored))
        return QString();
    // The padding need not be put back, since trimming would only remove it again.
    const QString text = kept();
    const QStringView trimmed = trimmedFieldView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

bool FixedField::isBlank() const
{
    if (!(m_flags & Stored) || m_size == 0)
        return true;
    // The temporary string lives until the end of the statement, long enough for the view into it.
    if (m_flags & Wide)
        return trimmedFieldView(kept()).isEmpty();
    const char *text = bytes();
    qsizetype begin = 0;
    while (begin < m_size && text[begin] == ' ')
        ++begin;
    // A NUL after the leading spaces makes the field blank whatever follows, as in
    // trimmedFieldView().
    return begin == m_size || text[begin] == '\0';
}

bool operator==(const FixedField &a, const FixedField &b)
{
    if (a.m_width != b.m_width)
        return false;
    // A text is kept one way only, so equal fields keep equal bytes; only a stored text of
    // NULs can equal a field never stored.
    if ((a.m_flags & ~FixedField::OnHeap) == (b.m_flags & ~FixedField::OnHeap))
        return a.m_size == b.m_size && std::memcmp(a.bytes(), b.bytes(), a.m_size) == 0;
    // Reached when the flags differ: three stored NULs at width 3 equal a never stored field of
    // that width.
    return a.raw() == b.raw();
}

QString TrimField(const QString &text)
{
    const QStringView trimmed = trimmedFieldView(text);
    // The text itself when nothing goes, so that it is shared rather than copied.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

QStringView trimmedFieldView(QStringView text)
{
    // Fields are padded to their widths (a path field to 255): the padding is passed over a
    // block at a time, as thousands of entries are trimmed for each burn.
    static constexpr qsizetype Block = 32;
    static const std::array<char16_t, Block> spaces = [] {
        std::array<char16_t, Block> block {};
        block.fill(u' ');
        return block;
    }();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    // The length test keeps a block from reaching back past begin. "A" and 70 spaces go from 71 to
    // 39 to 7 units; the loop below takes the last six.
    while (end - begin >= Block && std::memcmp(text.data() + end - Block, spaces.data(), sizeof(spaces)) == 0)
        end -= Block;
    while (end > begin && text[end - 1] == u' ')
        --end;
    if (begin == end || text[begin] == u'\0')
        return {};
    return text.sliced(begin, end - begin);
}

QString FitWidth(QStringView text, int width)
{
    if (width <= 0)
        return QString();
    qsizetype have = 0;
    const qsizetype cut = indexAfterCharacters(text, width, &have);
    QString result = text.left(cut).toString();
    // Fewer characters than the width means the whole text was taken, so cut is its length in
    // units, to which the missing characters are added as spaces.
    if (have < width)
        result.resize(cut + (width - have), u' ');
    return result;
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i = nextCharacter(text, i))
        ++count;
    return count;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace vexmire
