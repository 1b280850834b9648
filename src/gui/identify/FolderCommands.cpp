#include "FolderCommands.h"

#include "MasterListSession.h"
#include "frmText.h"

#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/LongCommand.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"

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

const QString kRomFilter = QStringLiteral("*.bin|*.bin");

// The folder of the ROM image the user picks; empty when the dialog was cancelled.
QString pickRomFolder(QWidget *parent)
{
    const QString picked = TrimField(DialogSeam::openFileName(parent, kRomFilter));
    return picked.isEmpty() ? QString() : FolderOf(picked);
}

// What a folder command learns under the wait cursor; the messages come after it.
template<typename Result>
struct FolderRun
{
    QString notice;
    std::optional<Expected<Result>> result;
    QString failure() const
    {
        return result && !result->ok() ? result->message() : QString();
    }
};

template<typename Result, typename Work>
FolderRun<Result> runUnderLongCommand(QWidget *parent, const QString &title, Work work)
{
    FolderRun<Result> run;
    LongCommand longCommand(parent, title);
    const auto masterList = loadMasterList();
    if (!masterList) {
        run.result.emplace(masterList.status());
        return run;
    }
    run.notice = masterList->notice;
    run.result.emplace(work(*masterList->list, longCommand.callback()));
    return run;
}

frmText *showReportWindow(frmMain &frame)
{
    frmText *window = reportWindow(frame);
    QMdiSubWindow *sub = nullptr;
    if (window) {
        sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    } else {
        window = new frmText;
        sub = frame.mdiArea()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(QString());
        // As large as suits a report, within the workspace where it can.
        sub->resize(twipsSize(7200, 5400, window).boundedTo(frame.mdiArea()->viewport()->size()));
        if (!frame.mdiArea()->viewport()->rect().contains(sub->geometry()))
            sub->move(0, 0);
    }
    window->show();
    if (sub) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        frame.mdiArea()->setActiveSubWindow(sub);
    }
    return window;
}

} // namespace

frmText *reportWindow(frmMain &frame)
{
    const QList<QMdiSubWindow *> subs = frame.mdiArea()->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        // A closed window is hidden until its deletion is processed: it counts as gone.
        auto *window = qobject_cast<frmText *>(sub->widget());
        if (window && !sub->isHidden())
            return window;
    }
    return nullptr;
}

void runAddAllCommand(frmVXMDefinition &window)
{
    const QString folder = pickRomFolder(&window);
    if (folder.isEmpty())
        return;
    const auto run = runUnderLongCommand<AddAllResult>(
        &window, QStringLiteral("Add all games from a folder"),
        [&](const MasterList &masterList, const ProgressCallback &progress) {
            return AddAllGames(window.table(), folder, masterList, progress);
        });
    if (!run.notice.isEmpty())
        DialogSeam::message(&window, run.notice);
    if (!run.failure().isEmpty()) {
        DialogSeam::message(&window, run.failure());
        return;
    }
    const AddAllResult &added = run.result->value();
    if (added.cancelled)
        return;
    window.RefreshGameList();
    if (!added.notice.isEmpty())
        DialogSeam::message(&window, added.notice);
}

void runScanCommand(frmMain &frame)
{
    ReportText().clear();
    const QString folder = pickRomFolder(&frame);
    if (folder.isEmpty())
        return;
    const auto run = runUnderLongCommand<ScanOutcome>(
        &frame, QStringLiteral("Scan games in a folder"),
        [&](const MasterList &masterList, const ProgressCallback &progress) {
            return ScanFolder(folder, masterList, progress);
        });
    if (!run.notice.isEmpty())
        DialogSeam::message(&frame, run.notice);
    if (!run.failure().isEmpty()) {
        DialogSeam::message(&frame, run.failure());
        return;
    }
    const ScanOutcome &outcome = run.result->value();
    if (outcome.cancelled)
        return;
    ReportText() = outcome.report.ReportText();
    showReportWindow(frame)->cmdRefresh->click();
}

} // namespace vexmire::gui
