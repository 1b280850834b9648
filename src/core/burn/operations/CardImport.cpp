// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/operations/CardImport.h"

#include "core/burn/plan/CardFileName.h"
#include "core/burn/card/MenuRecord.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/definition/DefinitionFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace vexmire {

namespace {

constexpr qint64 MostMenuBytes = qint64(GameTable::Capacity) * MenuRecord::Size;

// The files of one of the card's folders, to be found by name ignoring letter case.
class CardFolderFiles
{
public:
    static Expected<CardFolderFiles> list(const QString &destination, const QString &folderName)
    {
        CardFolderFiles files;
        files.m_folder = withTrailingSeparator(resolveIgnoringCase(destination, folderName));
        auto names = listFolder(files.m_folder, QStringLiteral("*.*"));
        if (!names)
            return names.status();
        for (const QString &name : *names) {
            files.m_names.insert(name);
            // The listing is in its order: the first spelling of a name wins.
            const QString upper = name.toUpper();
            if (!files.m_byUpperName.contains(upper))
                files.m_byUpperName.insert(upper, name);
        }
        return files;
    }

    // The path of the file with this name, as written or else ignoring letter case; empty
    // when the folder holds none. A name the listing leaves out (".BIN", the file of an
    // empty ROM name) is found as written only.
    QString find(const QString &name) const
    {
        if (m_names.contains(name) || (isHiddenName(name) && isExistingFile(m_folder + name)))
            return m_folder + name;
        const auto found = m_byUpperName.constFind(name.toUpper());
        return found == m_byUpperName.cend() ? QString() : m_folder + *found;
    }

private:
    QString m_folder;
    QSet<QString> m_names;
    QHash<QString, QString> m_byUpperName;
};

Expected<QByteArray> readMenuFile(const QString &path, qint64 &sizeOnCard)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Status::failure(
            couldNot(QStringLiteral("read"), path, QStringLiteral("It is not a regular file")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(couldNot(QStringLiteral("read"), path, file.errorString()));
    sizeOnCard = file.size();
    // Never more than 5000 records' worth, whatever the card holds.
    QByteArray bytes = file.read(std::min(sizeOnCard, MostMenuBytes));
    if (file.error() != QFileDevice::NoError)
        return Status::failure(couldNot(QStringLiteral("read"), path, file.errorString()));
    return bytes;
}

// A definition holds one line per field: a line break in a record's field (a CR LF pair, or
// a lone CR or LF) becomes one space, the field's width kept by its padding. Whether any did.
bool replaceLineBreaks(FixedField &field)
{
    const QString raw = field.raw();
    if (!raw.contains(u'\r') && !raw.contains(u'\n'))
        return false;
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    field.store(text);
    return true;
}

bool replaceLineBreaks(GameEntry &entry)
{
    bool any = false;
    for (FixedField *field : { &entry.MenuEntry, &entry.ROMName, &entry.Bankswitching, &entry.Startup })
        any = replaceLineBreaks(*field) || any;
    return any;
}

// "entry 1 ("One")", "entry 1 ("One") and entry 4 ("Four")", ...; past a few, how many more.
QString entriesText(QStringList entries)
{
    constexpr qsizetype MostNamed = 5;
    if (entries.size() > MostNamed) {
        const qsizetype more = entries.size() - MostNamed;
        entries.resize(MostNamed);
        return entries.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(more);
    }
    if (entries.size() < 2)
        return entries.join(QString());
    return entries.mid(0, entries.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + entries.last();
}

} // namespace

Expected<CardImport> importCard(const QString &destination)
{
    const QString folder = withTrailingSeparator(destination);
    const QString menuPath = resolveIgnoringCase(folder, QStringLiteral("MENU.VXM"));
    qint64 sizeOnCard = 0;
    auto menu = readMenuFile(menuPath, sizeOnCard);
    if (!menu)
        return menu.status();
    auto gameFiles = CardFolderFiles::list(folder, QStringLiteral("GAMES"));
    if (!gameFiles)
        return gameFiles.status();
    auto manualFiles = CardFolderFiles::list(folder, QStringLiteral("MANUALS"));
    if (!manualFiles)
        return manualFiles.status();

    CardImport import;
    const qsizetype records = menu->size() / MenuRecord::Size;
    int pathsTooLong = 0;
    QStringList withLineBreaks;
    // A path cut to the field's width would name another file: it is left out instead.
    auto storePath = [&](FixedField &field, const QString &path) {
        if (characterCount(path) > field.width()) {
            ++pathsTooLong;
            field.store(QString());
        } else {
            field.store(path);
        }
    };
    for (qsizetype k = 0; k < records; ++k) {
        GameEntry entry = entryOfRecord(QByteArrayView(*menu).sliced(k * MenuRecord::Size, MenuRecord::Size));
        if (replaceLineBreaks(entry))
            withLineBreaks.append(QStringLiteral("entry %1 (\"%2\")")
                                      .arg(k + 1)
                                      .arg(escapeControls(entry.MenuEntry.trimmed())));
        const QString romName = entry.ROMName.trimmed();
        // A name that is not a plain file name could reach outside the card's folders.
        const bool plainName = cardFileNameProblem(romName).isEmpty();
        storePath(
            entry.ROMFileName, plainName ? gameFiles->find(romName + QStringLiteral(".BIN")) : QString());
        storePath(entry.ManualFileName,
            plainName ? manualFiles->find(romName + QStringLiteral(".TXT")) : QString());
        import.table.Games.append(entry);
    }

    const qint64 wholeRecords = sizeOnCard / MenuRecord::Size;
    if (const qint64 rest = sizeOnCard % MenuRecord::Size; rest != 0)
        import.notes.append(QStringLiteral("\"%1\" ends with %2 not a whole record of %3; %4 left out.")
                                .arg(escapeControls(menuPath),
                                    rest == 1 ? QStringLiteral("1 byte that is")
                                              : QStringLiteral("%1 bytes that are").arg(rest))
                                .arg(MenuRecord::Size)
                                .arg(rest == 1 ? QStringLiteral("it was") : QStringLiteral("they were")));
    if (wholeRecords > GameTable::Capacity)
        import.notes.append(QStringLiteral("\"%1\" holds %2; only the first %3 were read, %4 left out.")
                                .arg(escapeControls(menuPath), gameCountText(qsizetype(wholeRecords)))
                                .arg(GameTable::Capacity)
                                .arg(wholeRecords - GameTable::Capacity));
    if (!withLineBreaks.isEmpty())
        import.notes.append(QStringLiteral("%1 of %2 in \"%3\" %4 line breaks, which a definition "
                                           "cannot hold; each became a space.")
                                .arg(withLineBreaks.size() == 1 ? QStringLiteral("The record")
                                                                : QStringLiteral("The records"),
                                    entriesText(withLineBreaks), escapeControls(menuPath),
                                    withLineBreaks.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold")));
    if (pathsTooLong > 0)
        import.notes.append(
            QStringLiteral("%1 on the card %2 longer than the %3 characters a definition holds; "
                           "%4 left empty.")
                .arg(pathsTooLong == 1 ? QStringLiteral("1 file path")
                                       : QStringLiteral("%1 file paths").arg(pathsTooLong),
                    pathsTooLong == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                .arg(GameEntry::ROMFileNameWidth)
                .arg(pathsTooLong == 1 ? QStringLiteral("it was") : QStringLiteral("they were")));
    return import;
}

} // namespace vexmire
