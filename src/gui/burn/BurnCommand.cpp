#include "BurnCommand.h"

#include "frmBurnTo.h"

#include "gui/app/Module1.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/definition/frmVXMDefinition.h"

#include "core/burn/Burn.h"

namespace vexmire::gui {

void runBurnCommand(frmVXMDefinition &window)
{
    const QString kept = Module1::BurnLocation;
    frmBurnTo::showDialog(&window);
    if (Module1::BurnLocation.isEmpty()) {
        Module1::BurnLocation = kept;
        return;
    }
    // The accepted destination stays in BurnLocation whatever the burn's outcome, so the
    // next burn offers it again.
    BurnResult result;
    {
        LongCommand command(&window, QStringLiteral("Burn"));
        result
            = burnDefinition(window.table(), Module1::BurnLocation, Module1::AppFolder, command.callback());
    }
    DialogSeam::message(&window, result.message);
}

} // namespace vexmire::gui
