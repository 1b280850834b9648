#include "Commands.h"

// Commands whose core is still being built; each moves to a file of its own.
namespace vexmire::cli {

int runBurn(CliContext &context, const QStringList &) { return context.fail(QStringLiteral("burn is not available yet.")); }

} // namespace vexmire::cli
