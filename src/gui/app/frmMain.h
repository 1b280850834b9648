// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMdiArea;
class QMdiSubWindow;

namespace vexmire::gui {

class DefinitionView;
class frmVXMDefinition;
class RecentMenu;
class WindowMenu;

// The main frame: the only top-level window; definition windows and the report window
// live in its workspace.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Creating the frame reads "settings.dat" of Module1::AppFolder.
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // Sets NextFileName and opens a new definition window on it. A file that cannot be
    // read gives its message and no window; `missing`, when given, then tells whether the
    // file was not there. Returns the window, or nullptr.
    frmVXMDefinition *openDefinitionWindow(const QString &name, bool *missing = nullptr);

    // A new untitled definition window, named as New names it.
    frmVXMDefinition *openUntitledWindow();

    // The definition window that is the active child, or nullptr.
    frmVXMDefinition *activeDefinition() const;
    // The active child as the routed menu items see it: a definition, or nullptr.
    DefinitionView *activeView() const;

    // The desktop session is ending. Where the session lets the program ask (`mayAsk`),
    // each modified window is asked about first, as on closing the frame; false when the
    // user cancelled, and the session should not end. Otherwise the destination is kept.
    bool endSession(bool mayAsk);
    // The platform's request to save before the session ends, answered by endSession():
    // the manager is released after asking and told to cancel the logout when the user
    // cancelled. A template so that tests can hand in a manager of their own, since only
    // the application makes a QSessionManager.
    template <typename SessionManager> void answerSessionEnd(SessionManager &manager)
    {
        const bool mayAsk = manager.allowsInteraction();
        const bool goOn = endSession(mayAsk);
        if (mayAsk)
            manager.release();
        if (!goOn)
            manager.cancel();
    }

    QAction *mnuNew = nullptr;
    QAction *mnuOpen = nullptr;
    RecentMenu *mnuOpenRecent = nullptr;
    QAction *mnuOpenCard = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuBurn = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuCheckCard = nullptr;
    QAction *mnuSort = nullptr;
    QAction *mnuAddAll = nullptr;
    QAction *mnuScanGames = nullptr;
    WindowMenu *mnuWindow = nullptr;
    QAction *mnuAbout = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Definition files dropped on the frame open as by Open.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void Form_Load();
    void openRecentDefinition(const QString &path);
    void openDefinitions(const QStringList &paths);
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    // The routed items (Save, Save as, Burn, Sort, Add all) are greyed while no definition
    // window is active.
    void updateRoutedItems();

    // Asks, for each modified definition window in the order they were opened, whether its
    // changes are saved or dropped (frmVXMDefinition::agreeToClose()); false at the first
    // that refuses, every earlier Discard then withdrawn.
    bool agreeToCloseAll();

    // Writes "settings.dat" as closing the frame does.
    Status storeSettings();

    QMdiArea *m_mdiArea = nullptr;
    QList<QPointer<QAction>> m_routedItems;
    bool m_settingsUnreadable = false;
};

} // namespace vexmire::gui
