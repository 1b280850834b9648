// SPDX-License-Identifier: GPL-3.0-or-later
#include "BurnCommand.h"

#include "frmBurnTo.h"

#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/Module1.h"

#include "core/burn/operations/Burn.h"
#include "core/common/FileMessages.h"
#include "core/editor/ModuleCheck.h"

namespace vexmire::gui {

namespace {

void runOnCard(DefinitionView &window, CardWork work)
{
    if (!askForCardLocation(
            window, work == CardWork::Burn ? frmBurnTo::Purpose::Burn : frmBurnTo::Purpose::Update))
        return;
    // The accepted destination stays in BurnLocation whatever the outcome, so the next burn
    // offers it again.
    BurnOptions options;
    options.definitionFile = window.definitionFile();
    BurnResult result;
    for (;;) {
        {
            LongCommand command(window.widget(),
                work == CardWork::Burn ? QStringLiteral("Burn") : QStringLiteral("Update card"));
            command.showNow(lookingAtTheCard());
            result = command.run([&](const ProgressCallback &progress) {
                return workOnCard(
                    work, window.table(), Module1::BurnLocation, Module1::AppFolder, progress, options);
            });
        }
        // A destination that does not look like a card: the user decides, No touching nothing.
        if (!result.notACard.holdsFiles() || options.notACard)
            break;
        if (!DialogSeam::question(window.widget(), result.notACard.question()))
            return;
        options.notACard = true;
    }
    // The card may be complete and still hold no module that an entry names.
    QStringList parts;
    if (!result.note.isEmpty())
        parts.append(result.note);
    parts.append(result.message);
    if (result.outcome != BurnResult::Outcome::Refused) {
        if (const QString missing = missingModulesNote(window.table(), Module1::AppFolder); !missing.isEmpty())
            parts.append(missing);
    }
    DialogSeam::message(window.widget(), parts.join(QStringLiteral("\n\n")));
}

} // namespace

QString lookingAtTheCard()
{
    return QStringLiteral("Looking at \"%1\"").arg(escapeControls(Module1::BurnLocation));
}

bool askForCardLocation(DefinitionView &window, frmBurnTo::Purpose purpose)
{
    const QString kept = Module1::BurnLocation;
    frmBurnTo::showDialog(window.widget(), purpose);
    if (!Module1::BurnLocation.isEmpty())
        return true;
    Module1::BurnLocation = kept;
    return false;
}

void runBurnCommand(DefinitionView &window)
{
    runOnCard(window, CardWork::Burn);
}

void runUpdateCommand(DefinitionView &window)
{
    runOnCard(window, CardWork::Update);
}

} // namespace vexmire::gui
