// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestSupport.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vexmire::test {

// A real UDisks2 service of the test's own: a system bus at an address in a temporary
// folder (dbus-daemon with the system configuration), systemd-udevd with its database and a
// rule of the test's own on a tmpfs over /run/udev, polkitd and udisksd with their state and
// mount points on tmpfs too; each started here, in a network namespace of the test's own, and
// ended by its pid, or by the kernel when the test dies. Needs root and a test registered with
// MOUNTS (the tmpfs, and the service's mounts, stay in the test's mount namespace). The test
// process and its children reach it through DBUS_SYSTEM_BUS_ADDRESS, which start() sets.
class UDisksSession
{
public:
    // What is missing for one here (root, a tool and its package); empty when nothing is.
    static QString missing();

    // `base` with a tail of this process's own (at most 16 characters in all, as ext4 allows).
    static QString labelOfThisRun(const QString &base);

    UDisksSession();
    ~UDisksSession();
    UDisksSession(const UDisksSession &) = delete;
    UDisksSession &operator=(const UDisksSession &) = delete;

    // Starts the services; the problem, or empty when UDisks2 answers.
    QString start();
    QString busAddress() const;

    // An ext4 file system of `megabytes` with `label` in an image on a loop device that the
    // test's udev rule marks as no system device, mounted through UDisks2. The device, or
    // empty (and `problem`) when it failed.
    QString addCard(const QString &label, int megabytes, QString &problem);
    // The mount point UDisks2 gave the device (with a trailing separator), or empty.
    QString mountPointOf(const QString &device) const;
    // Mounts the device through UDisks2 again; the problem, or empty.
    QString mount(const QString &device);
    // Runs udisksctl against the session's bus.
    ProcessResult udisksctl(const QStringList &arguments) const;

private:
    void stop();
    QString startDaemon(const QString &program, const QStringList &arguments);

    QTemporaryDir m_folder;
    QList<std::shared_ptr<QProcess>> m_daemons; // in the order started; ended in reverse
    struct LoopDevice
    {
        QString device;
        int held; // a descriptor that keeps it attached
    };
    QList<LoopDevice> m_loopDevices;
    QStringList m_tmpfsFolders; // the last mounted first
};

} // namespace vexmire::test
