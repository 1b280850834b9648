// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestSupport.h"

#include "core/common/Progress.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vexmire::test {

// A program folder with modules, a folder of ROM images and manuals, and a destination.
// Paths end with the separator.
struct BurnFixture
{
    BurnFixture()
    {
        writeFile(program() + u"banking/F8.bnk"_qs, "bank f8");
        writeFile(program() + u"banking/e0.BNK"_qs, "bank e0");
        writeFile(program() + u"banking/notes.txt"_qs, "any extension is copied");
        writeFile(program() + u"banking/NOEXT"_qs, "no extension at all");
        writeFile(program() + u"banking/.hidden.bnk"_qs, "hidden stays behind");
        writeFile(program() + u"startup/st.str"_qs, "startup st");
        QDir().mkpath(card());
    }
    // Tests leave names that are not valid UTF-8, which QTemporaryDir's removal leaves behind.
    ~BurnFixture() { removeTree(dir.path()); }
    BurnFixture(const BurnFixture &) = delete;
    BurnFixture &operator=(const BurnFixture &) = delete;

    QString root() const { return folder(dir.path()); }
    QString program() const { return root() + u"prog/"_qs; }
    QString sources() const { return root() + u"src/"_qs; }
    QString card() const { return root() + u"card/"_qs; }

    // A source file (ROM image or manual) with the bytes; returns its path.
    QString source(const QString &name, const QByteArray &bytes) const
    {
        writeFile(sources() + name, bytes);
        return sources() + name;
    }

    QTemporaryDir dir;
};

// Every file and folder below the folder, hidden ones included: relative path -> bytes
// ("<folder>" for a folder). The card's record in the root is left out: it holds the times
// of the files, so two cards that hold the same differ in it.
inline QMap<QString, QByteArray> snapshot(const QString &folderPath)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folderPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folderPath).relativeFilePath(path);
        if (relative == u".vexmire-record")
            continue;
        tree.insert(relative, it.fileInfo().isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return tree;
}

// Names of the plain files in a folder, hidden ones included, sorted.
inline QStringList filesIn(const QString &folderPath)
{
    QStringList names = QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

// A system tool, also from the sbin folders; empty when not installed.
inline QString findToolForBurnTests(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, { u"/usr/sbin"_qs, u"/sbin"_qs, u"/usr/bin"_qs, u"/bin"_qs });
    return found;
}

} // namespace vexmire::test
