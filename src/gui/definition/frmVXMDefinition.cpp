// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmVXMDefinition.h"

#include "DefinitionFileInTime.h"

#include "gui/common/AnsweredInTime.h"
#include "gui/common/ChildWindowSize.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/DroppedFiles.h"
#include "gui/common/FileFilters.h"
#include "gui/common/Fonts.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/GameListView.h"

#include "core/burn/card/Drives.h"
#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/definition/DefinitionFile.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <optional>

namespace vexmire::gui {

namespace {

// Shows the games of one definition as a list and turns buttons, list keys, routed commands and
// drops into changes of its table. The list's rows stand in table order, so a selected row is also
// the index into the table. A change to the table is followed by tableChanged(), which marks the
// window modified and rebuilds the list; a row to select afterwards is set before that call.
// Commands that need other parts of the program come in as callbacks and get this window as their
// argument. Saving and closing share Save(), which alone clears the modified mark.
constexpr int kMinimumWidthTwips = 5175;
// At 96 DPI the two limits are 345 by 249 pixels; applyResizeRule passes them on for the outer
// window.
constexpr int kMinimumHeightTwips = 3735;

// Looks at the first eight characters only and minds letter case: "Untitled2" counts as untitled,
// "untitled" does not. Such a name is never read as a file, and Save asks for another.
bool isUntitledName(const QString &name)
{
    return name.left(8) == u"Untitled";
}

// Qt reads "[*]" in a title as the place of its modified mark; doubled, it shows as it is.
// The window's own mark is plain text after the name, so that a name holding "[*]" never
// shows or hides it.
QString captionFor(const QString &name, bool modified)
{
    QString caption = name;
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return modified ? caption + QStringLiteral(" *") : caption;
}

} // namespace

frmVXMDefinition::frmVXMDefinition(DefinitionCommands commands, QWidget *parent)
    : QWidget(parent)
    , m_commands(std::move(commands))
{
    // Begun before the window is built, which takes about as long as reading a full definition.
    std::optional<DefinitionReadAhead> read;
    if (!isUntitledName(Module1::NextFileName))
        read.emplace(Module1::NextFileName);

    const auto button = [this](const char *name, const QString &caption, int left, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twipsRect(left, top, 855, 375, this));
        return b;
    };
    lstGameList = new GameListView(m_table, this);
    lstGameList->setObjectName(QStringLiteral("lstGameList"));
    lstGameList->setGeometry(twipsRect(120, 600, 4815, 2220, this));
    lstGameList->setFont(courierNewFont(12));
    lstGameList->setSelectionMode(QAbstractItemView::SingleSelection);
    lstGameList->setUniformItemSizes(true);

    cmdAdd = button("cmdAdd", QStringLiteral("Add"), 120, 120);
    cmdEdit = button("cmdEdit", QStringLiteral("Edit"), 1080, 120);
    cmdDelete = button("cmdDelete", QStringLiteral("Delete"), 2040, 120);
    cmdUp = button("cmdUp", QStringLiteral("Up"), 3000, 120);
    cmdDown = button("cmdDown", QStringLiteral("Down"), 3960, 120);
    cmdSave = button("cmdSave", QStringLiteral("save"), 0, 3000);
    cmdBurn = button("cmdBurn", QStringLiteral("burn"), 960, 3000);
    cmdSort = button("cmdSort", QStringLiteral("sort"), 1920, 3000);
    cmdAddAll = button("cmdAddAll", QStringLiteral("add all"), 2880, 3000);
    for (QPushButton *hidden : { cmdSave, cmdBurn, cmdSort, cmdAddAll })
        hidden->hide();

    setTabOrder(lstGameList, cmdAdd);
    setTabOrder(cmdAdd, cmdEdit);
    setTabOrder(cmdEdit, cmdDelete);
    setTabOrder(cmdDelete, cmdUp);
    setTabOrder(cmdUp, cmdDown);

    connect(cmdAdd, &QPushButton::clicked, this, [this] { runCommand(m_commands.add); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { runCommand(m_commands.edit); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmVXMDefinition::cmdDelete_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmVXMDefinition::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmVXMDefinition::cmdDown_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmVXMDefinition::cmdSave_Click);
    connect(cmdSort, &QPushButton::clicked, this, &frmVXMDefinition::cmdSort_Click);
    connect(cmdBurn, &QPushButton::clicked, this, [this] { runCommand(m_commands.burn); });
    connect(cmdAddAll, &QPushButton::clicked, this, [this] { runCommand(m_commands.addAll); });
    connect(lstGameList, &GameListView::lineDoubleClicked, cmdEdit, &QPushButton::click);
    connect(lstGameList, &GameListView::selectedLineChanged, this, &frmVXMDefinition::updateButtonStates);
    lstGameList->installEventFilter(this);
    // Opening or activating the window puts the keyboard on the list.
    setFocusProxy(lstGameList);
    setAcceptDrops(true);

    Load(read ? &*read : nullptr);
}

void frmVXMDefinition::Load(DefinitionReadAhead *read)
{
    m_pendingSelection = -1;
    m_definitionName = Module1::NextFileName;
    m_table = GameTable();
    lstGameList->refresh();
    setWindowTitle(captionFor(m_definitionName, m_modified));
    updateButtonStates();
    if (read) {
        auto [answer, missing] = read->answer();
        if (!answer) {
            m_loadStatus = answer.status();
            m_loadFoundNoFile = missing;
            return;
        }
        m_unread.noteRead(m_definitionName, *answer);
        m_table = std::move(answer->table);
        m_loadNotes = answer->notes;
    }
    RefreshGameList();
}

// An untitled definition has no file, which callers see as an empty string.
QString frmVXMDefinition::definitionFile() const
{
    return isUntitledName(m_definitionName) ? QString() : m_definitionName;
}

// A command that was not supplied does nothing.
void frmVXMDefinition::runCommand(const DefinitionCommands::Command &command)
{
    if (command)
        command(*this);
}

int frmVXMDefinition::selectedIndex() const
{
    return lstGameList->selectedRow();
}

void frmVXMDefinition::RefreshGameList()
{
    // The rebuild keeps the scroll position, so that a Delete far down a long list does not
    // jump back to its top.
    const int topLine = lstGameList->indexAt(QPoint(0, 0)).row();
    lstGameList->setUpdatesEnabled(false);
    lstGameList->refresh();
    if (topLine > 0 && topLine < lstGameList->count())
        lstGameList->scrollToRow(topLine, QAbstractItemView::PositionAtTop);
    lstGameList->setUpdatesEnabled(true);
    setWindowTitle(captionFor(m_definitionName, m_modified));
    if (m_pendingSelection >= 0 && m_pendingSelection < lstGameList->count()) {
        lstGameList->setCurrentRow(m_pendingSelection, QItemSelectionModel::ClearAndSelect);
        lstGameList->scrollToRow(m_pendingSelection);
    } else {
        lstGameList->clearSelection();
    }
    m_pendingSelection = -1;
    updateButtonStates();
}

// The mark is set before the refresh because the refresh writes the caption from it.
void frmVXMDefinition::tableChanged()
{
    m_modified = true;
    RefreshGameList();
}

void frmVXMDefinition::updateButtonStates()
{
    const bool selected = selectedIndex() >= 0;
    for (QPushButton *button : { cmdEdit, cmdDelete, cmdUp, cmdDown })
        button->setEnabled(selected);
}

// Commands that have a button are sent through it, so they act exactly as a click does and a
// disabled button stops them. Save as and Update have none and are called directly.
void frmVXMDefinition::run(RoutedCommand command)
{
    switch (command) {
    case RoutedCommand::Save:
        cmdSave->click();
        break;
    case RoutedCommand::SaveAs:
        Save(SaveMode::AskForName);
        break;
    case RoutedCommand::Burn:
        cmdBurn->click();
        break;
    case RoutedCommand::Update:
        runCommand(m_commands.update);
        break;
    case RoutedCommand::Sort:
        cmdSort->click();
        break;
    case RoutedCommand::AddAll:
        cmdAddAll->click();
        break;
    }
}

bool frmVXMDefinition::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstGameList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the number pad carries the keypad modifier; without masking it out, it
        // would not match NoModifier.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QPushButton *pressed = nullptr;
        if (modifiers == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            pressed = cmdEdit;
        else if (modifiers == Qt::NoModifier && key->key() == Qt::Key_Delete)
            pressed = cmdDelete;
        else if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Up)
            pressed = cmdUp;
        else if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Down)
            pressed = cmdDown;
        if (pressed) {
            // A greyed button ignores the press, as it ignores a click.
            pressed->click();
            // The key counts as handled even when the button was greyed, so the list does not go
            // on to use Ctrl+Up, for instance, for its own navigation.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmVXMDefinition::dragEnterEvent(QDragEnterEvent *event)
{
    if (!draggedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmVXMDefinition::dropEvent(QDropEvent *event)
{
    QStringList definitions;
    QStringList images;
    for (const QString &file : draggedFiles(event->mimeData()))
        (hasDefinitionExtension(file) ? definitions : images).append(file);
    // A definition is taken by its name, with no look at its drive: a folder so named is
    // refused by its read.
    images = withoutFolders(images);
    if (definitions.isEmpty() && images.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended, so that the program the files came from is not kept waiting
    // while a message or the progress is shown.
    QMetaObject::invokeMethod(
        this,
        [this, definitions, images] {
            if (!images.isEmpty() && m_commands.addImages)
                m_commands.addImages(*this, images);
            if (!definitions.isEmpty())
                Q_EMIT definitionsDropped(definitions);
        },
        Qt::QueuedConnection);
}

// Sets no pending row, so after a delete nothing is selected unless a caller had set one.
void frmVXMDefinition::cmdDelete_Click()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    m_table.removeAt(index);
    tableChanged();
}

void frmVXMDefinition::cmdUp_Click()
{
    const int index = selectedIndex();
    if (index < 1)
        return;
    m_table.move(index, index - 1);
    m_pendingSelection = index - 1;
    tableChanged();
}

void frmVXMDefinition::cmdDown_Click()
{
    const int index = selectedIndex();
    if (index < 0 || index + 1 >= m_table.GameCount())
        return;
    m_table.move(index, index + 1);
    m_pendingSelection = index + 1;
    tableChanged();
}

void frmVXMDefinition::cmdSort_Click()
{
    m_table.sortByMenuEntry();
    tableChanged();
}

void frmVXMDefinition::cmdSave_Click()
{
    Save(SaveMode::AskWhenUntitled);
}

bool frmVXMDefinition::Save(SaveMode mode)
{
    QString target = m_definitionName;
    if (mode == SaveMode::AskForName || isUntitledName(m_definitionName)) {
        target = TrimField(DialogSeam::saveFileName(this, definitionFileFilter()));
        if (target.isEmpty())
            return false;
    }
    // The first save over a file that was not read whole would lose what the read left out.
    // Whether the target is that file is a look at its drive, taken beside the window's thread.
    const int games = m_table.GameCount();
    const auto asked = answeredInTime(
        [guard = m_unread, target, games] { return guard.questionBefore(target, games); }, DrivePatience);
    if (!asked) {
        DialogSeam::message(this, driveNotAnswering(QStringLiteral("write"), target));
        return false;
    }
    const QString &question = *asked;
    if (!question.isEmpty() && !DialogSeam::question(this, question))
        return false;
    const Status saved = writeDefinitionInTime(target, m_table);
    if (!saved) {
        // The name stays as it was: an untitled definition has no file until a save succeeds,
        // so the next Save asks again.
        DialogSeam::message(this, saved.message());
        return false;
    }
    // A question asked means the target is the file read in part, now replaced whole.
    if (!question.isEmpty())
        m_unread = UnreadFileGuard();
    m_definitionName = target;
    m_modified = false;
    setWindowTitle(captionFor(m_definitionName, m_modified));
    Q_EMIT definitionSaved(target);
    return true;
}

bool frmVXMDefinition::agreeToClose()
{
    // An earlier Discard answers for the close event that follows, so the user is not asked twice.
    if (!m_modified || m_closeAgreed)
        return true;
    const QString question = QStringLiteral("Save the changes to \"%1\"?").arg(escapeControls(m_definitionName));
    switch (DialogSeam::saveChoice(this, question)) {
    case DialogSeam::SaveChoice::Save:
        // A save that is cancelled or fails keeps the window open.
        return Save(SaveMode::AskWhenUntitled);
    case DialogSeam::SaveChoice::Discard:
        // The window stays modified; only the agreement is remembered, and
        // withdrawCloseAgreement() can take it back.
        m_closeAgreed = true;
        return true;
    case DialogSeam::SaveChoice::Cancel:
        break;
    }
    return false;
}

// Also reached when agreeToClose() was called beforehand for this window; it then returns true at
// once after a save or a Discard.
void frmVXMDefinition::closeEvent(QCloseEvent *event)
{
    if (agreeToClose())
        event->accept();
    else
        event->ignore();
}

void frmVXMDefinition::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyResizeRule();
}

// Resizes the list from the outer window's size, less 360 by 1140 twips. At 96 DPI that is 24 by
// 76 pixels, so an outer window of 345 by 249 gets a list of 321 by 173. Without an outer window
// the list keeps its size.
void frmVXMDefinition::applyResizeRule()
{
    QWidget *outer = keepMinimumOuterSize(this, kMinimumWidthTwips, kMinimumHeightTwips);
    if (!outer)
        return;
    // The list's size follows the outer window, frame included.
    lstGameList->resize(
        outer->width() - twipsToPixelsX(360, this), outer->height() - twipsToPixelsY(1140, this));
}

} // namespace vexmire::gui
