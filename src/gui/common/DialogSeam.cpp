// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogSeam.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vexmire::gui {

namespace {

// Stands between the program and its modal dialogs. Each request first looks at the scripted flag
// in the one state that all calls share: when it is set, the request is recorded and answered from
// a queue, otherwise a Qt dialog runs until the user closes it. A test therefore switches
// scripting on and queues its answers before it triggers a command, and reads the records
// afterwards. The switches and the observer for long commands sit in the same state but work
// whether or not it is scripted.
struct SeamState
{
    bool scripted = false;
    bool cancelLongCommands = false;
    bool showProgressDialogs = false;
    // One queue serves open, save and folder requests alike, so answers must be pushed in the
    // order in which the requests will come.
    QStringList answers;
    QStringList messages;
    QList<bool> questionAnswers;
    QList<DialogSeam::SaveChoice> saveChoices;
    // Filled by both question() and saveChoice(), although their answers wait in separate queues.
    QStringList questions;
    QList<int> choiceAnswers;
    QList<QStringList> choices;
    QList<DialogSeam::FileRequest> requests;
    DialogSeam::LongCommandObserver longCommandObserver;
};

SeamState &state()
{
    // Built at the first call, so use does not depend on the order in which static objects of
    // other files are set up.
    static SeamState seam;
    return seam;
}

QString askFileName(
    QWidget *parent, DialogSeam::FileDialogKind kind, const QString &filter, const QString &initialName)
{
    if (state().scripted) {
        // Recorded before the answer is looked up, so a request that ends as cancelled is listed
        // too.
        state().requests.append({ kind, filter, initialName });
        // A queued answer goes back exactly as pushed, without the separator conversion that a
        // real dialog's result gets below.
        return state().answers.isEmpty() ? QString() : state().answers.takeFirst();
    }

    QFileDialog dialog(parent);
    DialogSeam::prepareFileDialog(dialog, kind, filter, initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Qt reports paths with forward slashes; callers get the platform's own separators.
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

} // namespace

QString DialogSeam::openFileName(QWidget *parent, const QString &filter, const QString &initialName)
{
    return askFileName(parent, FileDialogKind::Open, filter, initialName);
}

QString DialogSeam::saveFileName(QWidget *parent, const QString &filter, const QString &initialName)
{
    return askFileName(parent, FileDialogKind::Save, filter, initialName);
}

QString DialogSeam::folderName(QWidget *parent, const QString &initialFolder)
{
    // The empty filter yields no name filters, so prepareFileDialog() skips that step for folders.
    return askFileName(parent, FileDialogKind::Folder, QString(), initialFolder);
}

void DialogSeam::message(QWidget *parent, const QString &text)
{
    if (state().scripted) {
        state().messages.append(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    // Messages quote file names, which may hold '<' or '&': never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool DialogSeam::question(QWidget *parent, const QString &text)
{
    if (state().scripted) {
        state().questions.append(text);
        // The emptiness test must come first, as takeFirst() needs a list that holds something.
        return !state().questionAnswers.isEmpty() && state().questionAnswers.takeFirst();
    }
    QMessageBox box(
        QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter pressed straight away then answers No, as Escape does.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int DialogSeam::choice(QWidget *parent, const QString &text, const QStringList &items)
{
    if (state().scripted) {
        // The text "Pick" with the items A and B is recorded as the list Pick, A, B.
        state().choices.append(QStringList { text } + items);
        const int index = state().choiceAnswers.isEmpty() ? -1 : state().choiceAnswers.takeFirst();
        // A queued index is checked against the items actually offered: with two items, 0 and 1
        // pass, while 2 or -5 come back as -1.
        return index >= 0 && index < items.size() ? index : -1;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(applicationTitle());
    dialog.setLabelText(text);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    dialog.setComboBoxItems(items);
    // Without free typing the result is one of the items, which the lookup by text below relies
    // on.
    dialog.setComboBoxEditable(false);
    if (!items.isEmpty())
        dialog.setTextValue(items.first());
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The dialog returns a text and not a position, so items with equal text all give the index of
    // the first.
    return int(items.indexOf(dialog.textValue()));
}

DialogSeam::SaveChoice DialogSeam::saveChoice(QWidget *parent, const QString &text)
{
    if (state().scripted) {
        state().questions.append(text);
        return state().saveChoices.isEmpty() ? SaveChoice::Cancel : state().saveChoices.takeFirst();
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Takes in the Cancel button and also Escape, which is mapped to it above.
    default:
        return SaveChoice::Cancel;
    }
}

QString DialogSeam::applicationTitle()
{
    return QStringLiteral("Vexmire Commander");
}

void DialogSeam::setScripted(bool scripted)
{
    state().scripted = scripted;
}

bool DialogSeam::isScripted()
{
    return state().scripted;
}

void DialogSeam::pushFileName(const QString &answer)
{
    state().answers.append(answer);
}

QStringList DialogSeam::messages()
{
    return state().messages;
}

void DialogSeam::pushAnswer(bool yes)
{
    state().questionAnswers.append(yes);
}

void DialogSeam::pushSaveChoice(SaveChoice choice)
{
    state().saveChoices.append(choice);
}

QStringList DialogSeam::questions()
{
    return state().questions;
}

void DialogSeam::pushChoice(int index)
{
    state().choiceAnswers.append(index);
}

QList<QStringList> DialogSeam::choices()
{
    return state().choices;
}

QList<DialogSeam::FileRequest> DialogSeam::fileRequests()
{
    return state().requests;
}

void DialogSeam::setLongCommandObserver(LongCommandObserver observer)
{
    // Replaces the observer set before; an empty function switches the notice off.
    state().longCommandObserver = std::move(observer);
}

void DialogSeam::noteLongCommand(QWidget *parent, const QString &title)
{
    if (state().longCommandObserver)
        state().longCommandObserver(parent, title);
}

void DialogSeam::cancelLongCommands(bool cancel)
{
    state().cancelLongCommands = cancel;
}

bool DialogSeam::longCommandsCancelled()
{
    return state().cancelLongCommands;
}

void DialogSeam::showProgressDialogs(bool show)
{
    state().showProgressDialogs = show;
}

bool DialogSeam::progressDialogsShown()
{
    return state().showProgressDialogs;
}

void DialogSeam::reset()
{
    // Saved first because the assignment overwrites the whole state. The mode survives, while
    // queues, records, observer and long-command switches return to their defaults.
    const bool scripted = state().scripted;
    state() = SeamState();
    state().scripted = scripted;
}

void DialogSeam::prepareFileDialog(
    QFileDialog &dialog, FileDialogKind kind, const QString &filter, const QString &initialName)
{
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (kind == FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile accepts a typed name that has no file behind it, which ExistingFile would
        // refuse.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (kind == FileDialogKind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    }
    QStringList filters = qtNameFilters(filter);
    if (!filters.isEmpty()) {
        // "*.*" matches through "(*)" but is shown by its own pattern alone: every entry then
        // names its pattern in the details that the dialog hides.
        if (filter.split(u'|').contains(QStringLiteral("*.*"))) {
            // With "*.bin|*.bin|*.*|*.*" the entries arrive as "*.bin" and "*.* (*)". The first
            // becomes "*.bin (*.bin)", so that with the details hidden they show as "*.bin" and
            // "*.*".
            for (QString &entry : filters) {
                if (!entry.endsWith(u')'))
                    entry = QStringLiteral("%1 (%1)").arg(entry);
            }
            dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        }
        dialog.setNameFilters(filters);
        // Selected from the rewritten list, since the text must match an entry that was just set.
        dialog.selectNameFilter(filters.first());
    }
    // For a folder request the initial name is the place to start in; for the other kinds it is
    // the file to preselect.
    if (kind == FileDialogKind::Folder && !initialName.isEmpty())
        dialog.setDirectory(initialName);
    else if (!initialName.isEmpty())
        dialog.selectFile(initialName);
}

QStringList DialogSeam::qtNameFilters(const QString &filter)
{
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(u'|');
    // Steps over pairs and drops a last description that has no pattern: "A|*.a|B" gives the
    // single entry "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        // Qt reads "*.*" as "names with a dot"; the system means every file.
        const QString pattern = parts.at(i + 1) == u"*.*" ? QStringLiteral("*") : parts.at(i + 1);
        // A description that already ends in parentheses, such as "Vexmire definition (*.vxn)", is
        // kept whole. Qt takes the pattern from there, and the separate pattern part is not used.
        if (description.contains(u'(') && description.endsWith(u')'))
            result.append(description);
        else if (description == pattern)
            result.append(pattern); // shown as it stands, e.g. "*.bin"
        else
            result.append(QStringLiteral("%1 (%2)").arg(description, pattern));
    }
    return result;
}

} // namespace vexmire::gui
