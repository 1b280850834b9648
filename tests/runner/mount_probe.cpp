// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// Not a test of its own: tst_test_run starts it, built with and without MOUNTS, and looks at
// its mount from outside. It mounts a tmpfs, says where, and waits for a line on its input.
class MountProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mountsAndWaits()
    {
        VEXMIRE_REQUIRE_FACILITY(vexmire::test::mountProblem());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        vexmire::test::ScratchVolume volume(dir.filePath(u"volume"_s), 1 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        std::printf("MOUNTED %s\n", qPrintable(volume.root()));
        std::fflush(stdout);
        char line[8];
        QVERIFY(std::fgets(line, sizeof line, stdin));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(MountProbe)
#include "mount_probe.moc"
