// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace vexmire::gui {

// Every file dialog and message box of the program passes through here, so that tests can
// answer them without a person. Filters are given as "description|pattern|description|
// pattern" (an empty text for none); the first entry is selected.
class DialogSeam
{
public:
    // The chosen path, or the empty string when cancelled. The open dialog does not require
    // the file to exist; the save dialog adds no extension and does not ask before replacing.
    static QString openFileName(
        QWidget *parent, const QString &filter, const QString &initialName = QString());
    static QString saveFileName(
        QWidget *parent, const QString &filter, const QString &initialName = QString());
    // A folder that exists, or the empty string when cancelled.
    static QString folderName(QWidget *parent, const QString &initialFolder = QString());

    // A modal message box with one OK button, the application's title as caption, no icon.
    static void message(QWidget *parent, const QString &text);

    // A modal question with Yes and No, the application's title as caption, no icon; true
    // for Yes. Closing it by the keyboard counts as No.
    static bool question(QWidget *parent, const QString &text);

    // A modal list to pick one of `items` from, the application's title as caption, the first
    // selected; its index, or -1 when cancelled.
    static int choice(QWidget *parent, const QString &text, const QStringList &items);
    // A modal question before unsaved changes are dropped, with Save, Discard and Cancel, the
    // application's title as caption, no icon. Closing it by the keyboard counts as Cancel.
    enum class SaveChoice { Save, Discard, Cancel };
    static SaveChoice saveChoice(QWidget *parent, const QString &text);

    // The application's title, the caption of every message box.
    static QString applicationTitle();

    // --- test side ---
    enum class FileDialogKind { Open, Save, Folder };
    struct FileRequest
    {
        FileDialogKind kind;
        QString filter;
        QString initialName;
    };

    // Scripted: nothing is shown; file dialogs take the next queued answer (none queued
    // means cancel), messages are recorded.
    static void setScripted(bool scripted);
    static bool isScripted();
    static void pushFileName(const QString &answer);
    static QStringList messages();
    // Answers for the next questions, in order; none queued means No. Questions are recorded.
    static void pushAnswer(bool yes);
    static QStringList questions();
    // Answers for the next choices (an index, -1 to cancel); none queued means cancel. Each
    // choice is recorded as its text followed by its items.
    static void pushChoice(int index);
    static QList<QStringList> choices();
    // Answers for the next save questions, in order; none queued means Cancel. They are
    // recorded with the other questions.
    static void pushSaveChoice(SaveChoice choice);
    static QList<FileRequest> fileRequests();
    // Called as each long command starts (LongCommand), with the window it works for and its
    // title; an empty function (the default) does nothing.
    using LongCommandObserver = std::function<void(QWidget *parent, const QString &title)>;
    static void setLongCommandObserver(LongCommandObserver observer);
    static void noteLongCommand(QWidget *parent, const QString &title);
    // While set, long commands are cancelled at their first progress report.
    static void cancelLongCommands(bool cancel);
    static bool longCommandsCancelled();
    // While set, long commands show their progress dialog although scripted, so that a test
    // can watch it and press its Cancel.
    static void showProgressDialogs(bool show);
    static bool progressDialogsShown();
    static void reset();

    // The Qt name filters for a filter text of the form above.
    static QStringList qtNameFilters(const QString &filter);
    // A real file dialog set up as an unscripted request shows it, not yet shown.
    static void prepareFileDialog(
        QFileDialog &dialog, FileDialogKind kind, const QString &filter, const QString &initialName);
};

} // namespace vexmire::gui
