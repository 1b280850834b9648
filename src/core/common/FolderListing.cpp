// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderListing.h"

#include "CodePoints.h"
#include "DirectoryEntries.h"
#include "WordScan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace vexmire {

namespace {

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

bool equalIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    }
    return true;
}

QString decodedName(QByteArrayView name)
{
    return QFile::decodeName(name.toByteArray());
}

// A wildcard pattern prepared once for a whole listing. Plain-ASCII names against the
// common patterns ("*.*", "*.bin") are decided on their bytes; every other case goes
// through the text rule of wildcardMatches, so that both agree on every name.
class NamePattern
{
public:
    explicit NamePattern(const QString &pattern)
    {
        if (pattern == u"*.*" || pattern == u"*") {
            m_kind = Kind::Everything;
        } else if (pattern.startsWith(u"*.") && !pattern.mid(2).contains(u'*') && !pattern.contains(u'?')) {
            m_kind = Kind::Ending;
            m_ending = pattern.mid(1);
            m_asciiEnding = m_ending.toLatin1();
            if (holdsByteAbove7F(m_asciiEnding) || QString::fromLatin1(m_asciiEnding) != m_ending)
                m_asciiEnding.clear();
        } else {
            m_kind = Kind::Expression;
            m_expression = QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption);
        }
    }

    bool matches(QByteArrayView name, bool ascii) const
    {
        if (m_kind == Kind::Everything)
            return true;
        if (m_kind == Kind::Ending && ascii && !m_asciiEnding.isEmpty())
            return name.size() >= m_asciiEnding.size()
                && equalIgnoringAsciiCase(name.last(m_asciiEnding.size()), m_asciiEnding);
        return matches(decodedName(name));
    }

    bool matches(const QString &name) const
    {
        switch (m_kind) {
        case Kind::Everything:
            return true;
        case Kind::Ending:
            return name.endsWith(m_ending, Qt::CaseInsensitive);
        case Kind::Expression:
            return m_expression.match(name).hasMatch();
        }
        return false;
    }

private:
    enum class Kind { Everything, Ending, Expression };
    Kind m_kind = Kind::Everything;
    QString m_ending;
    QByteArray m_asciiEnding; // empty when the ending is not plain ASCII
    QRegularExpression m_expression;
};

bool wanted(const DirectoryEntries::Entry &entry, ListKind kind)
{
    return entry.type == EntryType::File
        || (entry.type == EntryType::Folder && kind == ListKind::FilesAndFolders);
}

} // namespace

bool isHiddenName(const QString &name)
{
    return name.startsWith(u'.');
}

bool wildcardMatches(const QString &pattern, const QString &name)
{
    return NamePattern(pattern).matches(name);
}

std::vector<qsizetype> listingOrder(const QStringList &names)
{
    // Upper-case (and key by character code) each name once: the comparison would otherwise
    // dominate large listings.
    std::vector<QString> keys;
    keys.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        keys.push_back(characterCodeKey(name.toUpper()));
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byUpper = QString::compare(keys[std::size_t(a)], keys[std::size_t(b)], Qt::CaseSensitive);
        return byUpper != 0 ? byUpper < 0 : compareByCharacterCode(names.at(a), names.at(b)) < 0;
    });
    return order;
}

std::vector<std::size_t> asciiListingOrder(const std::vector<QByteArrayView> &names)
{
    // Compared as bytes, upper-cased on the fly (unsigned, as the UTF-16 units of these
    // names would compare). The first eight upper-cased bytes, packed high byte first,
    // decide most comparisons; the sort moves sixteen bytes per name.
    struct Keyed
    {
        std::uint64_t head;
        std::size_t index; // in names
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        const QByteArrayView name = names[k];
        std::uint64_t head = 0;
        for (qsizetype i = 0; i < name.size() && i < 8; ++i)
            head |= std::uint64_t(static_cast<unsigned char>(upperAscii(name[i]))) << (56 - 8 * i);
        keyed.push_back({ head, k });
    }
    // Names hold no NUL, so equal heads mean equal first eight bytes and, for a name shorter
    // than that, an equal name.
    std::sort(keyed.begin(), keyed.end(), [&names](const Keyed &a, const Keyed &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const QByteArrayView x = names[a.index];
        const QByteArrayView y = names[b.index];
        const qsizetype common = std::min(x.size(), y.size());
        for (qsizetype i = 8; i < common; ++i) {
            const auto cx = static_cast<unsigned char>(upperAscii(x[i]));
            const auto cy = static_cast<unsigned char>(upperAscii(y[i]));
            if (cx != cy)
                return cx < cy;
        }
        if (x.size() != y.size())
            return x.size() < y.size();
        return std::string_view(x.data(), std::size_t(x.size()))
            < std::string_view(y.data(), std::size_t(y.size()));
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        order.push_back(entry.index);
    return order;
}

void sortListing(QStringList &names)
{
    const std::vector<qsizetype> order = listingOrder(names);
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}

namespace {

// The listing, each name preceded by `prefix`.
Expected<QStringList> listWithPrefix(
    const QString &folder, const QString &pattern, ListKind kind, const QString &prefix)
{
    const NamePattern namePattern(pattern);
    bool allAscii = true;
    // Names are tested before their type is looked at: on a file system that does not report
    // types, only the names that match cost a system call.
    const auto entries
        = DirectoryEntries::read(folder, LinkRule::Follow, MissingFolder::IsEmpty, [&](QByteArrayView name) {
              if (name.startsWith('.'))
                  return false;
              const bool ascii = !holdsByteAbove7F(name);
              if (!namePattern.matches(name, ascii))
                  return false;
              allAscii = allAscii && ascii;
              return true;
          });
    if (!entries)
        return entries.status();

    std::vector<QByteArrayView> chosen;
    chosen.reserve(entries->size());
    for (const auto &entry : *entries) {
        if (!wanted(entry, kind))
            continue;
#ifdef Q_OS_WIN
        if (QFileInfo(folder + decodedName(entry.name)).isHidden())
            continue;
#endif
        chosen.push_back(entry.name);
    }

    QStringList names;
    names.reserve(qsizetype(chosen.size()));
    if (!allAscii) {
        for (const QByteArrayView name : chosen)
            names.append(decodedName(name));
        sortListing(names);
        if (!prefix.isEmpty()) {
            for (QString &name : names)
                name.prepend(prefix);
        }
        return names;
    }

    for (const std::size_t index : asciiListingOrder(chosen)) {
        const QByteArrayView name = chosen[index];
        QString path;
        path.reserve(prefix.size() + name.size());
        path += prefix;
        path += QLatin1StringView(name.data(), name.size());
        names.append(std::move(path));
    }
    return names;
}

} // namespace

Expected<QStringList> listFolder(const QString &folder, const QString &pattern, ListKind kind)
{
    return listWithPrefix(folder, pattern, kind, QString());
}

Expected<QStringList> listFolderPaths(const QString &folder, const QString &pattern, ListKind kind)
{
    return listWithPrefix(folder, pattern, kind, folder);
}

QString resolveIgnoringCase(const QString &folderWithSeparator, const QString &name)
{
    const QString asWritten = folderWithSeparator + name;
    if (QFileInfo::exists(asWritten))
        return asWritten;
    const QByteArray wantedName = name.toUtf8();
    const bool asciiName = !holdsByteAbove7F(wantedName);
    const auto entries = DirectoryEntries::read(
        folderWithSeparator, LinkRule::Keep, MissingFolder::IsEmpty, [&](QByteArrayView entry) {
            if (entry.startsWith('.'))
                return false;
            if (asciiName && !holdsByteAbove7F(entry))
                return equalIgnoringAsciiCase(entry, wantedName);
            return decodedName(entry).compare(name, Qt::CaseInsensitive) == 0;
        });
    if (!entries)
        return asWritten;
    // Several names may differ only in case: the first in listing order is taken. A link that
    // leads nowhere or round in a loop is taken too: it is the entry meant, and what uses the
    // path then learns why it cannot be followed.
    QStringList candidates;
    for (const auto &entry : *entries)
        candidates.append(decodedName(entry.name));
    if (candidates.isEmpty())
        return asWritten;
    sortListing(candidates);
    return folderWithSeparator + candidates.first();
}

} // namespace vexmire
