#include "DefinitionFile.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/TextCodec.h"
#include "core/common/TextLines.h"

#include <cmath>

namespace vexmire {

namespace {

QString countText(double count)
{
    if (!std::isfinite(count))
        return QStringLiteral("an uncountable number of games");
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(QString::number(count, 'g', 15));
}

QString gamesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(count);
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
    const qsizetype whole = fieldLines / GameEntry::FieldCount;
    const bool endsEarly = double(whole) < declared;
    const bool partial = endsEarly && fieldLines % GameEntry::FieldCount != 0;
    // The entries the file holds of those it declares, an incomplete last one included.
    const qsizetype held = endsEarly ? whole + (partial ? 1 : 0) : qsizetype(declared);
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

    if (endsEarly) {
        QString heldText = whole == 1 ? QStringLiteral("1 whole game") : QStringLiteral("%1 whole games").arg(whole);
        if (partial)
            heldText += QStringLiteral(" and the start of one more, kept with its missing fields empty");
        result.notes.append(QStringLiteral("The definition \"%1\" ended early: it declared %2 but held %3.")
                                .arg(path, countText(declared), heldText));
    }
    if (held > GameTable::Capacity) {
        const qsizetype leftOut = held - GameTable::Capacity;
        result.notes.append(QStringLiteral("The definition \"%1\" holds %2; only the first %3 were read, %4 left out.")
                                .arg(path, gamesText(held))
                                .arg(GameTable::Capacity)
                                .arg(leftOut == 1 ? QStringLiteral("1 was") : QStringLiteral("%1 were").arg(leftOut)));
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
    // A CR would end the line early and shift every later field; a lone LF reads back as
    // written. Such a text can only come from a file name or the master list.
    static const char *const fieldNames[GameEntry::FieldCount]
        = { "menu entry", "ROM path", "manual path", "ROM name", "bankswitching scheme", "startup module" };
    for (int k = 0; k < table.GameCount(); ++k) {
        const GameEntry &entry = table.Games.at(k);
        for (int f = 0; f < GameEntry::FieldCount; ++f) {
            if (entry.field(f).trimmed().contains(u'\r'))
                return Status::failure(couldNot(QStringLiteral("write"), path,
                    QStringLiteral("The %1 of entry %2 holds a carriage return, which a definition cannot store")
                        .arg(QLatin1StringView(fieldNames[f]))
                        .arg(k + 1)));
        }
    }
    return writeFileAtomically(path, serializeDefinition(table));
}

} // namespace vexmire
