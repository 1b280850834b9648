// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/BurnDestination.h"

#include "core/burn/card/CardEntryKind.h"

#include "core/common/DirectoryEntries.h"
#include "core/common/FixedField.h"
#include "core/common/FsPath.h"
#include "core/common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vexmire {

namespace {

// Works on the text alone: a relative path is completed from the current folder, and
// "/opt/app/../app/" becomes "/opt/app". Links are not resolved, and the folder need not exist.
QString cleanedAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Letter case is ignored whatever the file system does, so "/opt/App" and "/opt/app" count as one
// folder even where the disk tells them apart.
bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.toUpper() == b.toUpper();
}

// Paths that the system cannot compare, such as two that do not exist, count as different.
bool sameFolderOnDisk(const QString &a, const QString &b)
{
    std::error_code error;
    return std::filesystem::equivalent(fsPath(a), fsPath(b), error) && !error;
}

} // namespace

// acceptBurnLocation() gives this message for folders below the program folder as well.
QString sameFolderAsProgramMessage()
{
    return QStringLiteral("You cannot burn to the same folder as the program.");
}

QString emptyLocationMessage()
{
    return QStringLiteral("Please specify a location to burn the files to.");
}

// Goes from cheap to costly: the text as typed, the cleaned absolute paths, the folders' identity
// on disk, and last the canonical paths ignoring case. The first match decides.
bool isProgramFolder(const QString &location, const QString &appFolder)
{
    const QString typed = TrimField(location);
    const QString program = TrimField(appFolder);
    // An empty name matches nothing, which leaves an empty location to its own message in
    // acceptBurnLocation().
    if (typed.isEmpty() || program.isEmpty())
        return false;
    if (sameIgnoringCase(withTrailingSeparator(typed), withTrailingSeparator(program)))
        return true;
    if (sameIgnoringCase(cleanedAbsolute(typed), cleanedAbsolute(program)))
        return true;
    // Symbolic links, bind mounts and a file system that ignores letter case: ask the disk.
    if (sameFolderOnDisk(typed, program))
        return true;
    // A location that does not exist has an empty canonical path. Without the test, it would match
    // a program folder that is missing too.
    const QString typedCanonical = QFileInfo(typed).canonicalFilePath();
    return !typedCanonical.isEmpty()
        && sameIgnoringCase(typedCanonical, QFileInfo(program).canonicalFilePath());
}

namespace {

// The program folder's module folders (found ignoring letter case, links followed): a folder
// that is one of them by identity, through a bind mount or a link to it, lies in the program
// folder however it is named.
QList<std::filesystem::path> moduleFoldersOf(const QString &appFolder)
{
    QList<std::filesystem::path> folders;
    const auto entries = DirectoryEntries::read(withTrailingSeparator(TrimField(appFolder)));
    // When the program folder cannot be read, the list stays empty and isInsideProgramFolder()
    // relies on isProgramFolder() alone.
    if (!entries)
        return folders;
    for (const QString &name : { QStringLiteral("banking"), QStringLiteral("startup") }) {
        if (const DirectoryEntries::Entry *entry = findEntry(*entries, name);
            entry && entry->type == EntryType::Folder)
            folders.append(
                fsPath(withTrailingSeparator(TrimField(appFolder)) + QString::fromUtf8(entry->name)));
    }
    return folders;
}

// Catches what the walk up the path cannot: with the program's "banking" folder also mounted at
// "/mnt/x", nothing above "/mnt/x" is the program folder, yet "/mnt/x" itself is that module
// folder.
bool isModuleFolder(const QString &folder, const QList<std::filesystem::path> &moduleFolders)
{
    return std::any_of(
        moduleFolders.cbegin(), moduleFolders.cend(), [&](const std::filesystem::path &module) {
            std::error_code error;
            return std::filesystem::equivalent(fsPath(folder), module, error) && !error;
        });
}

} // namespace

bool isInsideProgramFolder(const QString &location, const QString &appFolder)
{
    const QString typed = TrimField(location);
    if (typed.isEmpty() || TrimField(appFolder).isEmpty())
        return false;
    // Read once before the walk, so that the program folder is not listed again for each folder
    // above the location.
    const QList<std::filesystem::path> moduleFolders = moduleFoldersOf(appFolder);
    // Also through a link to a folder below the program folder.
    const QStringList folders = pathAndFoldersAbove(typed);
    // One match on the way up is enough: "/opt/app/banking/new" is inside "/opt/app" because one
    // of the folders above it is the program folder.
    return std::any_of(folders.cbegin(), folders.cend(), [&](const QString &folder) {
        return isProgramFolder(folder, appFolder) || isModuleFolder(folder, moduleFolders);
    });
}

Expected<QString> acceptBurnLocation(const QString &location, const QString &appFolder)
{
    const QString trimmed = TrimField(location);
    if (isInsideProgramFolder(trimmed, appFolder))
        return Status::failure(sameFolderAsProgramMessage());
    // An empty location gets this far because isInsideProgramFolder() answers false for it.
    if (trimmed.toUpper().isEmpty())
        return Status::failure(emptyLocationMessage());
    // The separator is required later: refuseUnusableDestination() appends "MENU.VXM" and the
    // folder names directly to this text.
    return withTrailingSeparator(trimmed);
}

} // namespace vexmire
