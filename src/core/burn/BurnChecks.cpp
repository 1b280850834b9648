/*
 * Turns a table, a destination and the program folder into a checked burn plan, reading the disk
 * but changing nothing on it. planBurn() fills the plan from top to bottom and returns at the
 * first failure, so each step can rely on what the earlier ones set: the folder paths give the
 * copy targets, and the identities taken from sources and old files feed both the room sum and the
 * search for sources that the burn itself would delete. The small helpers before it compare files,
 * judge names and word the messages.
 */
#include "BurnChecks.h"

#include "CardCopy.h"
#include "MenuRecord.h"

#include "core/common/FileMessages.h"
#include "core/common/FileSystem.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vexmire {

namespace {

namespace fs = std::filesystem;

// The values index both BurnPlan::folders and folderNames(), so a change of order here must be
// made there too.
enum FolderIndex { Banking, Startup, Games, Manuals };

const std::array<QString, BurnPlan::FolderCount> &folderNames()
{
    static const std::array<QString, BurnPlan::FolderCount> names = { QStringLiteral("BANKING"),
        QStringLiteral("STARTUP"), QStringLiteral("GAMES"), QStringLiteral("MANUALS") };
    return names;
}

fs::path fsPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// The index counts from 0 and the message from 1: index 0 reads as entry 1. The title is filled in
// last, so a "%1" inside it stays as typed.
QString describeEntry(int index, const GameEntry &entry)
{
    return QStringLiteral("entry %1 (\"%2\")").arg(index + 1).arg(entry.MenuEntry.trimmed());
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

bool holdsControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

// The same file on disk: one canonical path, or one file by the system's own identity.
bool sameFile(const QString &a, const QString &b)
{
    // Equal paths count as one file even when nothing exists there: check 3 runs before the
    // sources are inspected, so missing files do get this far.
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // The canonical path of a missing file is empty; without the first test, two missing files
    // would pass as one.
    if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    std::error_code error;
    // Catches what paths cannot show, such as two hard links to one file. The error_code form does
    // not throw, and a failed comparison counts as different files.
    return fs::equivalent(fsPath(a), fsPath(b), error) && !error;
}

qint64 roundUpToBlock(qint64 size, qint64 block)
{
    // With blocks of 512, a size of 1000 gives 1511 / 512 = 2 blocks, so 1024; 1024 stays 1024 and
    // 0 stays 0. The block must be at least 1.
    return (size + block - 1) / block * block;
}

QString dataSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

struct StoredName
{
    int entryIndex;
    QString source;
    QString name;
};

// Check 3 for one folder: the first pair of entries that store different files under one
// name (ignoring letter case).
Status checkOneFilePerName(
    const GameTable &table, const CardFolder &folder, const QList<int> &entryOfCopy, const QString &what)
{
    QHash<QString, StoredName> byName;
    // entryOfCopy runs parallel to folder.copies: its item i is the table index of the entry
    // behind copy i.
    for (qsizetype i = 0; i < folder.copies.size(); ++i) {
        const CardFileCopy &copy = folder.copies.at(i);
        const QString name = copy.target.mid(copy.target.lastIndexOf(u'/') + 1);
        const QString key = name.toUpper();
        const auto found = byName.constFind(key);
        // The first copy under a name stays its holder, and later ones are compared with it.
        // "Alpha.BIN" and "ALPHA.BIN" share the key "ALPHA.BIN".
        if (found == byName.constEnd()) {
            byName.insert(key, { entryOfCopy.at(i), copy.source, name });
            continue;
        }
        // Two entries may share one source file; both copies stay in the plan.
        if (sameFile(found->source, copy.source))
            continue;
        const int first = found->entryIndex;
        const int second = entryOfCopy.at(i);
        return Status::failure(
            QStringLiteral("%1 and %2 would store different %3 under one name in \"%4\" (\"%5\" and \"%6\"). "
                           "Give one of them another ROM name.")
                .arg(capitalised(describeEntry(first, table.Games.at(first))),
                    describeEntry(second, table.Games.at(second)), what, folder.name, found->name, name));
    }
    return Status();
}

} // namespace

// Expects the trimmed name without its extension and reports the first problem it meets. An empty
// name passes, as no test here applies to it; its files are then stored as ".BIN" and ".TXT".
QString cardFileNameProblem(const QString &romName)
{
    if (romName == u"." || romName == u"..")
        return QStringLiteral("it names a folder");
    for (const QChar c : romName) {
        if (c == u'/')
            return QStringLiteral("it holds the path separator \"/\"");
        if (c == u'\0')
            return QStringLiteral("it holds a NUL character");
        if (isControl(c))
            return QStringLiteral("it holds a control character");
        if (QStringView(u"\"*:<>?\\|").contains(c))
            return QStringLiteral("it holds \"%1\"").arg(c);
    }
    // Windows takes these for devices whatever follows the first dot.
    QString base = romName.section(u'.', 0, 0);
    // Spaces before the dot do not hide a device name: "NUL .v2" gives the base "NUL ", cut here
    // to "NUL".
    while (base.endsWith(u' '))
        base.chop(1);
    static const QSet<QString> reserved = [] {
        QSet<QString> names { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL") };
        for (int n = 1; n <= 9; ++n) {
            names.insert(QStringLiteral("COM%1").arg(n));
            names.insert(QStringLiteral("LPT%1").arg(n));
        }
        return names;
    }();
    if (reserved.contains(base.toUpper()))
        return QStringLiteral("\"%1\" is a device name on Windows").arg(base);
    return QString();
}

Expected<BurnPlan> planBurn(const GameTable &table, const QString &destination, const QString &appFolder)
{
    BurnPlan plan;
    plan.destination = destination;

    // 1. The destination.
    {
        std::error_code error;
        const auto status = fs::status(fsPath(destination), error);
        // A missing path may be told by the status alone, with no error code set; ENOENT then
        // supplies the reason.
        if (error || !fs::exists(status))
            return Status::failure(couldNot(
                QStringLiteral("burn to"), destination, systemReason(error ? error.value() : ENOENT)));
        if (!fs::is_directory(status))
            return Status::failure(couldNot(QStringLiteral("burn to"), destination, systemReason(ENOTDIR)));
    }
    plan.menuFile = resolveIgnoringCase(destination, QStringLiteral("MENU.VXM"));
    if (QFileInfo(plan.menuFile).isDir())
        return Status::failure(couldNot(QStringLiteral("burn to"), destination,
            QStringLiteral("\"%1\" is a folder, and the burn needs a file of that name").arg(plan.menuFile)));
    plan.menuFileExists
        = QFileInfo(plan.menuFile).isFile() && !isHiddenName(lastPathComponent(plan.menuFile));
    // The size is needed later for the room it frees, the device and inode to recognise a source
    // that is this very file.
    if (plan.menuFileExists)
        plan.oldMenuFile = identityOf(plan.menuFile);
    for (int f = 0; f < BurnPlan::FolderCount; ++f) {
        CardFolder &folder = plan.folders.at(f);
        folder.name = folderNames().at(f);
        folder.path = resolveIgnoringCase(destination, folder.name);
        const QFileInfo info(folder.path);
        // A missing folder is no failure, since the burn creates it; only something else under
        // that name stops the plan.
        if (info.exists() && !info.isDir())
            return Status::failure(couldNot(QStringLiteral("burn to"), destination,
                QStringLiteral("\"%1\" is a file, and the burn needs a folder of that name")
                    .arg(folder.path)));
        folder.exists = info.isDir();
    }

    // The copies, in the order they are made.
    const QString games = plan.folders[Games].path + u'/';
    const QString manuals = plan.folders[Manuals].path + u'/';
    // These grow in step with the copy lists, one table index per copy. An entry with a manual but
    // no ROM image adds to the second only, so positions in the two lists can differ.
    QList<int> entryOfGame;
    QList<int> entryOfManual;
    for (int k = 0; k < table.GameCount(); ++k) {
        const GameEntry &entry = table.Games.at(k);
        const QString romName = entry.ROMName.trimmed();
        const QString rom = entry.ROMFileName.trimmed();
        const QString manual = entry.ManualFileName.trimmed();
        if (!rom.isEmpty()) {
            // The name on the card comes from the ROM name, not from the source file: "Alpha"
            // gives "Alpha.BIN" in "GAMES". The identity is a blank until check 4 fills it.
            plan.folders[Games].copies.append({ rom, games + romName + QStringLiteral(".BIN"), 0 });
            entryOfGame.append(k);
        }
        if (!manual.isEmpty()) {
            plan.folders[Manuals].copies.append({ manual, manuals + romName + QStringLiteral(".TXT"), 0 });
            entryOfManual.append(k);
        }
        // 2. Names on the card.
        if (!rom.isEmpty() || !manual.isEmpty()) {
            // An entry with neither file stores nothing on the card, so its ROM name is not
            // judged.
            const QString problem = cardFileNameProblem(romName);
            if (!problem.isEmpty())
                return Status::failure(
                    QStringLiteral("The ROM name \"%1\" of %2 cannot name a file on the card: %3.")
                        .arg(romName, describeEntry(k, entry), problem));
        }
    }

    // 3. One file per name.
    if (Status unique
        = checkOneFilePerName(table, plan.folders[Games], entryOfGame, QStringLiteral("ROM images"));
        !unique)
        return unique;
    // Needed besides the ROM image check: two entries may share an image under one ROM name and
    // still have different manuals.
    if (Status unique
        = checkOneFilePerName(table, plan.folders[Manuals], entryOfManual, QStringLiteral("manuals"));
        !unique)
        return unique;

    // 4. Sources, entries first, then the program folder's modules.
    auto inspectEntryFile = [&](CardFileCopy &copy, int k, const QString &what) -> Status {
        const GameEntry &entry = table.Games.at(k);
        if (holdsControl(copy.source))
            return Status::failure(
                QStringLiteral("The %1 path of %2 holds a control character, which no file name can hold.")
                    .arg(what, describeEntry(k, entry)));
        const auto identity = inspectSource(copy.source);
        if (!identity)
            return Status::failure(QStringLiteral("%1 It is the %2 of %3.")
                                       .arg(identity.message(), what, describeEntry(k, entry)));
        copy.identity = *identity;
        return Status();
    };
    for (qsizetype i = 0; i < plan.folders[Games].copies.size(); ++i) {
        if (Status ok
            = inspectEntryFile(plan.folders[Games].copies[i], entryOfGame.at(i), QStringLiteral("ROM image"));
            !ok)
            return ok;
    }
    for (qsizetype i = 0; i < plan.folders[Manuals].copies.size(); ++i) {
        if (Status ok = inspectEntryFile(
                plan.folders[Manuals].copies[i], entryOfManual.at(i), QStringLiteral("manual"));
            !ok)
            return ok;
    }
    // Modules belong to no entry, so a failure here is returned in its own words, with no entry
    // named.
    for (const int f : { Banking, Startup }) {
        CardFolder &folder = plan.folders.at(f);
        const QString modules = resolveIgnoringCase(appFolder, folder.name) + u'/';
        const auto names = listFolder(modules, QStringLiteral("*.*"));
        if (!names)
            return names.status();
        for (const QString &name : *names) {
            const QString source = modules + name;
            const auto identity = inspectSource(source);
            if (!identity)
                return identity.status();
            folder.copies.append({ source, folder.path + u'/' + name, *identity });
        }
    }

    // What the preparation deletes.
    for (CardFolder &folder : plan.folders) {
        if (!folder.exists)
            continue;
        const auto names = listFolder(folder.path + u'/', QStringLiteral("*.*"));
        if (!names)
            return names.status();
        for (const QString &name : *names)
            folder.staleFiles.append({ folder.path + u'/' + name, identityOf(folder.path + u'/' + name) });
    }
    // An entry with an empty ROM name was stored as ".BIN" / ".TXT", which listings pass over
    // as hidden; the burn's own leftovers go all the same.
    const std::pair<FolderIndex, QString> ownHiddenNames[]
        = { { Games, QStringLiteral(".BIN") }, { Manuals, QStringLiteral(".TXT") } };
    for (const auto &[index, name] : ownHiddenNames) {
        CardFolder &folder = plan.folders[index];
        if (!folder.exists)
            continue;
        const QString leftover = resolveIgnoringCase(folder.path + u'/', name);
        if (QFileInfo(leftover).isFile())
            folder.staleFiles.append({ leftover, identityOf(leftover) });
    }

    // 5. Room on the volume.
    const QStorageInfo volume(destination);
    if (volume.isValid() && volume.bytesTotal() > 0) {
        // A block size of 0 or less is raised to 1: roundUpToBlock() divides by it, and with 1
        // each size stays as it is.
        const qint64 block = qMax<qint64>(volume.blockSize(), 1);
        plan.menuBytes = menuFileBytes(table);
        qint64 written = roundUpToBlock(plan.menuBytes.size(), block);
        qint64 freed = roundUpToBlock(plan.oldMenuFile.size, block);
        for (const CardFolder &folder : plan.folders) {
            if (!folder.exists)
                written += block;
            // A name written twice (two entries, one file) takes its room once.
            QSet<QString> counted;
            for (const CardFileCopy &copy : folder.copies) {
                // Compared in upper case, as in check 3, so that two spellings of one name count
                // as one file.
                if (!counted.contains(copy.target.toUpper())) {
                    counted.insert(copy.target.toUpper());
                    written += roundUpToBlock(copy.identity.size, block);
                }
            }
            for (const StaleFile &stale : folder.staleFiles)
                freed += roundUpToBlock(stale.identity.size, block);
        }
        // With blocks of 4096, a menu of 5000 bytes (8192), one new folder (4096) and an old menu
        // of 3000 bytes (4096 freed) need 8192. The result is negative when more is deleted than
        // written, and the test then passes.
        const qint64 needed = written - freed;
        if (needed > volume.bytesAvailable())
            return Status::failure(
                QStringLiteral(
                    "There is not enough room on the drive of \"%1\": the burn needs %2, and %3 are free.")
                    .arg(destination, dataSize(needed), dataSize(volume.bytesAvailable())));
    }
    // Still empty when the room check was skipped; the plan carries the bytes in either case.
    if (plan.menuBytes.isEmpty())
        plan.menuBytes = menuFileBytes(table);

    // Sources that the deletions would destroy: a file that is deleted (also when reached
    // through a link), or a file in one of the emptied folders. Folder paths are compared
    // ignoring letter case too: on the card's file systems "games" and "GAMES" are one
    // folder, even where a driver gives the two spellings different identities.
    QSet<QPair<quint64, quint64>> deleted;
    // Only known identities go in, so that files without one are not taken for each other.
    if (plan.oldMenuFile.isKnown())
        deleted.insert({ plan.oldMenuFile.device, plan.oldMenuFile.inode });
    QSet<QString> emptied;
    for (const CardFolder &folder : plan.folders) {
        for (const StaleFile &stale : folder.staleFiles) {
            if (stale.identity.isKnown())
                deleted.insert({ stale.identity.device, stale.identity.inode });
        }
        // Empty for a folder that does not exist yet, in which no source can lie.
        const QString canonical = QFileInfo(folder.path).canonicalFilePath();
        if (!canonical.isEmpty())
            emptied.insert(withTrailingSeparator(canonical).toUpper());
    }
    const QString menuFile
        = plan.menuFileExists ? QFileInfo(plan.menuFile).canonicalFilePath().toUpper() : QString();
    // Keeps the canonical path of each source folder, an empty one included, so that a folder
    // shared by many sources is resolved once.
    QHash<QString, QString> canonicalParents;
    auto endangered = [&](const CardFileCopy &copy) {
        if (deleted.contains({ copy.identity.device, copy.identity.inode }))
            return true;
        const QString parent = FolderOf(copy.source);
        auto canonical = canonicalParents.constFind(parent);
        if (canonical == canonicalParents.constEnd()) {
            const QString resolved = QFileInfo(parent).canonicalFilePath();
            canonical = canonicalParents.insert(
                parent, resolved.isEmpty() ? QString() : withTrailingSeparator(resolved).toUpper());
        }
        // A parent that cannot be resolved cannot be matched by path, which leaves the identity
        // test above to decide.
        if (canonical->isEmpty())
            return false;
        // Only the direct parent is compared: with "/card/GAMES" emptied, a source
        // "/card/games/a.bin" matches as "/CARD/GAMES/", while one in "/card/GAMES/old" does not.
        // The second half finds the menu file by its path.
        return emptied.contains(*canonical)
            || (!menuFile.isEmpty() && *canonical + lastPathComponent(copy.source).toUpper() == menuFile);
    };
    QSet<QString> seen;
    for (const CardFolder &folder : plan.folders) {
        for (const CardFileCopy &copy : folder.copies) {
            // A source that several entries use is listed once, at its first copy.
            if (!seen.contains(copy.source) && endangered(copy))
                plan.endangeredSources.append(copy.source);
            seen.insert(copy.source);
        }
    }
    return plan;
}

} // namespace vexmire
