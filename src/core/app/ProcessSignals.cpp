// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessSignals.h"

#include <csignal>

namespace vexmire {

// Compiles to nothing where SIGXFSZ is not defined; otherwise the setting holds process-wide.
void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void ignoreClosedPipeSignal()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace vexmire
