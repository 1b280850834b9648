// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/CardRecord.h"

#include "core/burn/card/CardCopy.h"
#include "core/burn/card/CardWalk.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vexmire {

namespace {

constexpr int Version = 1;
constexpr qint64 Second = 1000000000;
constexpr qint64 FatTimeStep = 2 * Second;

QByteArray header(int version)
{
    return "vexmire-record " + QByteArray::number(version) + '\n';
}

QByteArray trailer(qsizetype count, const QByteArray &body)
{
    return "end\t" + QByteArray::number(count) + '\t'
        + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + '\n';
}

// Paths go by their bytes, with TAB, line ends and anything else odd percent-encoded.
constexpr std::array<bool, 256> PlainBytes = [] {
    std::array<bool, 256> plain {};
    for (int c = 0; c < 256; ++c)
        plain[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '/' || c == '.' || c == '-' || c == '_' || c == ' ';
    return plain;
}();

bool isPlain(char c)
{
    return PlainBytes[static_cast<unsigned char>(c)];
}

QByteArray encodedPath(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (std::all_of(native.cbegin(), native.cend(), isPlain))
        return native;
    return native.toPercentEncoding("/ ");
}

QString decodedPath(QByteArrayView field)
{
    // What encodedPath left as it was is plain ASCII.
    if (std::all_of(field.begin(), field.end(), isPlain))
        return QString::fromLatin1(field);
    if (!field.contains('%'))
        return QFile::decodeName(field.toByteArray());
    return QFile::decodeName(QByteArray::fromPercentEncoding(field.toByteArray()));
}

constexpr int FieldsPerLine = 9;
using LineFields = std::array<QByteArrayView, FieldsPerLine>;

// The fields of one line, TAB-separated, as views into it; false unless there are exactly
// nine of them.
bool splitLine(QByteArrayView text, LineFields &fields)
{
    qsizetype start = 0;
    for (int k = 0; k < FieldsPerLine - 1; ++k) {
        const qsizetype tab = text.indexOf('\t', start);
        if (tab < 0)
            return false;
        fields[size_t(k)] = text.sliced(start, tab - start);
        start = tab + 1;
    }
    fields[FieldsPerLine - 1] = text.sliced(start);
    return !fields[FieldsPerLine - 1].contains('\t');
}

// A number as QByteArray::number wrote it: digits, a minus sign before negative ones.
template <typename Number> bool parseNumber(QByteArrayView field, Number &number)
{
    const char *const end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, number);
    return !field.isEmpty() && error == std::errc() && stop == end;
}

std::optional<RecordLine> parsedLine(QByteArrayView text)
{
    LineFields fields;
    if (!splitLine(text, fields) || fields[0] != "L")
        return std::nullopt;
    RecordLine line;
    quint64 inode = 0;
    const bool numbers = parseNumber(fields[2], line.card.size) && parseNumber(fields[3], line.card.modified)
        && parseNumber(fields[5], line.source.size) && parseNumber(fields[6], line.source.modified)
        && parseNumber(fields[7], line.source.changed) && parseNumber(fields[8], inode);
    if (!numbers)
        return std::nullopt;
    line.source.inode = inode;
    line.cardPath = decodedPath(fields[1]);
    line.source.path = decodedPath(fields[4]);
    if (line.cardPath.isEmpty() || line.source.path.isEmpty() || !line.card.isKnown()
        || !line.source.isKnown())
        return std::nullopt;
    return line;
}

Status damaged()
{
    return Status::failure(QStringLiteral("it is damaged"));
}

} // namespace

CardFileStamp cardFileStampOf(const QByteArray &nativePath)
{
    struct stat info = {};
    if (::lstat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return CardFileStamp();
    return { qint64(info.st_size), qint64(info.st_mtim.tv_sec) * Second + info.st_mtim.tv_nsec };
}

bool RecordLine::holds(const CardFileStamp &cardNow, const SourceIdentity &sourceNow) const
{
    return cardNow.isKnown() && sourceNow.isKnown() && cardNow.size == card.size
        && std::llabs(cardNow.modified - card.modified) <= FatTimeStep && sourceNow == source;
}

QString CardRecord::fileName()
{
    return QStringLiteral(".vexmire-record");
}

void CardRecord::add(RecordLine line)
{
    m_byPath.insert(line.cardPath, m_lines.size());
    m_lines.append(std::move(line));
}

const RecordLine *CardRecord::lineFor(const QString &cardPath) const
{
    const auto found = m_byPath.constFind(cardPath);
    return found == m_byPath.constEnd() ? nullptr : &m_lines.at(*found);
}

QByteArray CardRecord::bytes() const
{
    QByteArray body = header(Version);
    for (const RecordLine &line : m_lines) {
        body += "L\t" + encodedPath(line.cardPath) + '\t' + QByteArray::number(line.card.size) + '\t'
            + QByteArray::number(line.card.modified) + '\t' + encodedPath(line.source.path) + '\t'
            + QByteArray::number(line.source.size) + '\t' + QByteArray::number(line.source.modified) + '\t'
            + QByteArray::number(line.source.changed) + '\t' + QByteArray::number(line.source.inode) + '\n';
    }
    return body + trailer(m_lines.size(), body);
}

Expected<CardRecord> CardRecord::fromBytes(const QByteArray &bytes)
{
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArray first = bytes.left(headerEnd);
    if (headerEnd < 0 || !first.startsWith("vexmire-record "))
        return damaged();
    bool numbered = false;
    if (const int version = first.mid(15).toInt(&numbered); numbered && version > Version)
        return Status::failure(QStringLiteral("it was written by a newer version of the program"));
    else if (!numbered || version != Version)
        return damaged();
    if (!bytes.endsWith('\n'))
        return damaged();
    const qsizetype lastStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArray body = bytes.left(lastStart);
    CardRecord record;
    const QByteArrayView lines(body);
    for (qsizetype start = headerEnd + 1, end; start < lines.size(); start = end + 1) {
        end = lines.indexOf('\n', start);
        const auto line = parsedLine(lines.sliced(start, end - start));
        if (!line)
            return damaged();
        record.add(*line);
    }
    if (bytes.mid(lastStart) != trailer(record.size(), body))
        return damaged();
    return record;
}

CardRecordRead readCardRecord(const QString &destination)
{
    const QString path = destination + CardRecord::fileName();
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return {};
    const QString fallBack = QStringLiteral(" The files on the card were compared by reading them back.");
    // What the card holds at that name is outside input: never read through a link.
    if (S_ISLNK(info.st_mode))
        return { CardRecord(),
            QStringLiteral("The card's record \"%1\" was not used: it is a symbolic link.")
                    .arg(escapeControls(path))
                + fallBack };
    const auto bytes = readWholeFile(path, CardRecord::SizeLimit, QStringLiteral("It is larger than 64 MiB"));
    if (!bytes)
        return { CardRecord(), bytes.message() + fallBack };
    auto record = CardRecord::fromBytes(*bytes);
    if (!record)
        return { CardRecord(),
            QStringLiteral("The card's record \"%1\" was not used: %2.")
                    .arg(escapeControls(path), record.message())
                + fallBack };
    return { std::move(*record), QString() };
}

bool holdsCardRecord(const QString &destination)
{
    const CardFd card = openCardDestination(destination);
    const CardFd file
        = card.valid() ? openCardFileAt(card.get(), QFile::encodeName(CardRecord::fileName())) : CardFd();
    if (!file.valid())
        return false;
    const std::optional<QByteArray> read = readCardFdUpTo(file.get(), CardRecord::SizeLimit);
    if (!read || read->size() > CardRecord::SizeLimit)
        return false;
    const QByteArray &bytes = *read;
    if (CardRecord::fromBytes(bytes))
        return true;
    // A newer version's record, whatever its lines hold.
    bool numbered = false;
    const QByteArray first = bytes.left(bytes.indexOf('\n'));
    return first.startsWith("vexmire-record ") && first.mid(15).toInt(&numbered) > Version && numbered;
}

Status writeCardRecord(CardCopy &card, const QString &destination, const CardRecord &record)
{
    const QString path = destination + CardRecord::fileName();
    const QString temporary = path + QStringLiteral(".new");
    if (Status written = card.write(temporary, record.bytes()); !written)
        return written;
    // Renamed before its bytes are flushed, then the bytes and the name flushed together:
    // one flush where there were two. A crash in between may leave the name over bytes that
    // never reached the drive (nothing, a part, blocks of an older record); the end line's
    // count and checksum reject all but a whole record, and a whole older record of this
    // card is no lie either: the card was flushed and verified before this, so each of its
    // lines that still holds names a file that holds its source's bytes. The record was
    // removed (durably) before the card changed, so no name of it can outlive a card
    // changed part-way.
    if (Status renamed = card.rename(temporary, path); !renamed)
        return renamed;
    return card.flushTogether({ path, destination });
}

Status removeCardRecord(CardCopy &card, const QString &destination)
{
    const QString path = destination + CardRecord::fileName();
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        if (errno == ENOENT)
            return Status();
        return Status::failure(couldNot(QStringLiteral("delete"), path, systemReason(errno)));
    }
    return card.flushOne(destination);
}

} // namespace vexmire
