// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenCardCommand.h"

#include "frmMain.h"

#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/definition/frmVXMDefinition.h"

#include "core/burn/operations/CardImport.h"
#include "core/common/FixedField.h"

namespace vexmire::gui {

void runOpenCardCommand(frmMain &frame)
{
    const QString card = TrimField(DialogSeam::folderName(&frame));
    if (card.isEmpty())
        return;
    // Read beside the window's thread: the card may be slow, or not answer at all.
    const auto imported = LongCommand(&frame, QStringLiteral("Open card")).run([&card](const ProgressCallback &) {
        return importCard(card);
    });
    if (!imported) {
        DialogSeam::message(&frame, imported.message());
        return;
    }
    frmVXMDefinition *window = frame.openUntitledWindow();
    if (!window)
        return;
    // Modified from the start: the imported games are in no definition file yet.
    window->table() = imported->table;
    window->tableChanged();
    for (const QString &note : imported->notes)
        DialogSeam::message(&frame, note);
}

} // namespace vexmire::gui
