// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Not a test of its own: tst_test_run runs it with the rows to run named on its command line
// and reads its exit status, as CTest does.
class TestRunProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passes() { QCOMPARE(1 + 1, 2); }
    void missingFacility()
    {
        VEXMIRE_REQUIRE_FACILITY(u"Not installed: the probe's imaginary tool."_s);
        QFAIL("a row that skipped went on");
    }
    void fails() { QFAIL("this row fails on purpose"); }
};

VEXMIRE_TEST_GUILESS_MAIN(TestRunProbe)
#include "test_run_probe.moc"
