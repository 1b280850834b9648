// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopyMissingFiles.h"

#include "core/common/FileMessages.h"
#include "core/common/FsPath.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vexmire {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument, so it serves both a saved errno and the value of a
// std::error_code.
Status failure(const QString &action, const fs::path &path, int errorNumber)
{
    return Status::failure(couldNot(action, fromFsPath(path), systemReason(errorNumber)));
}

// Has three outcomes: true when something is there, false with `error` cleared when nothing is,
// and false with `error` set when looking failed. Callers must therefore test `error` after a
// false. Links are not followed, so a dangling link counts as standing there.
bool standsThere(const fs::path &path, std::error_code &error)
{
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        error.clear();
        return false;
    }
    return !error;
}

// Moves `part` to `to` unless something appeared there meanwhile, which is then kept.
Status linkIn(const fs::path &part, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Status();
    // Kept in a local because the link and unlink calls below may overwrite errno.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a hard link cannot replace either.
        error = ::link(part.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    // Needed after a hard link, which leaves the file under both names, and after a failure, where
    // the partial name has no further use.
    if (::unlink(part.c_str()) != 0 && errno != ENOENT)
        return failure(QStringLiteral("delete"), part, errno);
    // EEXIST means that another file took the name since the check in copyFile; it stays, and that
    // counts as success.
    if (error != 0 && error != EEXIST)
        return failure(QStringLiteral("create"), to, error);
    return Status();
}

Status copyFile(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    if (standsThere(to, error))
        return Status();
    if (error)
        return failure(QStringLiteral("create"), to, error.value());
    // "a.txt" is first copied as ".a.txt.part" in the same folder, so moving it into place never
    // crosses file systems.
    const fs::path part = to.parent_path() / (u8"." + to.filename().u8string() + u8".part");
    // Overwriting lets a partial file left by an interrupted run be replaced instead of blocking
    // this one.
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::error_code ignored; // the copy's own failure is the one to tell
        fs::remove(part, ignored);
        return Status::failure(couldNot(
            QStringLiteral("copy \"%1\" to").arg(fromFsPath(from)), fromFsPath(to), systemReason(error.value())));
    }
    return linkIn(part, to);
}

} // namespace

Status copyMissingFiles(const QString &source, const QString &target)
{
    const fs::path from = fsPath(source);
    const fs::path to = fsPath(target);
    std::error_code error;
    fs::create_directories(to, error);
    if (error)
        return failure(QStringLiteral("create the folder"), to, error.value());
    if (!fs::is_directory(from, error))
        return Status();

    fs::recursive_directory_iterator entry(from, error);
    // The increment that takes an error code ends the loop on a failure instead of throwing; the
    // check after the loop reports it.
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        // With source "/s" and target "/t", the entry "/s/a/b.txt" is placed at "/t/a/b.txt".
        const fs::path placed = to / entry->path().lexically_relative(from);
        if (entry->is_directory(error)) {
            if (standsThere(placed, error)) {
                // Whatever the user keeps under a sample folder's name is theirs.
                if (!fs::is_directory(fs::symlink_status(placed, error)))
                    entry.disable_recursion_pending();
                continue;
            }
            // The walk meets a folder before its contents, so the folder stands when its files are
            // copied. A false result without an error means that the name was taken meanwhile,
            // which is reported as EEXIST.
            if (error || !fs::create_directory(placed, error))
                return failure(QStringLiteral("create the folder"), placed, error ? error.value() : EEXIST);
        } else if (const Status copied = copyFile(entry->path(), placed); !copied) {
            return copied;
        }
    }
    if (error)
        return failure(QStringLiteral("read the folder"), from, error.value());
    return Status();
}

} // namespace vexmire
