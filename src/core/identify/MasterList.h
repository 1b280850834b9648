#pragma once

#include "core/common/Result.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace vexmire {

// The PascalCase names keep the names the rest of the system knows them by.

// A master-list line has at most this many fields; later ones are ignored.
inline constexpr int MaxMasterListFields = 200;

// The fields of one master-list line: cut at every TAB, each trimmed of spaces, then a field
// that begins and ends with a double quote loses the two quotes (a lone `"` stays as it is).
// An empty field between two TABs keeps its place; the text after the last TAB counts only
// when it is not empty. Nothing else is unescaped: a TAB between quotes still separates.
QStringList SplitFields(const QString &line);

// What identification takes from a matching line: fields 1, 4 and 5. Fields a short line
// does not have are empty. Views into the list's text, valid while the list lives.
struct MasterListLine
{
    QStringView MenuEntry;
    QStringView Bankswitching;
    QStringView Startup;
};

// The master list, parsed once: for every key (field 2, upper-cased) the first line that
// carries it. Lines end at LF, a CR right before the LF is dropped, and text after the last
// LF is never examined.
class MasterList
{
public:
    // The file's bytes, taken as UTF-8 when valid and not plain ASCII, else Windows-1252.
    static MasterList parse(QByteArrayView bytes);

    // The first line whose key equals the base name, both upper-cased; nullptr when none.
    const MasterListLine *find(QStringView baseName) const;

    // The number of lines of the file (also those whose key an earlier line took).
    qsizetype lineCount() const { return m_lineCount; }

private:
    // The lines are views into m_text, and the keys into m_text, m_keys (plain-ASCII keys
    // upper-cased) or m_otherKeys, so that a list of many thousand lines is read without an
    // allocation per line. None of them changes after parse(), so copies may share them.
    QString m_text;
    QString m_keys;
    QStringList m_otherKeys;
    QHash<QStringView, MasterListLine> m_byKey;
    qsizetype m_lineCount = 0;
};

// A master list as a command reads it: the list, and a notice to show once when the file is
// missing (the list is empty then).
struct MasterListLoad
{
    std::shared_ptr<const MasterList> list;
    QString notice;
};

// Reads "vxmmasterlist.txt" of a program folder and keeps it in memory; a change of the file's
// size or modification time is picked up at the next load. Not shared between threads.
class MasterListSource
{
public:
    static QString fileName() { return QStringLiteral("vxmmasterlist.txt"); }

    // A missing file gives an empty list and the notice; a file that exists but cannot be
    // read gives the failure, naming the file and the reason.
    Expected<MasterListLoad> load(const QString &appFolder);

    // Forgets the copy in memory, so that the next load reads the file again.
    void forget();

private:
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    std::shared_ptr<const MasterList> m_list;
};

} // namespace vexmire
