// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexmire {

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, reported like any
// other failed write, instead of killing the process by SIGXFSZ half-way through a save.
// Both programs call it first thing in main().
void ignoreFileSizeSignal();

// Makes a write into a pipe whose reader has gone fail with EPIPE, so that the command says
// its output was cut short and exits 1, instead of dying by SIGPIPE without a word.
void ignoreClosedPipeSignal();

} // namespace vexmire
