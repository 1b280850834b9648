// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vexmire {

// The PascalCase names keep the names the rest of the system knows them by.

// A master-list line has at most this many fields; later ones are ignored.
inline constexpr int MaxMasterListFields = 200;
// Far above any real list (10,000 games take about half a MiB), far below what would strain
// the memory of a machine.
inline constexpr qint64 MaxMasterListFileSize = qint64(64) << 20;

// The fields of one master-list line: cut at every TAB, each trimmed of spaces, then a field
// that begins and ends with a double quote loses the two quotes (a lone `"` stays as it is).
// An empty field between two TABs keeps its place; the text after the last TAB counts only
// when it is not empty. Nothing else is unescaped: a TAB between quotes still separates.
QStringList SplitFields(const QString &line);

// What identification takes from a matching line: fields 1, 4 and 5, as the file holds them
// (views into the list's bytes, valid while the list lives). Fields a short line does not
// have are empty.
struct MasterListLine
{
    QByteArrayView MenuEntry;
    QByteArrayView Bankswitching;
    QByteArrayView Startup;
    bool utf8 = false; // the list's encoding: UTF-8, else Windows-1252

    QString text(QByteArrayView field) const;
    // Whether the field, cut to `width` characters as a fixed-width field keeps it, reads as
    // more than nothing (TrimField).
    bool holdsText(QByteArrayView field, int width) const;
};

// The master list, parsed once: for every key (field 2, upper-cased) the first line that
// carries it. Lines end at LF, a CR right before the LF is dropped, and text after the last
// LF is never examined.
class MasterList
{
public:
    // The file's bytes, taken as UTF-8 when valid and not plain ASCII, else Windows-1252.
    static MasterList parse(QByteArray bytes);

    // The first line whose key equals the base name, both upper-cased; none when no line has it.
    std::optional<MasterListLine> find(QStringView baseName) const;

    // The number of lines of the file (also those whose key an earlier line took).
    qsizetype lineCount() const { return m_lineCount; }

private:
    // The file stays as bytes and a line is decoded only when it is found, so that a list of
    // many thousand lines costs one buffer and the key table, not a text copy and a record per
    // line. Keys are views into m_bytes (plain ASCII, already upper-case), m_keys (plain ASCII,
    // upper-cased) or m_otherKeys (the rest); none of them changes after parse(), so copies
    // may share them.
    QByteArray m_bytes;
    bool m_utf8 = false;
    QByteArray m_keys;
    QByteArrayList m_otherKeys;
    struct LineStart
    {
        qsizetype at = -1; // in m_bytes
    };
    QHash<QByteArrayView, LineStart> m_lineByKey;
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
