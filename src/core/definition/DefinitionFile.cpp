#include "DefinitionFile.h"

#include "core/common/FileSystem.h"
#include "core/common/TextCodec.h"
#include "core/common/TextLines.h"

#include <cmath>

namespace vexmire {

namespace {

QString countText(double count)
{
    if (!std::isfinite(count))
        return QStringLiteral("an uncountable number of");
    return QString::number(count, 'g', 15);
}

} // namespace

DefinitionRead parseDefinition(QByteArrayView bytes, const QString &path)
{
    DefinitionRead result;
    const QString text = decodeTextFile(bytes);
    const QList<QStringView> lines = splitCrLineViews(text);
    if (lines.isEmpty())
        return result;

    // Halves to even: nearbyint follows the default rounding mode, which is to nearest even.
    const double declared = std::nearbyint(leadingNumber(lines.first()));
    if (!(declared > 0))
        return result;

    const qsizetype fieldLines = lines.size() - 1;
    const qsizetype entriesPresent = (fieldLines + GameEntry::FieldCount - 1) / GameEntry::FieldCount;
    const qsizetype held = declared < double(entriesPresent) ? qsizetype(declared) : entriesPresent;
    const qsizetype toRead = std::min<qsizetype>(held, GameTable::Capacity);

    result.table.Games.reserve(toRead);
    const auto fieldLine = [&lines](qsizetype index) {
        return index < lines.size() ? lines.at(index) : QStringView();
    };
    for (qsizetype k = 0; k < toRead; ++k) {
        const qsizetype first = 1 + k * GameEntry::FieldCount;
        result.table.Games.append(GameEntry(fieldLine(first), fieldLine(first + 1), fieldLine(first + 2),
                                            fieldLine(first + 3), fieldLine(first + 4), fieldLine(first + 5)));
    }

    if (held > GameTable::Capacity) {
        result.notes.append(QStringLiteral("The definition \"%1\" holds %2 games; only the first %3 were read, "
                                           "%4 were left out.")
                                .arg(path)
                                .arg(held)
                                .arg(GameTable::Capacity)
                                .arg(held - GameTable::Capacity));
    }
    if (double(held) < declared && held < GameTable::Capacity) {
        result.notes.append(QStringLiteral("The definition \"%1\" ended early: it declared %2 games but held %3.")
                                .arg(path, countText(declared))
                                .arg(held));
    }
    return result;
}

Expected<DefinitionRead> readDefinitionFile(const QString &path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return bytes.status();
    return parseDefinition(*bytes, path);
}

QByteArray serializeDefinition(const GameTable &table)
{
    QString text;
    text.reserve(8 + table.GameCount() * 64);
    text += QString::number(table.GameCount());
    text += u"\r\n";
    for (const GameEntry &entry : table.Games) {
        for (int f = 0; f < GameEntry::FieldCount; ++f) {
            text += entry.field(f).trimmed();
            text += u"\r\n";
        }
    }
    return encodeTextFile(text);
}

Status writeDefinitionFile(const QString &path, const GameTable &table)
{
    return writeFileAtomically(path, serializeDefinition(table));
}

} // namespace vexmire
