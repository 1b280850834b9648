// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/SourceIdentity.h"

#include "core/common/FileIdentity.h"
#include "core/common/Progress.h"
#include "core/common/Result.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vexmire {

class ArchiveListings;
class ArchiveMemberStream;
class SourceReader;

// A file that the burn will read. Fails, naming the file, unless it exists, is a regular
// file (not a folder, not a device such as /dev/zero) and can be opened for reading. A path
// that leads into an archive is a member of it (inspectArchiveMember): its unpacked size and
// the archive's identity.
// `listings` reads each archive's list once for many members. `seen`, when given, receives
// the source's identity for the card's record from the same look (left unknown for a member).
Expected<FileIdentity> inspectSource(
    const QString &path, ArchiveListings *listings = nullptr, SourceIdentity *seen = nullptr);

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
        // The file system that holds fd. On a kernel file system also called, while the
        // copies go on, from a thread of CardCopy's own (never two calls at once).
        std::function<int(int fd)> syncFileSystem;

        static DriveSync system();
    };

    // How writes are made durable depends on the destination. On a kernel file system one
    // sync of that file system in flush() covers everything. Through a FUSE driver the
    // driver holds a file's bytes once its close() succeeded; its fsync writes the caches it
    // keeps for the whole volume (exFAT's allocation bitmap, say) and syncs its device, and a
    // system-wide sync reaches the device of a driver that has no fsync of its own.
    //
    // On a kernel file system, what was written is also sent on its way while the copying
    // goes on: after every few megabytes a sync of the file system starts in the background
    // (one at a time), so that the drive writes while the next files are read, instead of
    // waiting idle until the flush.
    explicit CardCopy(const QString &destinationFolder, DriveSync sync = DriveSync::system());
    // Waits for a sync still running in the background.
    ~CardCopy();
    CardCopy(const CardCopy &) = delete;
    CardCopy &operator=(const CardCopy &) = delete;

    // Replaces the target with a new file holding the source's bytes: what stood at the
    // target (a file, a link) is removed first, and the new file is opened without following
    // links or waiting on a FIFO. A target that is the source itself (another spelling, a
    // hard link) is left alone. A failed copy removes the half-written target. `moved` is
    // told of every chunk written (a few hundred kilobytes); when it answers false the copy
    // stops there, removes the half-written target and returns false. True: copied whole. A
    // source that is an archive member is unpacked straight into the target.
    Expected<bool> copy(const QString &source, const QString &target, const BytesMoved &moved = {});

    // Unpacks the member the stream stands at into each of the targets at once, each made
    // anew as copy() makes it: the member is read once however many targets it has. `moved`
    // is told of the bytes written to them all; stopped or failed, every half-written target
    // is removed, as by copy().
    Expected<bool> copyMember(ArchiveMemberStream &member, const QStringList &targets, const BytesMoved &moved = {});

    // Creates the target anew (as copy() does) with the bytes.
    Status write(const QString &target, QByteArrayView bytes);

    // Renames a file written through this copy (or any other file on the card); a flush
    // then makes the new name durable.
    Status rename(const QString &from, const QString &to);

    // Returns once the file or folder itself (its bytes, or the names it holds) has reached
    // the drive: its own fsync, lighter than flush() where the drive's other writes are many.
    // Through FUSE also the system-wide sync that reaches a driver without an fsync of its own.
    Status flushOne(const QString &path);
    // flushOne of each, in order, with one system-wide sync through FUSE for them all.
    Status flushTogether(const QStringList &paths);

    // Returns once everything written so far has reached the drive; fails also when a sync
    // made in the background since the last flush failed.
    Status flush();

    // How much is written before a sync starts in the background.
    static constexpr qint64 BackgroundSyncBytes = 8 << 20;

private:
    Expected<bool> copyUnpacked(SourceReader &in, const QString &target, const BytesMoved &moved);
    Expected<bool> copyBytes(
        int in, int out, qint64 size, const QString &source, const QString &target, const BytesMoved &moved);
    void noteWritten(qint64 bytes);
    void waitForBackgroundSync();

    QString m_folder;
    bool m_throughFuse = false;
    QString m_lastWritten;
    bool m_tryCopyRange = true;
    std::vector<char> m_buffer;
    DriveSync m_sync;
    // The destination opened before anything is written, so that its syncs report every
    // failure to write back since; -1 through FUSE, or when it cannot be opened.
    int m_folderFd = -1;
    qint64 m_writtenSinceSync = 0;
    std::thread m_backgroundSync;
    std::atomic<bool> m_backgroundSyncRunning = false;
    int m_backgroundSyncError = 0; // read once the thread has been joined
};

} // namespace vexmire
