// SPDX-License-Identifier: GPL-3.0-or-later
// The master list on arbitrary bytes: line splitting, parsing and identification.
//
// Properties beyond "no crash":
// - SplitFields gives at most 200 fields, none holding a TAB; a field with a space at either
//   end, or beginning with NUL, was written between double quotes; every TAB up to the 200th
//   field gives a field (unless a NUL cut the line); and the fields are those of the
//   splitting rule read literally (trim, cut at each TAB, trim each part, drop a pair of
//   surrounding quotes);
// - the bytes read as UTF-8 exactly when one decoding of them all finds no error and they
//   are not plain ASCII;
// - the parsed list counts one line per LF;
// - IdentifyRom fills the entry as a line-by-line scan of the list would (first line whose
//   field 2 equals the base name, both upper-cased; a CR before the LF dropped; missing
//   fields empty), every field exactly its width, ManualFileName untouched.
// The paths identified are the text after the last LF (which the list never examines) and
// paths built from the keys of some lines, so that matches are exercised too.

#include "FuzzCheck.h"

#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/common/TextCodec.h"
#include "core/common/WordScan.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/MasterList.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

using namespace vexmire;

namespace {

// How many lines lend their key to a path to identify.
constexpr qsizetype KeyedLines = 6;

QStringList referenceSplit(const QString &line)
{
    QStringList fields;
    QString rest = TrimField(line);
    while (rest.contains(u'\t') && fields.size() < MaxMasterListFields) {
        const qsizetype tab = rest.indexOf(u'\t');
        fields.append(TrimField(rest.left(tab)));
        rest = TrimField(rest.mid(tab + 1));
    }
    if (!rest.isEmpty() && fields.size() < MaxMasterListFields)
        fields.append(rest);
    for (QString &field : fields) {
        if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
            field = field.mid(1, field.size() - 2);
    }
    return fields;
}

QString fieldNumber(const QStringList &fields, int number)
{
    return number <= fields.size() ? fields.at(number - 1) : QString();
}

struct ReferenceLine
{
    QStringList fields;
    QString upperKey;
};

void checkSplit(const QString &line)
{
    const QStringList fields = SplitFields(line);
    FUZZ_CHECK(fields.size() <= MaxMasterListFields);
    for (const QString &field : fields) {
        FUZZ_CHECK(!field.contains(u'\t'));
        const bool padded = field.startsWith(u' ') || field.endsWith(u' ') || field.startsWith(u'\0');
        if (padded)
            FUZZ_CHECK(line.contains(u'"' + field + u'"'));
    }
    const qsizetype tabs = line.count(u'\t');
    FUZZ_CHECK(fields.size() <= std::min<qsizetype>(tabs + 1, MaxMasterListFields));
    if (!line.contains(u'\0'))
        FUZZ_CHECK(fields.size() >= std::min<qsizetype>(tabs, MaxMasterListFields));
    FUZZ_CHECK(fields == referenceSplit(line));
}

QString referenceBaseName(QString name)
{
    const auto firstSeparator = [](const QString &text) -> qsizetype {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isPathSeparator(text.at(i)))
                return i;
        }
        return -1;
    };
    for (qsizetype sep = firstSeparator(name); sep >= 0; sep = firstSeparator(name))
        name = TrimField(name.mid(sep + 1));
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name = TrimField(name.left(dot));
    return name;
}

// What identification must leave in `before`, by a scan of the lines in file order.
GameEntry expectedEntry(const QString &path, GameEntry before, const QList<ReferenceLine> &lines)
{
    const QString baseName = referenceBaseName(path);
    before.ROMFileName.store(path);
    before.ROMName.store(baseName);
    before.MenuEntry.store(baseName);
    before.Bankswitching.store(QString());
    before.Startup.store(QString());
    const QString upperBase = baseName.toUpper();
    for (const ReferenceLine &line : lines) {
        if (line.upperKey == upperBase) {
            before.MenuEntry.store(fieldNumber(line.fields, 1));
            before.Bankswitching.store(fieldNumber(line.fields, 4));
            before.Startup.store(fieldNumber(line.fields, 5));
            break;
        }
    }
    return before;
}

void checkIdentify(const QString &path, const GameEntry &before, const MasterList &list,
                   const QList<ReferenceLine> &lines)
{
    GameEntry entry = before;
    IdentifyRom(path, entry, list);
    for (int f = 0; f < GameEntry::FieldCount; ++f)
        FUZZ_CHECK(characterCount(entry.field(f).raw()) == entry.field(f).width());
    FUZZ_CHECK(entry.ManualFileName == before.ManualFileName);
    FUZZ_CHECK(entry == expectedEntry(path, before, lines));
    FUZZ_CHECK(isRecognised(entry) == !entry.Bankswitching.trimmed().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QString text = decodeTextFile(input);
    // The piecewise check against one decoding of the whole.
    QStringDecoder wholeDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString whole = wholeDecoder.decode(input); // decodes only when taken as a QString
    FUZZ_CHECK(readsAsUtf8(input) == (holdsByteAbove7F(input) && !wholeDecoder.hasError()));
    if (readsAsUtf8(input))
        FUZZ_CHECK(text == whole);

    QList<ReferenceLine> lines;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; start = lf + 1, lf = text.indexOf(u'\n', start)) {
        QString line = text.mid(start, lf - start);
        checkSplit(line);
        if (line.endsWith(u'\r'))
            line.chop(1);
        QStringList fields = referenceSplit(line);
        QString upperKey = fieldNumber(fields, 2).toUpper();
        lines.append({std::move(fields), std::move(upperKey)});
    }
    const QString afterLastLine = text.mid(start);
    checkSplit(afterLastLine);

    const MasterList list = MasterList::parse(input.toByteArray());
    FUZZ_CHECK(list.lineCount() == input.count('\n'));

    QStringList paths{afterLastLine, afterLastLine};
    for (qsizetype i = 0; i < lines.size() && i < KeyedLines; ++i) {
        // Spread the chosen lines over the file: the first ones and the last ones.
        const QString key = fieldNumber(lines.at(i % 2 ? lines.size() - 1 - i / 2 : i / 2).fields, 2);
        paths << QStringLiteral("/roms/") + key + QStringLiteral(".bin") << key.toLower();
    }

    GameEntry stored;
    for (int f = 0; f < GameEntry::FieldCount; ++f)
        stored.field(f).store(afterLastLine);
    // Into a never-stored entry (NUL fields) and into one stored before, in turn.
    for (qsizetype i = 0; i < paths.size(); ++i)
        checkIdentify(paths.at(i), i % 2 ? GameEntry() : stored, list, lines);
    return 0;
}
