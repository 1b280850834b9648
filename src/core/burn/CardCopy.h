#pragma once

#include "FileIdentity.h"

#include "core/common/Result.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace vexmire {

// A file that the burn will read. Fails, naming the file, unless it exists, is a regular
// file (not a folder, not a device such as /dev/zero) and can be opened for reading.
Expected<FileIdentity> inspectSource(const QString &path);

// A file that the burn will delete; all zero when it cannot be looked at.
FileIdentity identityOf(const QString &path);

// Writes files onto a storage card as it is mounted: FAT32 and exFAT, also through FUSE
// drivers. Only the bytes are copied; permissions, owners and times are left to the drive,
// since those file systems or their drivers refuse them.
class CardCopy
{
public:
    // The calls through which flush() reaches the drive; tests hand in their own to see
    // which are made.
    struct DriveSync
    {
        std::function<int(int fd)> syncFile; // fsync of one file or folder
        std::function<void()> syncAll; // every file system of the machine
        std::function<int(int fd)> syncFileSystem; // the file system that holds fd

        static DriveSync system();
    };

    // How writes are made durable depends on the destination. On a kernel file system one
    // sync of that file system in flush() covers everything. Through a FUSE driver the
    // driver holds a file's bytes once its close() succeeded; its fsync writes the caches it
    // keeps for the whole volume (exFAT's allocation bitmap, say) and syncs its device, and a
    // system-wide sync reaches the device of a driver that has no fsync of its own.
    explicit CardCopy(const QString &destinationFolder, DriveSync sync = DriveSync::system());

    // Replaces the target with a new file holding the source's bytes: what stood at the
    // target (a file, a link) is removed first, and the new file is opened without following
    // links or waiting on a FIFO. A target that is the source itself (another spelling, a
    // hard link) is left alone. A failed copy removes the half-written target.
    Status copy(const QString &source, const QString &target);

    // Creates the target anew (as copy() does) with the bytes.
    Status write(const QString &target, QByteArrayView bytes);

    // Returns once everything written so far has reached the drive.
    Status flush();

private:
    QString m_folder;
    bool m_throughFuse = false;
    QString m_lastWritten;
    bool m_tryCopyRange = true;
    std::vector<char> m_buffer;
    DriveSync m_sync;
};

} // namespace vexmire
