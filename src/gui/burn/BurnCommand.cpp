#include "BurnCommand.h"

#include "frmBurnTo.h"

#include "gui/app/Module1.h"
#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"

#include "core/burn/Burn.h"

namespace vexmire::gui {

void runBurnCommand(DefinitionView &window)
{
    const QString kept = Module1::BurnLocation;
    frmBurnTo::showDialog(window.widget());
    if (Module1::BurnLocation.isEmpty()) {
        Module1::BurnLocation = kept;
        return;
    }
    // The accepted destination stays in BurnLocation whatever the burn's outcome, so the
    // next burn offers it again.
    BurnResult result;
    {
        LongCommand command(window.widget(), QStringLiteral("Burn"));
        result
            = burnDefinition(window.table(), Module1::BurnLocation, Module1::AppFolder, command.callback());
    }
    DialogSeam::message(window.widget(),
        result.note.isEmpty() ? result.message : result.note + QStringLiteral("\n\n") + result.message);
}

} // namespace vexmire::gui
