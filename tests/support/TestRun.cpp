// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestRun.h"

#include "FaultInjection.h"

#include <QtGlobal>

namespace vexmire::test {

namespace {

struct RunState
{
    bool privateMounts = false;
    int facilitySkips = 0;
};

RunState &runState()
{
    static RunState state;
    return state;
}

} // namespace

bool facilitiesRequired()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

void noteFacilitySkip()
{
    ++runState().facilitySkips;
}

void prepareTestRun(bool privateMounts)
{
    runState().privateMounts = privateMounts;
    // unshare(CLONE_NEWNS) is refused once a second thread shares the file system context.
    // Without root the namespace stays shared; the tests' RESOURCE_LOCK then keeps mounting
    // tests apart, and the helpers that need root say so.
    if (privateMounts)
        enterPrivateMountNamespace();
}

void requireMountingTest(const char *helper)
{
    if (!runState().privateMounts)
        qFatal("%s mounts a volume, but this test is not registered with MOUNTS "
               "(vexmire_add_test in tests/CMakeLists.txt)",
            helper);
}

int testExitCode(int qExecResult)
{
    // qExec counts the failed rows; an exit status is taken modulo 256 and must not read as
    // the skip code.
    if (qExecResult != 0)
        return 1;
    return runState().facilitySkips > 0 ? SkipExitCode : 0;
}

} // namespace vexmire::test
