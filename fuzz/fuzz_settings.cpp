// SPDX-License-Identifier: GPL-3.0-or-later
// The reader and writer of "settings.dat" on arbitrary bytes.
//
// Properties beyond "no crash":
// - the line read holds no CR (a line ends at CR LF or a lone CR; a lone LF stays);
// - writing a destination and reading the file back gives the destination up to its first
//   CR, whatever plain ASCII lines follow the first one: only the first line counts;
// - the file written is one line: its only CR is the one of the final CR LF.
// The destinations tried are the line read from the input and the input taken as UTF-8
// text, as if typed.

#include "FuzzCheck.h"

#include "core/app/SettingsFile.h"

#include <cstddef>
#include <cstdint>

using namespace vexmire;

namespace {

void checkRoundTrip(const QString &destination, const QByteArray &asciiTail)
{
    const qsizetype cr = destination.indexOf(u'\r');
    const QString firstLine = cr < 0 ? destination : destination.left(cr);

    const QByteArray written = serializeSettings(destination);
    FUZZ_CHECK(written.endsWith("\r\n"));
    if (cr < 0)
        FUZZ_CHECK(written.count('\r') == 1);
    FUZZ_CHECK(parseSettings(written) == firstLine);
    FUZZ_CHECK(parseSettings(written + asciiTail) == firstLine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));

    QByteArray asciiTail(input.data(), input.size());
    for (char &byte : asciiTail)
        byte = static_cast<char>(byte & 0x7F);

    const QString line = parseSettings(input);
    FUZZ_CHECK(!line.contains(u'\r'));
    checkRoundTrip(line, asciiTail);

    checkRoundTrip(QString::fromUtf8(input), asciiTail);
    return 0;
}
