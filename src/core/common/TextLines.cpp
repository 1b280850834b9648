// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace vexmire {

QList<QStringView> splitCrLineViews(QStringView text)
{
    return splitCrLineViewsOf(text);
}

QStringList splitCrLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : splitCrLineViews(text))
        lines.append(line.toString());
    return lines;
}

namespace {

double radixNumber(const std::string &digits, int radix)
{
    double value = 0;
    for (char c : digits) {
        const int digit = (c >= '0' && c <= '9') ? c - '0'
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : 99;
        // 99 exceeds both radixes, so a character that is no digit stops the loop just as an 8
        // does in octal: "1G" in hex gives 1.
        if (digit >= radix)
            break;
        value = value * radix + digit;
    }
    return value;
}

} // namespace

double leadingNumber(QStringView text)
{
    std::string compact;
    compact.reserve(std::size_t(std::min<qsizetype>(text.size(), 400)));
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        // Past this test the character is ASCII, so the cast to char below loses nothing.
        if (c.unicode() > 0x7F)
            break;
        compact.push_back(static_cast<char>(c.toUpper().unicode()));
    }

    if (compact.size() >= 2 && compact[0] == '&' && (compact[1] == 'H' || compact[1] == 'O'))
        return radixNumber(compact.substr(2), compact[1] == 'H' ? 16 : 8);

    // Keep the longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
    std::size_t end = 0;
    if (end < compact.size() && (compact[end] == '+' || compact[end] == '-'))
        ++end;
    const std::size_t mantissaStart = end;
    while (end < compact.size() && std::isdigit(static_cast<unsigned char>(compact[end])))
        ++end;
    if (end < compact.size() && compact[end] == '.') {
        ++end;
        while (end < compact.size() && std::isdigit(static_cast<unsigned char>(compact[end])))
            ++end;
    }
    // Without a digit there is no number: "-", "." and an empty text end here, which also keeps
    // number.front() below from meeting an empty string.
    if (end == mantissaStart || (end == mantissaStart + 1 && compact[mantissaStart] == '.'))
        return 0;
    std::string number = compact.substr(0, end);
    if (end < compact.size() && (compact[end] == 'E' || compact[end] == 'D')) {
        std::size_t exponentEnd = end + 1;
        if (exponentEnd < compact.size() && (compact[exponentEnd] == '+' || compact[exponentEnd] == '-'))
            ++exponentEnd;
        const std::size_t digitsStart = exponentEnd;
        while (exponentEnd < compact.size() && std::isdigit(static_cast<unsigned char>(compact[exponentEnd])))
            ++exponentEnd;
        // D becomes E because from_chars knows only E, and the search for "E-" below relies on it
        // too: "12D3" turns into "12E3", 12000. An exponent without digits is dropped, so "5E"
        // reads as 5.
        if (exponentEnd > digitsStart)
            number = compact.substr(0, end) + 'E' + compact.substr(end + 1, exponentEnd - end - 1);
    }
    // from_chars, unlike strtod, does not depend on the process locale.
    const bool negative = number.front() == '-';
    // from_chars accepts no leading plus, so either sign is skipped here and a minus is applied at
    // the return.
    const std::size_t skip = (number.front() == '-' || number.front() == '+') ? 1 : 0;
    double value = 0;
    const auto parsed = std::from_chars(number.data() + skip, number.data() + number.size(), value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large to hold, or too small: an absurd count stays absurd rather than 0.
        const bool tiny = number.find("E-") != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

} // namespace vexmire
