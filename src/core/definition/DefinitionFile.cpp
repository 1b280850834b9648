// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefinitionFile.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/TextCodec.h"
#include "core/common/TextLines.h"

#include <algorithm>
#include <cmath>

namespace vexmire {

namespace {

QString countText(double count)
{
    if (!std::isfinite(count))
        return QStringLiteral("an uncountable number of games");
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(QString::number(count, 'g', 15));
}

// The lines are read as views of either the decoded text (QStringView) or, for a file of
// ASCII bytes, which every decoding reads alike, the bytes themselves (QLatin1StringView):
// a full definition then needs no decoded copy of its 3 MB.
char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return char16_t(uchar(c));
}

// The system writes CR LF only; a file without any CR was written by other tools (Linux
// editors, Git), which end lines at LF. Read by the CR rule it would be one line.
template<typename View>
QList<View> definitionLines(View text)
{
    if (text.contains(QChar(u'\r')))
        return splitCrLineViewsOf(text);
    QList<View> lines;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype feed = text.indexOf(QChar(u'\n'), start);
        if (feed < 0)
            feed = text.size();
        lines.append(text.sliced(start, feed - start));
        start = feed + 1;
    }
    // Nothing after the last line end counts as a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

template<typename View>
bool holdsText(View line)
{
    return std::any_of(line.begin(), line.end(), [](auto c) { return !isBlank(unitOf(c)); });
}

template<typename View>
bool holdsDigit(View line)
{
    return std::any_of(line.begin(), line.end(), [](auto c) { return unitOf(c) >= u'0' && unitOf(c) <= u'9'; });
}

// Why text of the file stays outside the table, or the empty string when none does.
// `counted`: the count line gave a number of games above 0 ("&HA" holds no digit but counts).
template<typename View>
QString textLeftOutside(const QList<View> &lines, bool counted, qsizetype gamesRead, qsizetype gamesHeld)
{
    if (lines.isEmpty())
        return QString();
    if (!counted && !holdsDigit(lines.first())) {
        if (std::any_of(lines.begin(), lines.end(), holdsText<View>))
            return QStringLiteral("its first line holds no count of games, so none of its text was read");
        return QString();
    }
    if (gamesHeld > GameTable::Capacity) {
        return QStringLiteral("it holds %1, and a definition holds at most %2")
            .arg(gameCountText(gamesHeld))
            .arg(GameTable::Capacity);
    }
    const qsizetype firstAfter = 1 + gamesRead * GameEntry::FieldCount;
    for (qsizetype i = firstAfter; i < lines.size(); ++i) {
        if (holdsText(lines.at(i)))
            return QStringLiteral("line %1 holds text past the %2 read")
                .arg(i + 1)
                .arg(gameCountText(gamesRead));
    }
    // LF ends no line where the file holds a CR: a file of LF line ends with one stray CR
    // would hold all its games in the count line, and a save would keep only the count.
    if (const qsizetype feed = lines.first().indexOf(QChar(u'\n'));
        feed >= 0 && holdsText(lines.first().sliced(feed + 1)))
        return QStringLiteral("its first line goes on after a line feed (LF), and that text was not read");
    return QString();
}

} // namespace

QString gameCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(count);
}

namespace {

template<typename View>
DefinitionRead parseLines(const QList<View> &lines, const QString &path)
{
    DefinitionRead result;
    if (lines.isEmpty())
        return result;

    // Halves to even: nearbyint follows the default rounding mode, which is to nearest even.
    const double declared = std::nearbyint(leadingNumber(lines.first().toString()));
    qsizetype held = 0;
    qsizetype toRead = 0;
    if (declared > 0) {
        const qsizetype fieldLines = lines.size() - 1;
        const qsizetype whole = fieldLines / GameEntry::FieldCount;
        const bool endsEarly = double(whole) < declared;
        const bool partial = endsEarly && fieldLines % GameEntry::FieldCount != 0;
        // The entries the file holds of those it declares, an incomplete last one included.
        held = endsEarly ? whole + (partial ? 1 : 0) : qsizetype(declared);
        toRead = std::min<qsizetype>(held, GameTable::Capacity);

        result.table.Games.reserve(toRead);
        for (qsizetype k = 0; k < toRead; ++k) {
            const qsizetype first = 1 + k * GameEntry::FieldCount;
            GameEntry &entry = result.table.Games.emplace_back();
            for (int f = 0; f < GameEntry::FieldCount; ++f)
                entry.field(f).store(first + f < lines.size() ? lines.at(first + f) : View());
        }

        if (endsEarly) {
            QString heldText
                = whole == 1 ? QStringLiteral("1 whole game") : QStringLiteral("%1 whole games").arg(whole);
            if (partial)
                heldText += QStringLiteral(" and the start of one more, kept with its missing fields empty");
            result.notes.append(
                QStringLiteral("The definition \"%1\" ended early: it declared %2 but held %3.")
                    .arg(escapeControls(path), countText(declared), heldText));
        }
    }

    result.notWhole = textLeftOutside(lines, declared > 0, toRead, held);
    if (held > GameTable::Capacity) {
        // Says that the read is not whole as well.
        const qsizetype leftOut = held - GameTable::Capacity;
        result.notes.append(
            QStringLiteral("The definition \"%1\" holds %2; only the first %3 were read, %4 left out.")
                .arg(escapeControls(path), gameCountText(held))
                .arg(GameTable::Capacity)
                .arg(leftOut == 1 ? QStringLiteral("1 was") : QStringLiteral("%1 were").arg(leftOut)));
    } else if (!result.isWhole()) {
        result.notes.append(QStringLiteral("The definition \"%1\" was not read whole: %2.")
                                .arg(escapeControls(path), result.notWhole));
    }
    return result;
}

} // namespace

DefinitionRead parseDefinition(QByteArrayView bytes, const QString &path)
{
    if (const QLatin1StringView ascii(bytes.data(), bytes.size()); QtPrivate::isAscii(ascii))
        return parseLines(definitionLines(ascii), path);
    const QString text = decodeTextFile(bytes);
    return parseLines(definitionLines(QStringView(text)), path);
}

Expected<QByteArray> readDefinitionBytes(const QString &path)
{
    return readWholeFile(path, MaxDefinitionFileSize,
        QStringLiteral("It is larger than %1 MiB, more than any definition holds")
            .arg(MaxDefinitionFileSize >> 20));
}

Expected<DefinitionRead> readDefinitionFile(const QString &path)
{
    const auto bytes = readDefinitionBytes(path);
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
