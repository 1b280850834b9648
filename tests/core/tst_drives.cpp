// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/card/Drives.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;
using namespace Qt::StringLiterals;

// The drive reader on a mount table of the test's own, whose mount points lie in a temporary
// folder: what the burn destination dialog offers.
class TestDrives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row of the table is either a folder on offer or a reason to leave one out, so the one
    // comparison at the end checks the filter, the unescaping and the order together.
    void readsAMountTable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString r = test::folder(dir.path());
        for (const QString &folder : { u"card one"_s, u"fuse card"_s, u"exfat card"_s, u"Proc"_s, u"run"_s,
                 u"tab\tand\\slash"_s, u"UPPER"_s })
            QVERIFY(QDir(r).mkpath(folder));
        // The mount point exists but is a regular file, so its ext4 row must be dropped although
        // its type would pass.
        test::writeFile(r + u"hostname"_s, "a file bind-mounted over a file");
        const QByteArray root = QFile::encodeName(r);
        // Mount points carry octal escapes, and the doubled backslash in the source leaves one in
        // the file: 040 is a space, 011 a tab, 134 a backslash.
        test::writeFile(r + u"mounts"_s,
            "/dev/sda1 / ext4 rw,relatime 0 0\n"
            "proc "
                + root
                + "Proc proc rw 0 0\n"
                  "tmpfs "
                + root
                + "run tmpfs rw 0 0\n"
                  "/dev/sdb1 "
                + root
                + "card\\040one vfat rw 0 0\n"
                  "/dev/fuse "
                + root
                + "fuse\\040card fuse.fusefat rw 0 0\n"
                  "/dev/loop3 "
                + root
                + "exfat\\040card fuseblk rw 0 0\n"
                  "/dev/sda1 "
                + root
                + "hostname ext4 rw 0 0\n"
                  "/dev/sdc1 "
                + root
                + "gone vfat rw 0 0\n"
                  "/dev/sdd1 "
                + root
                + "tab\\011and\\134slash ext4 rw 0 0\n"
                  "/dev/sdd2 "
                + root
                + "UPPER TMPFS rw 0 0\n"
                  "/dev/sdb1 "
                + root
                + "card\\040one vfat rw 0 0\n"
                  "short line\n");

        // Table order is kept and a slash ends each path. Left out are proc, tmpfs in either case,
        // the file, the missing folder "gone", the repeated card row and the short line.
        QCOMPARE(drivesInMountTable(r + u"mounts"_s),
            QList<Drive>({ { u"/"_s }, { r + u"card one/"_s }, { r + u"fuse card/"_s }, { r + u"exfat card/"_s },
                { r + u"tab\tand\\slash/"_s } }));
    }

    void unreadableTableGivesNoDrives()
    {
        // A table that can't be opened gives an empty list, with no error for the caller to
        // handle.
        QCOMPARE(drivesInMountTable(u"/nonexistent/mounts"_s), QList<Drive>());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
