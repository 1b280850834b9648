// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmEdit.h"

#include "gui/common/DialogButton.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Fonts.h"
#include "gui/common/MasterListSession.h"
#include "gui/common/Module1.h"
#include "gui/common/SingleLineBox.h"
#include "gui/common/Twips.h"

#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/editor/ModuleNames.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/PickedRom.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace vexmire::gui {

namespace {

// Edits one game entry in a modal dialog, with Module1::EditBuffer as the way in and out.
// showEditor builds a dialog, has Load fill the module lists and the fields, then waits until it
// closes. Browsing for a ROM passes the chosen image and EditBuffer to IdentifyRom and redraws the
// fields from EditBuffer; OK goes the other way, storing the fields there and then checking them.
// The caller learns the outcome from EditBuffer, not from showEditor's return value, which tells
// whether the editor opened.
const QString kRomFilter = QStringLiteral("*.bin|*.bin|*.*|*.*");
const QString kManualFilter = QStringLiteral("*.txt|*.txt|*.*|*.*");
constexpr qreal kFontSize = 9.75;

// The image a picked path stands for: an archive's one ROM image, or the one the user picks
// of several; empty when there is none (said) or the choice was cancelled.
QString chooseRomImage(QWidget *parent, const QString &picked)
{
    const auto images = romImagesOfPick(picked);
    if (!images) {
        DialogSeam::message(parent, images.message());
        return QString();
    }
    if (images->size() == 1)
        return images->first();
    QStringList members;
    // Shows the member's name without the archive's path. This relies on each image path being the
    // picked path, one separator and the member: for a picked path of 8 characters, mid(9) starts
    // just after the separator.
    for (const QString &image : *images)
        members.append(escapeControls(image.mid(picked.size() + 1)));
    const int index = DialogSeam::choice(parent,
        QStringLiteral("The archive \"%1\" holds %2 ROM images. Which one?")
            .arg(escapeControls(picked))
            .arg(images->size()),
        members);
    // A negative index means the choice was cancelled; the empty string makes cmdBrowse_Click stop
    // without touching EditBuffer.
    return index < 0 ? QString() : images->at(index);
}

} // namespace

// Builds and connects the controls but reads no entry data: fields and lists stay empty until Load
// runs. The controls are children of the dialog, which deletes them.
frmEdit::frmEdit(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmEdit"));
    // A space, not the empty text: for an empty title the platform shows the program's name.
    setWindowTitle(QStringLiteral(" "));
    // Positions and sizes here are in twips, 1440 to the inch. At 96 dpi 15 twips make a pixel, so
    // 6570 by 4170 becomes 438 by 278 pixels.
    setFixedSize(twipsSize(6570, 4170, this));
    const QFont font = msSansSerifFont(kFontSize);

    const auto label = [&](const char *name, const QString &caption, int left, int top) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        l->move(twipsToPixelsX(left, this), twipsToPixelsY(top, this));
        // Comes after setFont, because the size that fits the caption depends on the font.
        l->adjustSize();
        return l;
    };
    const auto textBox = [&](const char *name, int maxLength, int left, int top, int width) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setFont(font);
        // The limit is the width of the entry's field. QLineEdit applies it to text set by code as
        // well as to typing.
        t->setMaxLength(maxLength);
        t->setGeometry(twipsRect(left, top, width, 360, this));
        keepOnOneLine(t);
        return t;
    };
    const auto comboBox = [&](const char *name, int left, int top) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(font);
        // Must come before setCompleter and lineEdit() below: a combo box that is not editable has
        // no line edit, and lineEdit() would return null.
        c->setEditable(true);
        // A plain text field with a list: Enter never adds the typed text to the list or swaps
        // it for a listed name of other letter case, and nothing is completed while typing.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        c->setGeometry(twipsRect(left, top, 1455, 360, this));
        keepOnOneLine(c->lineEdit());
        return c;
    };
    const auto button = [&](const char *name, const QString &caption, int left, int top, int width) {
        return addDialogButton(this, name, caption, twipsRect(left, top, width, 375, this));
    };

    Label1 = label("Label1", QStringLiteral("Menu entry:"), 240, 195);
    txtMenuEntry = textBox("txtMenuEntry", GameEntry::MenuEntryWidth, 1440, 150, 4575);
    Label2 = label("Label2", QStringLiteral("ROM path name:"), 240, 645);
    txtROMFileName = textBox("txtROMFileName", GameEntry::ROMFileNameWidth, 240, 960, 5775);
    cmdBrowse = button("cmdBrowse", QStringLiteral("..."), 6000, 960, 375);
    Label5 = label("Label5", QStringLiteral("Manual path name:"), 240, 1440);
    txtManualFileName = textBox("txtManualFileName", GameEntry::ManualFileNameWidth, 240, 1755, 5775);
    cmdBrowseManual = button("cmdBrowseManual", QStringLiteral("..."), 6000, 1755, 375);
    Label6 = label("Label6", QStringLiteral("ROM name:"), 240, 2445);
    txtROMName = textBox("txtROMName", GameEntry::ROMNameWidth, 1560, 2400, 1695);
    Label3 = label("Label3", QStringLiteral("Bankswitching:"), 3480, 2445);
    cboBankswitching = comboBox("cboBankswitching", 4920, 2400);
    Label4 = label("Label4", QStringLiteral("Startup code:"), 3480, 3045);
    cboStartup = comboBox("cboStartup", 4920, 3000);
    cmdOK = button("cmdOK", QStringLiteral("OK"), 3960, 3600, 1095);
    cmdCancel = button("cmdCancel", QStringLiteral("Cancel"), 5280, 3600, 1095);
    cmdOK->setFont(font);
    cmdCancel->setFont(font);

    const QList<QWidget *> tabOrder = { cmdCancel, cmdOK, txtMenuEntry, txtROMFileName, cmdBrowse,
        cboBankswitching, cboStartup, cmdBrowseManual, txtManualFileName, txtROMName };
    // Links neighbours in pairs, so ten controls take nine calls. The order is the list's, not
    // that of the layout, and starts at Cancel, which also gets the first focus.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));
    cmdCancel->setFocus();

    connect(cmdBrowse, &QPushButton::clicked, this, &frmEdit::cmdBrowse_Click);
    connect(cmdBrowseManual, &QPushButton::clicked, this, &frmEdit::cmdBrowseManual_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmEdit::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEdit::cmdCancel_Click);
}

bool frmEdit::showEditor(QWidget *parent)
{
    frmEdit editor(parent);
    // A failure is shown over the parent, since the editor itself has not been shown.
    if (const Status loaded = editor.Load(); !loaded) {
        DialogSeam::message(parent, loaded.message());
        return false;
    }
    // Done before exec, so the dialog appears in place; QDialog does not choose its own position
    // once the window has been moved.
    editor.centreOnScreen();
    editor.exec();
    return true;
}

// Reads both lists before storing either, so a failure in the second leaves the members and the
// combo boxes as they were.
Status frmEdit::Load()
{
    auto bankNames = moduleNames(Module1::AppFolder, ModuleKind::Bankswitching);
    if (!bankNames)
        return bankNames.status();
    auto startupNames = moduleNames(Module1::AppFolder, ModuleKind::Startup);
    if (!startupNames)
        return startupNames.status();
    m_bankNames = std::move(*bankNames);
    m_startupNames = std::move(*startupNames);

    cboBankswitching->clear();
    cboBankswitching->addItems(m_bankNames);
    cboStartup->clear();
    cboStartup->addItems(m_startupNames);
    // Must follow addItems: filling an empty combo box selects its first item, and that name would
    // otherwise stand in the field in place of the entry's.
    RefreshFields();
    return Status();
}

void frmEdit::RefreshFields()
{
    const EditedFields shown = shownFields(Module1::EditBuffer);
    txtMenuEntry->setText(shown.MenuEntry);
    txtROMFileName->setText(shown.ROMFileName);
    txtManualFileName->setText(shown.ManualFileName);
    txtROMName->setText(shown.ROMName);
    // Sets the text instead of selecting an item, so a module name that is not in the list is
    // still shown.
    cboBankswitching->setEditText(shown.Bankswitching);
    cboStartup->setEditText(shown.Startup);
}

QString frmEdit::showCommonDialog(const QString &filter)
{
    const QString chosen = TrimField(DialogSeam::openFileName(this, filter, m_commonDialogFileName));
    // A cancelled dialog keeps the remembered path for the next offer.
    if (!chosen.isEmpty())
        m_commonDialogFileName = chosen;
    return chosen;
}

// Each early return comes before IdentifyRom, so a cancelled pick or an unreadable master list
// leaves EditBuffer and the fields unchanged.
void frmEdit::cmdBrowse_Click()
{
    const QString picked = showCommonDialog(kRomFilter);
    if (picked.isEmpty())
        return;
    const QString path = chooseRomImage(this, picked);
    if (path.isEmpty())
        return;
    const auto masterList = loadMasterList();
    if (!masterList) {
        DialogSeam::message(this, masterList.message());
        return;
    }
    // A notice is no failure; identification goes on after it.
    if (!masterList->notice.isEmpty())
        DialogSeam::message(this, masterList->notice);
    // The lookup takes the address of content, which must outlive it. The notes are read after
    // IdentifyRom, when the lookup has been used.
    ContentLookup content = contentLookup();
    IdentifyRom(path, Module1::EditBuffer, RomLookup(*masterList->list, &content));
    if (const QStringList notes = content.notes(); !notes.isEmpty())
        DialogSeam::message(this, notes.join(u'\n'));
    RefreshFields();
}

void frmEdit::cmdBrowseManual_Click()
{
    const QString path = showCommonDialog(kManualFilter);
    if (path.isEmpty())
        return;
    // Changes the text box alone; the path reaches EditBuffer when OK stores the fields.
    txtManualFileName->setText(path);
    txtManualFileName->setFocus();
    txtManualFileName->setSelection(0, int(path.size()));
}

void frmEdit::cmdOK_Click()
{
    // The values are matched by position, so they must keep the order in which EditedFields
    // declares its members.
    const EditedFields typed {
        txtMenuEntry->text(),
        txtROMFileName->text(),
        txtManualFileName->text(),
        txtROMName->text(),
        cboBankswitching->currentText(),
        cboStartup->currentText(),
    };
    // Stored first, so that the check sees the entry as EditBuffer holds it. When the check fails
    // the dialog stays open and EditBuffer keeps the stored values.
    storeEditedEntry(typed, Module1::EditBuffer);
    if (const Status checked = checkEntry(Module1::EditBuffer); !checked) {
        DialogSeam::message(this, checked.message());
        return;
    }
    accept();
}

void frmEdit::cmdCancel_Click()
{
    // The blank MenuEntry is what tells the caller of the cancel; reject() alone would not, as
    // showEditor ignores the result of exec().
    Module1::EditBuffer.MenuEntry.store(QString());
    reject();
}

void frmEdit::keyPressEvent(QKeyEvent *event)
{
    // Esc is no Cancel here and Enter in a field presses nothing; the close box (QDialog's
    // reject) is the one way out besides the buttons, and it leaves EditBuffer as it is.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        // Accepting the event without calling QDialog keeps it from rejecting on Esc or clicking a
        // default button on Enter.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmEdit::centreOnScreen()
{
    // Uses the parent's screen, so the editor opens on the same monitor as the window it was
    // called from. In an available area of 1920 by 1040 at the origin, a 438 by 278 dialog goes to
    // 741, 381.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (screen)
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry())
                 .topLeft());
}

} // namespace vexmire::gui
