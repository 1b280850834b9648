// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterList.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"
#include "core/common/WordScan.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <cerrno>

#include <sys/stat.h>

namespace vexmire {

namespace {

// The field rule on bytes: TAB, space, quote and NUL are the same single bytes in both
// encodings a list may have, and no UTF-8 sequence holds them, so fields cut from the bytes
// decode to the fields cut from the text.
QByteArrayView fieldTrimmed(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    if (begin == end || bytes[begin] == '\0')
        return {};
    return bytes.sliced(begin, end - begin);
}

QStringView fieldTrimmed(QStringView text)
{
    return trimmedFieldView(text);
}

qsizetype indexOfTab(QByteArrayView bytes)
{
    return bytes.indexOf('\t');
}

qsizetype indexOfTab(QStringView text)
{
    // Fields are short: a plain loop beats the library's search, which is set up per call.
    const char16_t *data = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] == u'\t')
            return i;
    }
    return -1;
}

template <typename View> View withoutQuotes(View field)
{
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.sliced(1, field.size() - 2);
    return field;
}

// Calls `take(number, field)` for the fields of a line, numbered from 1, up to field `last`.
// The rest of the line is trimmed again after every TAB, so a rest that begins with NUL ends
// the line, exactly as the field rule reads.
template <typename View, typename Take>
void forEachField(View line, Take take, int last = MaxMasterListFields)
{
    View rest = fieldTrimmed(line);
    int number = 0;
    while (number < last) {
        const qsizetype tab = indexOfTab(rest);
        if (tab < 0) {
            if (!rest.isEmpty())
                take(++number, withoutQuotes(rest));
            return;
        }
        take(++number, withoutQuotes(fieldTrimmed(rest.first(tab))));
        rest = fieldTrimmed(rest.sliced(tab + 1));
    }
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

bool holdsAsciiLower(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c >= 'a' && c <= 'z')
            return true;
    }
    return false;
}

// The table's key for an upper-cased key that is not plain ASCII: its UTF-16 units behind a
// byte that no ASCII key holds, unless upper-casing made it plain ASCII ("ß" gives "SS").
QByteArray tableKeyOf(const QString &upper)
{
    if (isAscii(upper))
        return upper.toLatin1();
    QByteArray key(1, '\xFF');
    key.append(reinterpret_cast<const char *>(upper.utf16()), upper.size() * qsizetype(sizeof(char16_t)));
    return key;
}

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

} // namespace

QStringList SplitFields(const QString &line)
{
    QStringList fields;
    forEachField(QStringView(line), [&fields](int, QStringView field) { fields.append(field.toString()); });
    return fields;
}

MasterList MasterList::parse(QByteArray bytes)
{
    MasterList list;
    list.m_bytes = std::move(bytes);
    const QByteArrayView all(list.m_bytes);
    list.m_utf8 = readsAsUtf8(all);
    list.m_lineByKey.reserve(all.size() / 32 + 1);
    // Upper-cased keys are never longer than the file, so m_keys never moves and its views
    // stay; pages of it that no key reaches are never touched.
    list.m_keys.reserve(all.size());
    // A UTF-8 byte-order mark is not part of the first line, as the decoded text shows it.
    qsizetype start = list.m_utf8 && all.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    for (qsizetype lf = all.indexOf('\n', start); lf >= 0; start = lf + 1, lf = all.indexOf('\n', start)) {
        QByteArrayView line = all.sliced(start, lf - start);
        if (line.endsWith('\r'))
            line.chop(1);
        ++list.m_lineCount;

        QByteArrayView key;
        forEachField(
            line,
            [&key](int number, QByteArrayView field) {
                if (number == 2)
                    key = field;
            },
            2);
        QByteArrayView tableKey = key;
        if (holdsByteAbove7F(key)) {
            list.m_otherKeys.append(
                tableKeyOf(MasterListLine { {}, {}, {}, list.m_utf8 }.text(key).toUpper()));
            tableKey = list.m_otherKeys.constLast();
        } else if (holdsAsciiLower(key)) {
            const qsizetype at = list.m_keys.size();
            for (const char c : key)
                list.m_keys.append(upperAscii(c));
            tableKey = QByteArrayView(list.m_keys).sliced(at, key.size());
        }
        // The first line with a key keeps it: one table lookup per line.
        LineStart &kept = list.m_lineByKey[tableKey];
        if (kept.at < 0)
            kept.at = start;
    }
    return list;
}

std::optional<MasterListLine> MasterList::find(QStringView baseName) const
{
    QHash<QByteArrayView, LineStart>::const_iterator found;
    if (isAscii(baseName)) {
        QVarLengthArray<char, 256> upper(baseName.size());
        for (qsizetype i = 0; i < baseName.size(); ++i)
            upper[i] = upperAscii(char(baseName[i].unicode()));
        found = m_lineByKey.constFind(QByteArrayView(upper.data(), upper.size()));
    } else {
        found = m_lineByKey.constFind(tableKeyOf(baseName.toString().toUpper()));
    }
    if (found == m_lineByKey.cend())
        return std::nullopt;

    const QByteArrayView all(m_bytes);
    const qsizetype start = found->at;
    QByteArrayView line = all.sliced(start, all.indexOf('\n', start) - start);
    if (line.endsWith('\r'))
        line.chop(1);
    MasterListLine fields;
    fields.utf8 = m_utf8;
    forEachField(
        line,
        [&fields](int number, QByteArrayView field) {
            switch (number) {
            case 1:
                fields.MenuEntry = field;
                break;
            case 4:
                fields.Bankswitching = field;
                break;
            case 5:
                fields.Startup = field;
                break;
            default:
                break;
            }
        },
        5);
    return fields;
}

QString MasterListLine::text(QByteArrayView field) const
{
    if (!utf8)
        return decodeWindows1252(field);
    // Only the file's own byte-order mark goes; one at the start of a field is text.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(field);
}

bool MasterListLine::holdsText(QByteArrayView field, int width) const
{
    // Characters are bytes in Windows-1252; in UTF-8 each begins at a byte that does not
    // continue a sequence (the list is valid UTF-8 then).
    qsizetype end = 0;
    for (int characters = 0; end < field.size(); ++end) {
        const bool starts = !utf8 || (static_cast<unsigned char>(field[end]) & 0xC0) != 0x80;
        if (starts && characters++ == width)
            break;
    }
    return !fieldTrimmed(field.first(end)).isEmpty();
}

Expected<MasterListLoad> MasterListSource::load(const QString &appFolder)
{
    const QString path = resolveIgnoringCase(appFolder, fileName());
    // Only a name that is not there is missing. One that cannot be reached (a program folder
    // that may not be searched), or a link that leads nowhere or round in a loop, is read
    // below, and the read says why.
    struct stat entry = {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        forget();
        return MasterListLoad { std::make_shared<const MasterList>(),
            QStringLiteral("\"%1\" was not found in the program folder \"%2\".")
                .arg(fileName(), escapeControls(appFolder)) };
    }
    const QFileInfo info(path);
    if (m_list && path == m_path && info.size() == m_size && info.lastModified() == m_modified)
        return MasterListLoad { m_list, QString() };

    auto bytes = readWholeFile(path, MaxMasterListFileSize,
        QStringLiteral("It is larger than %1 MiB, more than any master list holds")
            .arg(MaxMasterListFileSize >> 20));
    if (!bytes) {
        forget();
        return bytes.status();
    }
    m_list = std::make_shared<const MasterList>(MasterList::parse(std::move(*bytes)));
    m_path = path;
    m_size = info.size();
    m_modified = info.lastModified();
    return MasterListLoad { m_list, QString() };
}

void MasterListSource::forget()
{
    m_list.reset();
    m_path.clear();
    m_size = -1;
    m_modified = QDateTime();
}

} // namespace vexmire
