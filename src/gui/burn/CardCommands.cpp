// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommands.h"

#include "BurnCommand.h"

#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"

#include "core/burn/operations/CardCheck.h"
#include "core/editor/ModuleCheck.h"

#include <optional>

namespace vexmire::gui {

// True only when the card differs and the differences are in ReportText(): the frame then shows
// the report window and clicks its refresh. A cancelled dialog, a failed check and a matching card
// return false and leave the earlier report text as it was.
bool runCheckCardCommand(DefinitionView &window)
{
    if (!askForCardLocation(window, frmBurnTo::Purpose::Check))
        return false;
    std::optional<Expected<CardCheck>> check;
    {
        // Scoped so that the command is destroyed before a message below is shown; the result
        // outlives it in the optional.
        LongCommand command(window.widget(), QStringLiteral("Check card"));
        command.showNow(lookingAtTheCard());
        check.emplace(command.run([&](const ProgressCallback &progress) {
            return checkCard(window.table(), Module1::BurnLocation, Module1::AppFolder, progress);
        }));
    }
    if (!check->ok()) {
        DialogSeam::message(window.widget(), check->message());
        return false;
    }
    const CardCheck &result = check->value();
    // A cancelled check arrives as a value, not as an error, so it is sorted out before matches()
    // is asked, and ends without a message.
    if (result.cancelled)
        return false;
    // A card can match and still hold no module that an entry names.
    const QString missing = missingModulesNote(window.table(), Module1::AppFolder);
    if (result.matches()) {
        DialogSeam::message(window.widget(),
            missing.isEmpty() ? QStringLiteral("The card matches the definition.")
                              : QStringLiteral("The card matches the definition.\n\n") + missing);
        return false;
    }
    QStringList report;
    // Split so that the join below ends these lines with CR LF too.
    if (!missing.isEmpty())
        report += missing.split(u'\n');
    if (!result.leftAside.isEmpty())
        report.append(result.leftAside);
    report += result.lines();
    // The report window's lines end with CR LF.
    ReportText() = report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return true;
}

} // namespace vexmire::gui
