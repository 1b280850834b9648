// SPDX-License-Identifier: GPL-3.0-or-later
#include "CardCommands.h"

#include "BurnCommand.h"

#include "gui/app/Module1.h"
#include "gui/app/frmMain.h"
#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/MasterListSession.h"
#include "gui/identify/frmText.h"

#include "core/burn/operations/CardCheck.h"
#include "core/burn/operations/CardImport.h"
#include "core/common/FixedField.h"

#include <QPushButton>

#include <optional>

namespace vexmire::gui {

void runOpenCardCommand(frmMain &frame)
{
    const QString card = TrimField(DialogSeam::folderName(&frame));
    if (card.isEmpty())
        return;
    const auto imported = importCard(card);
    if (!imported) {
        DialogSeam::message(&frame, imported.message());
        return;
    }
    frmVXMDefinition *window = frame.openUntitledWindow();
    if (!window)
        return;
    window->table() = imported->table;
    window->RefreshGameList();
    for (const QString &note : imported->notes)
        DialogSeam::message(&frame, note);
}

void runCheckCardCommand(DefinitionView &window, QMdiArea &workspace)
{
    if (!askForCardLocation(window))
        return;
    std::optional<Expected<CardCheck>> check;
    {
        LongCommand command(window.widget(), QStringLiteral("Check card"));
        check.emplace(
            checkCard(window.table(), Module1::BurnLocation, Module1::AppFolder, command.callback()));
    }
    if (!check->ok()) {
        DialogSeam::message(window.widget(), check->message());
        return;
    }
    const CardCheck &result = check->value();
    if (result.cancelled)
        return;
    if (result.matches()) {
        DialogSeam::message(window.widget(), QStringLiteral("The card matches the definition."));
        return;
    }
    QStringList report;
    if (!result.leftAside.isEmpty())
        report.append(result.leftAside);
    report += result.lines();
    // The report window's lines end with CR LF.
    ReportText() = report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    showReportWindow(workspace)->cmdRefresh->click();
}

} // namespace vexmire::gui
