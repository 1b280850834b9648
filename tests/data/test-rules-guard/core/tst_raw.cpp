// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for CheckTestRules.cmake: a test that skips and starts the way the rules forbid.
void needsATool()
{
    QSKIP("no tool");
}
QTEST_GUILESS_MAIN(TestRaw)
