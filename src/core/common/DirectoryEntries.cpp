// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectoryEntries.h"

#include "FileMessages.h"
#include "FsPath.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace vexmire {

namespace {

#ifdef Q_OS_UNIX

Status listingFailure(const QString &folder, int errorNumber)
{
    return Status::failure(couldNot(QStringLiteral("list the folder"), folder, systemReason(errorNumber)));
}

bool isMissing(int errorNumber)
{
    // ENOTDIR counts too: the path, or a part of it before the last, names something that is not a
    // folder.
    return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

EntryType typeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    return EntryType::Other;
}

EntryType typeOfDirent(unsigned char type)
{
    // DT_UNKNOWN falls to Other here; read() then replaces that with what statEntry() finds.
    switch (type) {
    case DT_REG:
        return EntryType::File;
    case DT_DIR:
        return EntryType::Folder;
    case DT_LNK:
        return EntryType::Link;
    default:
        return EntryType::Other;
    }
}

// One more look at an entry, relative to the open folder so that no path is formed.
void statEntry(int folder, const char *name, bool followLink, EntryType &type, int &error)
{
    struct stat info;
    // With followLink a link is judged by what it leads to, so a dangling one becomes Unreachable
    // with ENOENT. Without it the link itself is described.
    if (::fstatat(folder, name, &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        type = EntryType::Unreachable;
        error = errno;
        return;
    }
    type = typeOfMode(info.st_mode);
}

// Closes the folder however the reading ends.
struct OpenFolder
{
    DIR *dir = nullptr;
    ~OpenFolder()
    {
        if (dir)
            ::closedir(dir);
    }
};

#endif

} // namespace

// Entries come in the order the system lists them, unsorted. Each entry's name is a view into the
// one buffer m_names, which is why the views are set only after the last name is in.
Expected<DirectoryEntries> DirectoryEntries::read(
    const QString &folder, LinkRule links, MissingFolder missing, const NameFilter &wanted)
{
    DirectoryEntries result;
#ifdef Q_OS_UNIX
    auto failure = [&](int errorNumber) -> Expected<DirectoryEntries> {
        // Only failures to open the folder pass through here; one that arises later, while
        // reading, is reported even under IsEmpty.
        if (missing == MissingFolder::IsEmpty && isMissing(errorNumber))
            return DirectoryEntries();
        return listingFailure(folder, errorNumber);
    };
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    // O_DIRECTORY makes opening a plain file fail with ENOTDIR, which isMissing() accepts.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return failure(errno);
    OpenFolder open;
    // On success the stream owns the descriptor and closedir() closes it; on failure it is still
    // ours to close.
    open.dir = ::fdopendir(descriptor);
    if (!open.dir) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(descriptor);
        return failure(error);
    }

    std::vector<qsizetype> offsets;
    for (;;) {
        // readdir() returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(open.dir);
        if (!entry) {
            if (errno != 0)
                return listingFailure(folder, errno);
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const qsizetype length = qsizetype(std::strlen(name));
        // Asked before the type is looked up, so a name that is not wanted costs no fstatat().
        if (wanted && !wanted(QByteArrayView(name, length)))
            continue;
        Entry item;
        item.name = QByteArrayView(name, length); // its place in m_names is set below
        item.type = typeOfDirent(entry->d_type);
        // Some file systems give no type. The link is not followed here, so that the next step
        // still sees it as one and sets viaLink.
        if (entry->d_type == DT_UNKNOWN)
            statEntry(descriptor, name, false, item.type, item.error);
        if (item.type == EntryType::Link && links == LinkRule::Follow) {
            item.viaLink = true;
            statEntry(descriptor, name, true, item.type, item.error);
        }
        // Offsets are kept instead of pointers because a growing m_names may move its bytes.
        // "a.bin" and "b" start at 0 and 6, the terminating NUL counted.
        offsets.push_back(result.m_names.size());
        result.m_names.append(name, length + 1);
        result.m_entries.push_back(item);
    }
    for (std::size_t i = 0; i < result.m_entries.size(); ++i) {
        Entry &item = result.m_entries[i];
        // Until now the view pointed into readdir()'s entry, which later reads may overwrite; only
        // its size is still used.
        item.name = QByteArrayView(result.m_names.constData() + offsets[i], item.name.size());
    }
#else
    namespace fs = std::filesystem;
    std::error_code error;
    // Reads error by reference, so it reports whichever step failed last before the call.
    auto failed = [&] {
        if (missing == MissingFolder::IsEmpty
            && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory))
            return Expected<DirectoryEntries>(DirectoryEntries());
        return Expected<DirectoryEntries>(Status::failure(
            couldNot(QStringLiteral("list the folder"), folder, QString::fromStdString(error.message()))));
    };
    fs::directory_iterator it(fsPath(folder.isEmpty() ? QStringLiteral(".") : folder), error);
    if (error)
        return failed();
    std::vector<qsizetype> offsets;
    // directory_iterator skips "." and ".." itself, so no test for them is needed.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return failed();
        const QByteArray name = QString::fromStdWString(it->path().filename().wstring()).toUtf8();
        if (wanted && !wanted(QByteArrayView(name)))
            continue;
        Entry item;
        item.name = QByteArrayView(name);
        std::error_code typeError;
        const fs::file_status own = it->symlink_status(typeError);
        // Under any rule but Follow a link keeps its own status and ends as Link below.
        item.viaLink = fs::is_symlink(own) && links == LinkRule::Follow;
        const fs::file_status status = item.viaLink ? it->status(typeError) : own;
        if (typeError) {
            item.type = EntryType::Unreachable;
            item.error = typeError.value();
        } else if (fs::is_symlink(status)) {
            item.type = EntryType::Link;
        } else if (fs::is_regular_file(status)) {
            item.type = EntryType::File;
        } else if (fs::is_directory(status)) {
            item.type = EntryType::Folder;
        }
        offsets.push_back(result.m_names.size());
        result.m_names.append(name).append('\0');
        result.m_entries.push_back(item);
    }
    // A failed increment turns the iterator into the end one, which leaves the loop as a complete
    // listing does; this test keeps a partial list from being returned.
    if (error)
        return failed();
    for (std::size_t i = 0; i < result.m_entries.size(); ++i) {
        Entry &item = result.m_entries[i];
        item.name = QByteArrayView(result.m_names.constData() + offsets[i], item.name.size());
    }
#endif
    return result;
}

} // namespace vexmire
