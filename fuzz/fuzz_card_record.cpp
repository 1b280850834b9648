// SPDX-License-Identifier: GPL-3.0-or-later
// The card's record on arbitrary bytes.
//
// Properties beyond "no crash":
// - a record that reads gives the same record when written and read again, and writing it
//   again gives the same bytes;
// - a line made from the input (its text as both paths, its bytes as the numbers) survives
//   being written and read, whatever the paths hold (TAB, line ends, "%", letters outside
//   ASCII);
// - one byte changed in a written record is never read as a different record.

#include "FuzzCheck.h"

#include "core/burn/card/CardRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vexmire;

namespace {

qint64 numberAt(QByteArrayView input, qsizetype at)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < 8 && at + i < input.size(); ++i)
        value = (value << 8) | quint8(input[at + i]);
    return qint64(value & 0x7FFFFFFFFFFFFFFFULL);
}

void checkRereads(const CardRecord &record)
{
    const QByteArray written = record.bytes();
    const auto again = CardRecord::fromBytes(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == record);
    FUZZ_CHECK(again->bytes() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QByteArray bytes = input.toByteArray();

    if (const auto read = CardRecord::fromBytes(bytes); read.ok())
        checkRereads(*read);

    const QString text = QString::fromUtf8(input);
    if (text.isEmpty())
        return 0;
    RecordLine line;
    line.cardPath = QStringLiteral("GAMES/") + text;
    line.card = { numberAt(input, 0), numberAt(input, 8) - numberAt(input, 16) };
    line.source = { u'/' + text, numberAt(input, 24), numberAt(input, 4), -numberAt(input, 12),
        quint64(numberAt(input, 20)) << 1 };
    CardRecord record;
    record.add(line);
    checkRereads(record);

    // A changed byte is damage, or (where the change leaves a whole record) another record,
    // never this one read wrong.
    QByteArray damaged = record.bytes();
    const qsizetype at = qsizetype(size) % damaged.size();
    damaged[at] = char(damaged[at] ^ 0x01);
    if (const auto reread = CardRecord::fromBytes(damaged); reread.ok())
        FUZZ_CHECK(!(*reread == record));
    return 0;
}
