#include "MasterList.h"

#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/TextCodec.h"

#include <QFileInfo>

#include <vector>

namespace vexmire {

namespace {

QStringView withoutQuotes(QStringView field)
{
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.sliced(1, field.size() - 2);
    return field;
}

// Calls `take(number, field)` for the fields of a line, numbered from 1. The rest of the line
// is trimmed again after every TAB, so a rest that begins with NUL ends the line, exactly as
// the field rule reads.
template <typename Take> void forEachField(QStringView line, Take take)
{
    QStringView rest = trimmedFieldView(line);
    int number = 0;
    while (number < MaxMasterListFields) {
        const qsizetype tab = rest.indexOf(u'\t');
        if (tab < 0) {
            if (!rest.isEmpty())
                take(++number, withoutQuotes(rest));
            return;
        }
        take(++number, withoutQuotes(trimmedFieldView(rest.first(tab))));
        rest = trimmedFieldView(rest.sliced(tab + 1));
    }
}

// Appends the key upper-cased as QString::toUpper does, without a temporary for plain ASCII.
void appendUpper(QString &keys, QStringView key)
{
    for (const QChar c : key) {
        if (c.unicode() > 0x7F) {
            keys += key.toString().toUpper();
            return;
        }
    }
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
    // The keys' places in m_keys; the views are made once m_keys has stopped growing.
    struct Keyed
    {
        qsizetype at;
        qsizetype size;
        MasterListLine fields;
    };
    std::vector<Keyed> lines;
    lines.reserve(std::size_t(bytes.size() / 32 + 1));
    list.m_keys.reserve(all.size() / 4);
    qsizetype start = 0;
    for (qsizetype lf = all.indexOf(u'\n'); lf >= 0; start = lf + 1, lf = all.indexOf(u'\n', start)) {
        QStringView line = all.sliced(start, lf - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        ++list.m_lineCount;

        QStringView key;
        MasterListLine fields;
        forEachField(line, [&](int number, QStringView field) {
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
        });
        const qsizetype at = list.m_keys.size();
        appendUpper(list.m_keys, key);
        lines.push_back({ at, list.m_keys.size() - at, fields });
    }
    list.m_byKey.reserve(qsizetype(lines.size()));
    const QStringView keys(list.m_keys);
    for (const Keyed &line : lines) {
        const QStringView key = keys.sliced(line.at, line.size);
        if (!list.m_byKey.contains(key))
            list.m_byKey.insert(key, line.fields);
    }
    return list;
}

const MasterListLine *MasterList::find(QStringView baseName) const
{
    QString upper;
    appendUpper(upper, baseName);
    const auto it = m_byKey.constFind(QStringView(upper));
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
