// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTest>

// How every test executable starts and what it reports. A row that needs something this
// machine lacks (FUSE, a loop device, an X server, root, a tool) skips, saying what is
// missing; where the environment variable CI is set, everything the tests need is installed,
// and the same row fails instead. An executable that failed nothing but skipped a row for a
// missing facility exits with SkipExitCode, which CTest counts as skipped (SKIP_RETURN_CODE);
// a failing row makes it exit 1 whatever else skipped.
namespace vexmire::test {

inline constexpr int SkipExitCode = 77;

// Whether a missing facility fails the row: the environment variable CI is set and not empty.
bool facilitiesRequired();

// Records that a row skipped for a missing facility (VEXMIRE_REQUIRE_FACILITY does it).
void noteFacilitySkip();

// Called by the main of every test before anything else runs, while there is one thread.
// `privateMounts` (the test is registered with MOUNTS) puts the process into a mount
// namespace of its own, so that its mounts are seen by it and its children only.
void prepareTestRun(bool privateMounts);

// Stops the test (qFatal) when it was not registered with MOUNTS: the mounting helpers call
// it, so that no test mounts where the other tests list the drives.
void requireMountingTest(const char *helper);

// What main returns for QTest::qExec's result.
int testExitCode(int qExecResult);

} // namespace vexmire::test

// Skips the current row when `problem` (what is missing, with its Debian package where there
// is one) is not empty; fails it instead where CI is set.
#define VEXMIRE_REQUIRE_FACILITY(problem)                                                                    \
    do {                                                                                                     \
        const QString vexmireMissing_ = (problem);                                                           \
        if (!vexmireMissing_.isEmpty()) {                                                                    \
            if (::vexmire::test::facilitiesRequired())                                                       \
                QFAIL(qPrintable(QStringLiteral("Missing where CI is set: ") + vexmireMissing_));            \
            ::vexmire::test::noteFacilitySkip();                                                             \
            QSKIP(qPrintable(vexmireMissing_));                                                              \
        }                                                                                                    \
    } while (false)

#ifdef VEXMIRE_TEST_MOUNTS
#define VEXMIRE_TEST_PRIVATE_MOUNTS true
#else
#define VEXMIRE_TEST_PRIVATE_MOUNTS false
#endif

#define VEXMIRE_TEST_MAIN_WITH(TestObject, ...)                                                              \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        ::vexmire::test::prepareTestRun(VEXMIRE_TEST_PRIVATE_MOUNTS);                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return ::vexmire::test::testExitCode(QTest::qExec(&tc, argc, argv));                                 \
    }

// In place of QTEST_MAIN (the application type follows the Qt modules linked, as there).
#define VEXMIRE_TEST_MAIN(TestObject) VEXMIRE_TEST_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
// In place of QTEST_GUILESS_MAIN.
#define VEXMIRE_TEST_GUILESS_MAIN(TestObject)                                                                \
    VEXMIRE_TEST_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
