#include "frmMain.h"

#include "Module1.h"

#include "gui/common/DialogSeam.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/FolderCommands.h"

#include "core/app/SettingsFile.h"
#include "core/common/FixedField.h"

#include <QApplication>
#include <QSessionManager>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>

namespace vexmire::gui {

namespace {
const QString kDefinitionFilter = QStringLiteral("Vexmire definition (*.vxn)|*.vxn");
}

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(DialogSeam::applicationTitle());
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdiArea);
    buildMenus();
    // The platform shutting down counts as closing the frame: the destination is kept.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        if (const Status saved = storeSettings(); !saved)
            DialogSeam::message(this, saved.message());
    });
    resize(twipsSize(9285, 7905, this) + QSize(0, menuBar()->sizeHint().height()));
    Form_Load();
}

void frmMain::buildMenus()
{
    // Captions without '&': no item has an access key or a shortcut.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = item(mnuFile, "mnuNew", QStringLiteral("New"));
    mnuOpen = item(mnuFile, "mnuOpen", QStringLiteral("Open"));
    mnuFile->addSeparator();
    mnuSave = item(mnuFile, "mnuSave", QStringLiteral("Save"));
    mnuSaveAs = item(mnuFile, "mnuSaveAs", QStringLiteral("Save as"));
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("Exit"));

    QMenu *mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuBurn = item(mnuTools, "mnuBurn", QStringLiteral("Burn to folder"));
    mnuTools->addSeparator();
    mnuSort = item(mnuTools, "mnuSort", QStringLiteral("Sort game list by description"));
    mnuTools->addSeparator();
    mnuAddAll = item(mnuTools, "mnuAddAll", QStringLiteral("Add all games from a folder"));
    mnuScanGames = item(mnuTools, "mnuScanGames", QStringLiteral("Scan games in a folder"));

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("About"));

    connect(mnuNew, &QAction::triggered, this, &frmMain::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(
        mnuSave, &QAction::triggered, this, [this] { pressActiveChildButton(QStringLiteral("cmdSave")); });
    connect(mnuSaveAs, &QAction::triggered, this, &frmMain::mnuSaveAs_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(
        mnuBurn, &QAction::triggered, this, [this] { pressActiveChildButton(QStringLiteral("cmdBurn")); });
    connect(
        mnuSort, &QAction::triggered, this, [this] { pressActiveChildButton(QStringLiteral("cmdSort")); });
    connect(mnuAddAll, &QAction::triggered, this,
        [this] { pressActiveChildButton(QStringLiteral("cmdAddAll")); });
    connect(mnuScanGames, &QAction::triggered, this, [this] { runScanCommand(*this); });
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::Form_Load()
{
    const auto stored = readBurnLocation(Module1::AppFolder);
    m_settingsUnreadable = !stored.ok();
    if (stored) {
        Module1::BurnLocation = *stored;
    } else {
        Module1::BurnLocation.clear();
        DialogSeam::message(this, stored.message());
    }
}

Status frmMain::storeSettings()
{
    // A file that could not be read may still hold the destination: it is replaced only by a
    // destination chosen since.
    if (m_settingsUnreadable && Module1::BurnLocation.isEmpty())
        return Status();
    return writeBurnLocation(Module1::AppFolder, Module1::BurnLocation);
}

frmVXMDefinition *frmMain::openDefinitionWindow(const QString &name)
{
    Module1::NextFileName = name;
    auto *window = new frmVXMDefinition;
    if (!window->loadStatus().ok()) {
        DialogSeam::message(this, window->loadStatus().message());
        delete window;
        return nullptr;
    }
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    for (const QString &note : window->loadNotes())
        DialogSeam::message(this, note);
    return window;
}

frmVXMDefinition *frmMain::activeDefinition() const
{
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    return active ? qobject_cast<frmVXMDefinition *>(active->widget()) : nullptr;
}

void frmMain::mnuNew_Click()
{
    ++Module1::UntitledCount;
    openDefinitionWindow(Module1::UntitledCount == 1
            ? QStringLiteral("Untitled")
            : QStringLiteral("Untitled %1").arg(Module1::UntitledCount));
}

void frmMain::mnuOpen_Click()
{
    const QString chosen = TrimField(DialogSeam::openFileName(this, kDefinitionFilter));
    if (chosen.isEmpty())
        return;
    openDefinitionWindow(chosen);
}

void frmMain::mnuSaveAs_Click()
{
    if (frmVXMDefinition *window = activeDefinition())
        window->Save(frmVXMDefinition::SaveMode::AskForName);
}

void frmMain::mnuExit_Click()
{
    // Leaves the event loop without closing the frame, so no closing step runs and
    // "settings.dat" is not written.
    QCoreApplication::exit(0);
}

void frmMain::mnuAbout_Click()
{
    DialogSeam::message(this,
        QStringLiteral("%1 %2\n\nProgram folder: %3\n(the master list \"vxmmasterlist.txt\" "
                       "and the module folders \"banking\" and \"startup\" belong here)")
            .arg(DialogSeam::applicationTitle(), QStringLiteral(VEXMIRE_VERSION), Module1::AppFolder));
}

void frmMain::pressActiveChildButton(const QString &buttonName)
{
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    if (!active || !active->widget())
        return;
    // Looked up by name, as the frame knows nothing of the child's type; the report
    // window has none of these buttons.
    if (auto *button = active->widget()->findChild<QPushButton *>(buttonName, Qt::FindDirectChildrenOnly))
        button->click();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    const Status saved = storeSettings();
    if (!saved)
        DialogSeam::message(this, saved.message());
    m_mdiArea->closeAllSubWindows();
    event->accept();
}

} // namespace vexmire::gui
