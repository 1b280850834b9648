// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

namespace vexmire::test {

// A system tool, looked up also in the sbin folders that a user's PATH may leave out;
// empty when it is not installed.
QString findTool(const QString &name);

// Why a card image cannot be mounted here (a missing tool, no usable /dev/fuse, no free
// loop device); empty when it can. Each need is {tool, Debian package}.
QString missingForCards(const QList<QPair<QString, QString>> &tools, bool needsLoopDevice);

// Runs a tool by name; the result's exitCode is -1 when it could not be run.
ProcessResult runTool(const QString &name, const QStringList &arguments);

// A card file system in an image file, mounted through a FUSE driver; unmounted (and its
// loop device detached) when it goes. `problem` says what failed when it did not mount.
class MountedCard
{
public:
    enum class Kind { Fat32Fusefat, ExfatFuseOnLoop };
    enum class Access { ReadWrite, ReadOnly };

    // Why a card of this kind cannot be mounted here (its file system's tools, FUSE, and for
    // exFAT a loop device); `alsoNeeded` adds tools the test itself uses. Empty when it can.
    static QString missingFor(Kind kind, const QList<QPair<QString, QString>> &alsoNeeded = {});

    MountedCard(Kind kind, const QString &workFolder, qint64 sizeInBytes);
    ~MountedCard();
    MountedCard(const MountedCard &) = delete;
    MountedCard &operator=(const MountedCard &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &problem() const { return m_problem; }

    // The mount point, with a trailing separator.
    QString root() const { return m_mountPoint + u'/'; }
    const QString &image() const { return m_image; }
    // What the device holds: the loop device, or the image itself.
    QString device() const { return m_loopDevice.isEmpty() ? m_image : m_loopDevice; }

    // Unmounts; the image then holds all that the driver wrote.
    bool unmount();

    // Unmounts and mounts the image again through its driver, writable or read-only; what
    // was written stays on it. `problem` says what failed.
    bool remount(Access access);

private:
    bool mountDriver(Access access);
    bool fail(const QString &what, const ProcessResult &result);

    Kind m_kind;
    QString m_image;
    QString m_mountPoint;
    QString m_loopDevice;
    QString m_problem;
    bool m_mounted = false;
};

} // namespace vexmire::test
