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
    if (!holdsSurrogate(text)) {
        *seen = std::min(count, text.size());
        return *seen;
    }
    qsizetype index = 0;
    qsizetype characters = 0;
    const qsizetype size = text.size();
    for (; characters < count && index < size; ++characters)
        index = nextCharacter(text, index);
    *seen = characters;
    return index;
}

} // namespace

FixedField::FixedField(int width)
    : m_width(width)
    , m_text(width, QChar(u'\0'))
{ }

FixedField::FixedField(int width, QStringView text)
    : m_width(width)
    , m_text(FitWidth(text, width))
{ }

void FixedField::store(QStringView text)
{
    m_text = FitWidth(text, m_width);
}

QString FixedField::trimmed() const
{
    return TrimField(m_text);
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
