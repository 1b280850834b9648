// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/common/DefinitionCommands.h"
#include "gui/common/DefinitionView.h"

#include "core/common/Result.h"
#include "core/definition/GameTable.h"
#include "core/definition/UnreadFileGuard.h"

#include <QStringList>
#include <QWidget>

class QPushButton;

namespace vexmire::gui {

class DefinitionReadAhead;
class GameListView;

// One definition as a list of its games, with the commands that change it. A child window
// of the frame; it owns its table for its whole life. In the list, Enter edits the selected
// entry, Delete deletes it, Ctrl+Up and Ctrl+Down move it.
class frmVXMDefinition : public QWidget, public DefinitionView
{
    Q_OBJECT

public:
    // Loads at once: takes its name from Module1::NextFileName and reads the file unless the
    // name begins with "Untitled", beside the window's thread and for at most DrivePatience.
    // See loadStatus() and loadNotes(). Add, Edit, Burn, Update, Add all and a drop of ROM
    // images run the given commands.
    explicit frmVXMDefinition(DefinitionCommands commands, QWidget *parent = nullptr);

    const Status &loadStatus() const { return m_loadStatus; }
    // After a failed load: the file was not there (its drive answered so).
    bool loadFoundNoFile() const { return m_loadFoundNoFile; }
    const QStringList &loadNotes() const { return m_loadNotes; }

    GameTable &table() override { return m_table; }
    const GameTable &table() const { return m_table; }
    const QString &DefinitionName() const { return m_definitionName; }

    int selectedIndex() const override;
    void setPendingSelection(int index) { m_pendingSelection = index; }

    enum class SaveMode { AskWhenUntitled, AskForName };
    // Writes the definition; asks for a file name when untitled (or always, for "Save as").
    // True when it was written; the window is then no longer modified. The write runs beside
    // the window's thread; a drive that does not answer within DrivePatience fails it.
    bool Save(SaveMode mode);

    // Modified from the first change to the table until a save succeeds; the caption then
    // ends with " *".
    bool isModified() const { return m_modified; }
    // Whether the window may close: true when unmodified; else asks "Save the changes to ...?"
    // and answers true for a save that succeeded or for Discard, false for Cancel or a save
    // that was cancelled or failed. A Discard holds until withdrawCloseAgreement(), so that
    // the close that follows does not ask again.
    bool agreeToClose();
    // A closing of several windows was stopped: a Discard given for it no longer holds.
    void withdrawCloseAgreement() { m_closeAgreed = false; }

    void RefreshGameList() override;
    void tableChanged() override;
    QWidget *widget() override { return this; }
    QString definitionFile() const override;
    void run(RoutedCommand command) override;

    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    GameListView *lstGameList = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdBurn = nullptr;
    QPushButton *cmdSort = nullptr;
    QPushButton *cmdAddAll = nullptr;

Q_SIGNALS:
    // The definition was written to this file.
    void definitionSaved(const QString &path);
    // Definition files were dropped on the window: they open as by Open.
    void definitionsDropped(const QStringList &paths);

protected:
    // Closing a modified window asks first (agreeToClose()); a refusal keeps it open.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Takes the read begun for the window's file, if it names one.
    void Load(DefinitionReadAhead *read);
    void runCommand(const DefinitionCommands::Command &command);
    void cmdDelete_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdSave_Click();
    void cmdSort_Click();
    void applyResizeRule();
    // Edit, Delete, Up and Down are greyed while no line is selected.
    void updateButtonStates();

    GameTable m_table;
    QString m_definitionName;
    int m_pendingSelection = -1;
    Status m_loadStatus;
    bool m_loadFoundNoFile = false;
    QStringList m_loadNotes;
    UnreadFileGuard m_unread;
    bool m_modified = false;
    bool m_closeAgreed = false;
    DefinitionCommands m_commands;
};

} // namespace vexmire::gui
