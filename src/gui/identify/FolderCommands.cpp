// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderCommands.h"

#include "frmText.h"
#include "gui/common/MasterListSession.h"

#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowPlacement.h"

#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/identify/AddAll.h"
#include "core/identify/ScanReport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <optional>

namespace vexmire::gui {

namespace {

// One filter, so that a folder holding only archives can be picked too.
const QString kRomFilter = QStringLiteral("*.bin *.zip *.7z|*.bin *.zip *.7z");
// A message names this many unknown images at most; a few thousand lines would not fit on
// any screen.
constexpr qsizetype kNamedUnknown = 20;

// The folder of the ROM image the user picks; empty when the dialog was cancelled.
QString pickRomFolder(QWidget *parent)
{
    const QString picked = TrimField(DialogSeam::openFileName(parent, kRomFilter));
    return picked.isEmpty() ? QString() : FolderOf(picked);
}

// Runs the work on the master list and the DAT files under the wait cursor, then says what it
// has to say: the master list's notice, the notes on DAT files and images that could not be
// read, then the failure. The result, unless it failed or was cancelled.
template <typename Result, typename Work>
std::optional<Result> runFolderCommand(QWidget *parent, const QString &title, Work work)
{
    QString notice;
    ContentLookup content = contentLookup();
    std::optional<Expected<Result>> result;
    {
        LongCommand longCommand(parent, title);
        const auto masterList = loadMasterList();
        if (!masterList) {
            result.emplace(masterList.status());
        } else {
            notice = masterList->notice;
            // The folder's listing and its images are read beside the window's thread.
            result.emplace(longCommand.run([&](const ProgressCallback &progress) {
                return work(RomLookup(*masterList->list, &content), progress);
            }));
        }
    }
    if (!notice.isEmpty())
        DialogSeam::message(parent, notice);
    if (const QStringList notes = content.notes(); !notes.isEmpty())
        DialogSeam::message(parent, notes.join(u'\n'));
    if (!result->ok()) {
        DialogSeam::message(parent, result->message());
        return std::nullopt;
    }
    if (result->value().cancelled)
        return std::nullopt;
    return std::move(*result).value();
}

// Games added change the table; none added leaves the window as it was.
void showAdded(DefinitionView &window, int gamesBefore)
{
    if (window.table().GameCount() != gamesBefore)
        window.tableChanged();
    else
        window.RefreshGameList();
}

// A folder added twice doubles its games: said with the count, as the CLI says it.
void showAlreadyHeld(DefinitionView &window, const AddAllResult &added)
{
    if (added.alreadyHeld > 0)
        DialogSeam::message(window.widget(),
            addAllSummary(added.added, window.table().GameCount()) + u' ' + alreadyHeldNote(added.alreadyHeld));
}

QString unknownImagesMessage(const QStringList &images)
{
    QString text = images.size() == 1
        ? QStringLiteral("The master list does not know this file; it was not added:")
        : QStringLiteral("The master list does not know these %1 files; they were not added:")
              .arg(images.size());
    for (const QString &image : images.mid(0, kNamedUnknown))
        text += QStringLiteral("\n\"%1\"").arg(escapeControls(image));
    if (images.size() > kNamedUnknown)
        text += QStringLiteral("\nand %1 more.").arg(images.size() - kNamedUnknown);
    return text;
}

} // namespace

frmText *showReportWindow(QMdiArea &workspace)
{
    frmText *window = reportWindow(workspace);
    QMdiSubWindow *sub = nullptr;
    if (window) {
        sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    } else {
        // Beside the definition the scan was started from, so that the report hides neither.
        const QMdiSubWindow *beside = workspace.activeSubWindow();
        window = new frmText;
        sub = workspace.addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(QString());
        placeBeside(
            workspace, *sub, beside, twipsSize(7200, 5400, window), frmText::minimumOuterSize(window));
    }
    window->show();
    if (sub) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        workspace.setActiveSubWindow(sub);
    }
    return window;
}

frmText *reportWindow(const QMdiArea &workspace)
{
    const QList<QMdiSubWindow *> subs = workspace.subWindowList();
    for (QMdiSubWindow *sub : subs) {
        // A closed window is hidden until its deletion is processed: it counts as gone.
        auto *window = qobject_cast<frmText *>(sub->widget());
        if (window && !sub->isHidden())
            return window;
    }
    return nullptr;
}

void runAddAllCommand(DefinitionView &window)
{
    QWidget *parent = window.widget();
    const QString folder = pickRomFolder(parent);
    if (folder.isEmpty())
        return;
    const int before = window.table().GameCount();
    const auto added = runFolderCommand<AddAllResult>(parent, QStringLiteral("Add all"),
        [&](const RomLookup &lookup, const ProgressCallback &progress) {
            return AddAllGames(window.table(), folder, lookup, progress);
        });
    if (!added)
        return;
    showAdded(window, before);
    showAlreadyHeld(window, *added);
    if (!added->notice.isEmpty())
        DialogSeam::message(parent, added->notice);
}

void runAddImagesCommand(DefinitionView &window, const QStringList &images)
{
    QWidget *parent = window.widget();
    const int before = window.table().GameCount();
    const auto added = runFolderCommand<AddAllResult>(parent, QStringLiteral("Add all"),
        [&](const RomLookup &lookup, const ProgressCallback &progress) {
            return Expected<AddAllResult>(AddRomImages(window.table(), images, lookup, progress));
        });
    if (!added)
        return;
    showAdded(window, before);
    showAlreadyHeld(window, *added);
    if (!added->unrecognised.isEmpty())
        DialogSeam::message(parent, unknownImagesMessage(added->unrecognised));
    if (!added->notice.isEmpty())
        DialogSeam::message(parent, added->notice);
}

void runScanCommand(QMdiArea &workspace)
{
    QWidget *parent = workspace.window();
    ReportText().clear();
    const QString folder = pickRomFolder(parent);
    if (folder.isEmpty())
        return;
    const auto outcome = runFolderCommand<ScanOutcome>(parent, QStringLiteral("Scan"),
        [&](const RomLookup &lookup, const ProgressCallback &progress) {
            return ScanFolder(folder, lookup, progress);
        });
    if (!outcome)
        return;
    ReportText() = outcome->report.ReportText();
    showReportWindow(workspace)->cmdRefresh->click();
}

} // namespace vexmire::gui
