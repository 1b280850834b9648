#include "ProcessSignals.h"

#include <csignal>

namespace vexmire {

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace vexmire
