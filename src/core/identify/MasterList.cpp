#include "MasterList.h"

#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"

#include <QFileInfo>

namespace vexmire {

namespace {

QStringView withoutQuotes(QStringView field)
{
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.sliced(1, field.size() - 2);
    return field;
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

// Calls `take(number, field)` for the fields of a line, numbered from 1, up to field `last`.
// The rest of the line is trimmed again after every TAB, so a rest that begins with NUL ends
// the line, exactly as the field rule reads.
template <typename Take> void forEachField(QStringView line, Take take, int last = MaxMasterListFields)
{
    QStringView rest = trimmedFieldView(line);
    int number = 0;
    while (number < last) {
        const qsizetype tab = indexOfTab(rest);
        if (tab < 0) {
            if (!rest.isEmpty())
                take(++number, withoutQuotes(rest));
            return;
        }
        take(++number, withoutQuotes(trimmedFieldView(rest.first(tab))));
        rest = trimmedFieldView(rest.sliced(tab + 1));
    }
}

enum class KeyCase { Upper, AsciiLower, Other };

KeyCase caseOf(QStringView key)
{
    KeyCase found = KeyCase::Upper;
    for (const QChar c : key) {
        if (c.unicode() > 0x7F)
            return KeyCase::Other;
        if (c >= u'a' && c <= u'z')
            found = KeyCase::AsciiLower;
    }
    return found;
}

// Appends a plain-ASCII key upper-cased, as QString::toUpper would.
void appendAsciiUpper(QString &keys, QStringView key)
{
    const qsizetype at = keys.size();
    keys.resize(at + key.size());
    QChar *out = keys.data() + at;
    for (const QChar c : key)
        *out++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

} // namespace

QStringList SplitFields(const QString &line)
{
    QStringList fields;
    forEachField(line, [&fields](int, QStringView field) { fields.append(field.toString()); });
    return fields;
}

MasterList MasterList::parse(QByteArrayView bytes)
{
    MasterList list;
    list.m_text = decodeTextFile(bytes);
    const QStringView all(list.m_text);
    // Keys hold at most the text's characters, so m_keys never moves and its views stay;
    // pages of it that no key reaches are never touched.
    list.m_keys.reserve(all.size());
    list.m_byKey.reserve(all.size() / 32 + 1);
    qsizetype start = 0;
    for (qsizetype lf = all.indexOf(u'\n'); lf >= 0; start = lf + 1, lf = all.indexOf(u'\n', start)) {
        QStringView line = all.sliced(start, lf - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        ++list.m_lineCount;

        QStringView key;
        MasterListLine fields;
        forEachField(
            line,
            [&](int number, QStringView field) {
                switch (number) {
                case 1:
                    fields.MenuEntry = field;
                    break;
                case 2:
                    key = field;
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
        QStringView upperKey = key;
        switch (caseOf(key)) {
        case KeyCase::Upper:
            break;
        case KeyCase::AsciiLower: {
            const qsizetype at = list.m_keys.size();
            appendAsciiUpper(list.m_keys, key);
            upperKey = QStringView(list.m_keys).sliced(at, key.size());
            break;
        }
        case KeyCase::Other:
            list.m_otherKeys.append(key.toString().toUpper());
            upperKey = list.m_otherKeys.constLast();
            break;
        }
        // The first line with a key keeps it.
        if (!list.m_byKey.contains(upperKey))
            list.m_byKey.insert(upperKey, fields);
    }
    return list;
}

const MasterListLine *MasterList::find(QStringView baseName) const
{
    QString upper;
    const KeyCase keyCase = caseOf(baseName);
    if (keyCase == KeyCase::Other)
        upper = baseName.toString().toUpper();
    else if (keyCase == KeyCase::AsciiLower)
        appendAsciiUpper(upper, baseName);
    const auto it = m_byKey.constFind(keyCase == KeyCase::Upper ? baseName : QStringView(upper));
    return it == m_byKey.cend() ? nullptr : &it.value();
}

Expected<MasterListLoad> MasterListSource::load(const QString &appFolder)
{
    const QString path = resolveIgnoringCase(appFolder, fileName());
    const QFileInfo info(path);
    if (!info.exists()) {
        forget();
        return MasterListLoad { std::make_shared<const MasterList>(),
            QStringLiteral("\"%1\" was not found in the program folder \"%2\".").arg(fileName(), appFolder) };
    }
    if (m_list && path == m_path && info.size() == m_size && info.lastModified() == m_modified)
        return MasterListLoad { m_list, QString() };

    const auto bytes = readWholeFile(path);
    if (!bytes) {
        forget();
        return bytes.status();
    }
    m_list = std::make_shared<const MasterList>(MasterList::parse(*bytes));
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
