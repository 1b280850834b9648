// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The shell's state around each GUI test. For the GUI tests only (links the GUI library).

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vexmire::test {

// Once per test executable, before the first window: the user settings (the recent
// definitions, the burn's eject box) go to a folder of this test program's own, removed as it
// ends, so that test programs run side by side do not change one another's.
void keepUserSettingsApart();

// Before each test: the shell's globals as at start (no program folder), every dialog answered
// through the seam with none queued and none recorded, no master list loaded and no report.
void resetShell();

// resetShell(), then a fresh temporary folder for the test; null when none could be made.
[[nodiscard]] std::unique_ptr<QTemporaryDir> resetShellWithFolder();

// After each test: runs the pending deleteLater() calls, then deletes every top-level widget
// still there.
// Returns the names ("class caption") of those it deleted; empty when the test left none.
[[nodiscard]] QStringList closeWindowsLeftBehind();

} // namespace vexmire::test

// Fails the calling test at its own line when a top-level window outlived it, naming the
// windows; they are closed either way, so that the next test starts clean.
#define VEXMIRE_VERIFY_NO_WINDOW_LEFT()                                                                      \
    do {                                                                                                     \
        const QStringList vexmireLeft_ = ::vexmire::test::closeWindowsLeftBehind();                          \
        QVERIFY2(vexmireLeft_.isEmpty(),                                                                     \
            qPrintable(QStringLiteral("top-level windows left behind: ") + vexmireLeft_.join(u", ")));       \
    } while (false)
