// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmMain.h"

#include "DefinitionCommandSet.h"
#include "OpenCardCommand.h"
#include "RecentDefinitions.h"
#include "RecentMenu.h"
#include "WindowMenu.h"

#include "gui/burn/CardCommands.h"
#include "gui/common/DefinitionView.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/DroppedFiles.h"
#include "gui/common/FileFilters.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowPlacement.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"
#include "gui/identify/frmText.h"

#include "core/app/SettingsFile.h"
#include "core/common/FixedField.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>

namespace vexmire::gui {

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(DialogSeam::applicationTitle());
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdiArea);
    setAcceptDrops(true);
    buildMenus();
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &frmMain::updateRoutedItems);
    updateRoutedItems();
    // The platform shutting down counts as closing the frame.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) { answerSessionEnd(manager); });
    resize(twipsSize(9285, 7905, this) + QSize(0, menuBar()->sizeHint().height()));
    Form_Load();
}

frmMain::~frmMain()
{
    RecentDefinitions::waitForWrites();
    // The workspace outlives this part of the frame and still reports its windows going.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

void frmMain::buildMenus()
{
    // Access keys in the captions ('&'), and the platform's usual keys for the usual commands.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys = {}) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        return action;
    };
    const auto routed = [&](QMenu *menu, const char *name, const QString &caption, RoutedCommand command,
                            const QKeySequence &keys = {}) {
        QAction *action = item(menu, name, caption, keys);
        m_routedItems.append(action);
        connect(action, &QAction::triggered, this, [this, command] {
            if (DefinitionView *view = activeView())
                view->run(command);
        });
        return action;
    };
    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = item(mnuFile, "mnuNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpen = item(mnuFile, "mnuOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuOpenRecent = new RecentMenu(mnuFile);
    mnuFile->addMenu(mnuOpenRecent);
    connect(mnuFile, &QMenu::aboutToShow, mnuOpenRecent, &RecentMenu::refresh);
    connect(mnuOpenRecent, &RecentMenu::definitionChosen, this, &frmMain::openRecentDefinition);
    mnuOpenCard = item(mnuFile, "mnuOpenCard", QStringLiteral("Open &card"));
    mnuFile->addSeparator();
    mnuSave = routed(
        mnuFile, "mnuSave", QStringLiteral("&Save"), RoutedCommand::Save, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = routed(mnuFile, "mnuSaveAs", QStringLiteral("Save &as"), RoutedCommand::SaveAs);
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuBurn = routed(mnuTools, "mnuBurn", QStringLiteral("&Burn to folder"), RoutedCommand::Burn);
    mnuUpdate = routed(mnuTools, "mnuUpdate", QStringLiteral("&Update card"), RoutedCommand::Update);
    mnuCheckCard = item(mnuTools, "mnuCheckCard", QStringLiteral("&Check card"));
    // Greyed with the routed items: it compares the card with the active definition.
    m_routedItems.append(mnuCheckCard);
    mnuTools->addSeparator();
    mnuSort = routed(
        mnuTools, "mnuSort", QStringLiteral("&Sort game list by description"), RoutedCommand::Sort);
    mnuTools->addSeparator();
    mnuAddAll = routed(
        mnuTools, "mnuAddAll", QStringLiteral("&Add all games from a folder"), RoutedCommand::AddAll);
    mnuScanGames = item(mnuTools, "mnuScanGames", QStringLiteral("Sca&n games in a folder"));

    mnuWindow = new WindowMenu(m_mdiArea, menuBar());
    menuBar()->addMenu(mnuWindow);

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("&About"), QKeySequence(Qt::Key_F1));

    connect(mnuNew, &QAction::triggered, this, &frmMain::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(mnuOpenCard, &QAction::triggered, this, [this] { runOpenCardCommand(*this); });
    connect(mnuCheckCard, &QAction::triggered, this, [this] {
        if (DefinitionView *view = activeView())
            if (runCheckCardCommand(*view))
                showReportWindow(*m_mdiArea)->cmdRefresh->click();
    });
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuScanGames, &QAction::triggered, this, [this] { runScanCommand(*m_mdiArea); });
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::Form_Load()
{
    const auto stored = readBurnLocation(Module1::AppFolder);
    // Kept for storeSettings(): after a failed read the empty BurnLocation means "unknown", not
    // "none chosen", and must not overwrite the file.
    m_settingsUnreadable = !stored.ok();
    if (stored) {
        Module1::BurnLocation = *stored;
    } else {
        Module1::BurnLocation.clear();
        DialogSeam::message(this, stored.message());
    }
}

// Success is also returned where nothing was written or the failure is already known, so callers
// show a message only for a status worth telling. After a failed read, an empty destination skips
// the write, while one chosen since is written.
Status frmMain::storeSettings()
{
    // A file that could not be read may still hold the destination: it is replaced only by a
    // destination chosen since.
    if (m_settingsUnreadable && Module1::BurnLocation.isEmpty())
        return Status();
    const Status written = writeBurnLocation(Module1::AppFolder, Module1::BurnLocation);
    // A program folder that could not be made was said at start; its settings file failing
    // for the same reason is not said again.
    if (!written && Module1::AppFolderFailureShown)
        return Status();
    return written;
}

frmVXMDefinition *frmMain::openDefinitionWindow(const QString &name, bool *missing)
{
    Module1::NextFileName = name;
    auto *window = new frmVXMDefinition(definitionCommandSet());
    if (!window->loadStatus().ok()) {
        if (missing)
            *missing = window->loadFoundNoFile();
        DialogSeam::message(this, window->loadStatus().message());
        delete window;
        return nullptr;
    }
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    sub->show();
    // Once shown, when the window has taken its least size.
    placeCascaded(*m_mdiArea, *sub);
    m_mdiArea->setActiveSubWindow(sub);
    connect(window, &frmVXMDefinition::definitionSaved, this, &RecentDefinitions::add);
    connect(window, &frmVXMDefinition::definitionsDropped, this, &frmMain::openDefinitions);
    // An untitled window has no file to remember.
    if (!name.startsWith(u"Untitled"))
        RecentDefinitions::addLater(name);
    for (const QString &note : window->loadNotes())
        DialogSeam::message(this, note);
    return window;
}

frmVXMDefinition *frmMain::activeDefinition() const
{
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    return active ? qobject_cast<frmVXMDefinition *>(active->widget()) : nullptr;
}

DefinitionView *frmMain::activeView() const
{
    // The report window is no definition: the routed items do nothing while it is active.
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    // DefinitionView is not a QObject, so qobject_cast cannot be used; dynamic_cast crosses from
    // the QWidget to that interface and gives nullptr for other children.
    return active ? dynamic_cast<DefinitionView *>(active->widget()) : nullptr;
}

void frmMain::updateRoutedItems()
{
    const bool canAct = activeView() != nullptr;
    // Each QPointer turns null if its action is deleted, hence the test before use.
    for (const QPointer<QAction> &action : std::as_const(m_routedItems)) {
        if (action)
            action->setEnabled(canAct);
    }
}

void frmMain::openRecentDefinition(const QString &path)
{
    // The failure message says why; a file that is gone leaves the list, one on a drive that
    // does not answer stays.
    bool missing = false;
    if (!openDefinitionWindow(path, &missing) && missing)
        RecentDefinitions::remove(path);
}

void frmMain::openDefinitions(const QStringList &paths)
{
    // Each path stands alone: one that fails shows its message and the remaining ones are still
    // tried.
    for (const QString &path : paths)
        openDefinitionWindow(path);
}

namespace {

QStringList definitionsAmong(QStringList files)
{
    files.removeIf([](const QString &file) { return !hasDefinitionExtension(file); });
    return files;
}

} // namespace

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!definitionsAmong(draggedFiles(event->mimeData())).isEmpty())
        event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    // Taken by their names, with no look at their drives: a folder so named is refused by
    // its read.
    const QStringList definitions = definitionsAmong(draggedFiles(event->mimeData()));
    if (definitions.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended, as a message may follow.
    QMetaObject::invokeMethod(
        this, [this, definitions] { openDefinitions(definitions); }, Qt::QueuedConnection);
}

frmVXMDefinition *frmMain::openUntitledWindow()
{
    // Counting from 0, the first window is "Untitled" and the second "Untitled 2".
    // openDefinitionWindow() tests for this prefix to keep such names out of the recent list.
    ++Module1::UntitledCount;
    return openDefinitionWindow(Module1::UntitledCount == 1
            ? QStringLiteral("Untitled")
            : QStringLiteral("Untitled %1").arg(Module1::UntitledCount));
}

void frmMain::mnuNew_Click()
{
    openUntitledWindow();
}

void frmMain::mnuOpen_Click()
{
    const QString chosen = TrimField(DialogSeam::openFileName(this, definitionFileFilter()));
    if (chosen.isEmpty())
        return;
    openDefinitionWindow(chosen);
}

void frmMain::mnuExit_Click()
{
    if (!agreeToCloseAll())
        return;
    // Leaves the event loop without closing the frame, so no closing step runs and
    // "settings.dat" is not written.
    QCoreApplication::exit(0);
}

bool frmMain::agreeToCloseAll()
{
    // Windows that have agreed in this round. Nothing is closed here, so a later refusal can still
    // take their agreement back.
    QList<frmVXMDefinition *> agreed;
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        auto *window = qobject_cast<frmVXMDefinition *>(sub->widget());
        // Passed over without a question: children that are not definitions, hidden subwindows and
        // unmodified definitions.
        if (!window || sub->isHidden() || !window->isModified())
            continue;
        // The question is asked over the window it is about.
        m_mdiArea->setActiveSubWindow(sub);
        if (!window->agreeToClose()) {
            // With A, B and C modified, if A agrees and B refuses, A's agreement is withdrawn, C
            // is never asked and all three stay open.
            for (frmVXMDefinition *earlier : std::as_const(agreed))
                earlier->withdrawCloseAgreement();
            return false;
        }
        agreed.append(window);
    }
    return true;
}

bool frmMain::endSession(bool mayAsk)
{
    // The short circuit matters: with mayAsk false no question may appear, so agreeToCloseAll() is
    // not called.
    if (mayAsk && !agreeToCloseAll())
        return false;
    // A failed write is reported but does not hold up the session's end.
    if (const Status saved = storeSettings(); !saved)
        DialogSeam::message(this, saved.message());
    return true;
}

void frmMain::mnuAbout_Click()
{
    // The three values go into one arg() call, which replaces them in a single pass; chained calls
    // would also replace a "%1" occurring in the folder's path.
    DialogSeam::message(this,
        QStringLiteral("%1 %2\n\nProgram folder: %3\n(the master list \"vxmmasterlist.txt\" "
                       "and the module folders \"banking\" and \"startup\" belong here)")
            .arg(DialogSeam::applicationTitle(), QStringLiteral(VEXMIRE_VERSION), Module1::AppFolder));
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Nothing is written, and every window stays, until each modified one has agreed.
    if (!agreeToCloseAll()) {
        event->ignore();
        return;
    }
    // A failure here gives a message only, and the frame still closes.
    const Status saved = storeSettings();
    if (!saved)
        DialogSeam::message(this, saved.message());
    // Comes after the agreements, so each visible modified definition has already answered through
    // agreeToClose().
    m_mdiArea->closeAllSubWindows();
    event->accept();
}

} // namespace vexmire::gui
