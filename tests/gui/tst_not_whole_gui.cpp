// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"

#include "support/ModalDialog.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

using test::crlf;

QByteArray game(const QByteArray &menu)
{
    return crlf({ menu, "/roms/" + menu + ".bin", "", menu.toUpper(), "F8", "std" });
}

} // namespace

// A file whose read left text outside the table says so when opened, and the first Save over
// it asks before replacing it; a whole file, or a save to another file, never asks.
class TestNotWholeGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed first and its folder outlives it.
    std::unique_ptr<frmMain> m_frame;

    QString path(const QString &name) const { return m_dir->path() + u'/' + name; }

    // Goes through the Open action with the file name already pushed. The name is compared as
    // well, so a different definition window that happens to be active gives null and does not
    // pass for the opened one.
    frmVXMDefinition *open(const QString &file)
    {
        DialogSeam::pushFileName(file);
        m_frame->mnuOpen->trigger();
        frmVXMDefinition *window = m_frame->activeDefinition();
        return window && window->DefinitionName() == file ? window : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        // The trailing slash is part of the value, as file names are appended to it directly.
        Module1::AppFolder = m_dir->path() + u'/';
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
    }

    void cleanup()
    {
        // The frame is itself a window, so it has to go before the check that none is left.
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
    }

    void openingSaysSo_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("note"); // "%1" the file; empty: nothing to say
        QTest::newRow("a count below the games held")
            << "1\r\n" + game("Zed") + game("Amy") << QStringList { u"Zed"_s }
            << u"The definition \"%1\" was not read whole: line 8 holds text past the 1 game read."_s;
        // With no count to go by, the window still opens, but with an empty list.
        QTest::newRow("a ROM image")
            << QByteArray::fromHex("78d8a2ff9aa9009500e8d0fb4c00f0") + QByteArray(64, '\xff') << QStringList()
            << u"The definition \"%1\" was not read whole: its first line holds no count "
               u"of games, so none of its text was read."_s;
        // Neither bare LF endings nor a missing final line end count as unread text.
        QTest::newRow("LF only") << QByteArray(
            "2\nZed\n/roms/Zed.bin\n\nZED\nF8\nstd\nAmy\n/roms/Amy.bin\n\nAMY\nF8\nstd")
                                 << QStringList { u"Zed"_s, u"Amy"_s } << QString();
        // The tail is only line ends and a space, so nothing of worth was left out and no message
        // is due.
        QTest::newRow("blank lines at the end") << "1\r\n" + game("Zed") + "\r\n \r\n"
                                                << QStringList { u"Zed"_s } << QString();
    }
    void openingSaysSo()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        QFETCH(QString, note);
        const QString name = path(u"games.vxn"_s);
        test::writeFile(name, file);
        frmVXMDefinition *window = open(name);
        QVERIFY(window);
        QCOMPARE(test::trimmedListLines(*window), shown);
        // The whole list is compared, so a second message fails as surely as a missing one.
        QCOMPARE(DialogSeam::messages(), note.isEmpty() ? QStringList() : QStringList(note.arg(name)));
    }

    // Refused by its size before anything is read: the message, and no window.
    void hugeFileOpensNoWindow()
    {
        const QString name = path(u"huge.vxn"_s);
        test::writeFile(name, "0\r\n");
        // The file starts with a valid count of 0, so its size alone can cause the refusal. 3 <<
        // 30 is 3221225472, past what a 32-bit int holds, hence the qint64.
        QVERIFY(QFile::resize(name, qint64(3) << 30));
        DialogSeam::pushFileName(name);
        m_frame->mnuOpen->trigger();
        QCOMPARE(m_frame->activeDefinition(), nullptr);
        QCOMPARE(DialogSeam::messages(),
            QStringList(
                u"Could not read \"%1\": It is larger than 64 MiB, more than any definition holds."_s.arg(
                    name)));
    }

    void firstSaveOverItAsks()
    {
        const QString name = path(u"games.vxn"_s);
        const QByteArray file = "1\r\n" + game("Zed") + game("Amy");
        test::writeFile(name, file);
        QVERIFY(open(name));
        const QString question
            = u"The definition \"%1\" was not read whole: line 8 holds text past the 1 game "
              u"read.\n\nReplace it with the 1 game shown?"_s.arg(name);

        // No: nothing is written, and the next Save asks again.
        DialogSeam::pushAnswer(false);
        m_frame->mnuSave->trigger();
        QCOMPARE(DialogSeam::questions(), QStringList { question });
        QCOMPARE(test::readFile(name), file);

        // Yes drops Amy for good: the file then holds a count of 1 and Zed alone.
        DialogSeam::pushAnswer(true);
        m_frame->mnuSave->trigger();
        QCOMPARE(DialogSeam::questions(), (QStringList { question, question }));
        QCOMPARE(test::readFile(name), "1\r\n" + game("Zed"));

        // Replaced once, the file holds what is shown: no more questions.
        m_frame->mnuSave->trigger();
        // Still the two questions from before. No answer was pushed for this Save.
        QCOMPARE(DialogSeam::questions().size(), 2);
        QCOMPARE(DialogSeam::messages().size(), 1); // the note at open, nothing since
    }

    void saveAsToAnotherFileDoesNotAsk()
    {
        const QString name = path(u"games.vxn"_s);
        const QByteArray file = "1\r\n" + game("Zed") + crlf({ "junk" });
        test::writeFile(name, file);
        QVERIFY(open(name));

        DialogSeam::pushFileName(path(u"other.vxn"_s));
        m_frame->mnuSaveAs->trigger();
        QCOMPARE(DialogSeam::questions(), QStringList());
        QCOMPARE(test::readFile(path(u"other.vxn"_s)), "1\r\n" + game("Zed"));
        // Its file is now the other one, which holds what is shown.
        m_frame->mnuSave->trigger();
        QCOMPARE(DialogSeam::questions(), QStringList());
        // The plain Save went to other.vxn, so the first file keeps its junk line.
        QCOMPARE(test::readFile(name), file);

        // Save as back over the file that was not read whole, by another spelling: that asks.
        QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
        DialogSeam::pushFileName(path(u"sub/../games.vxn"_s));
        m_frame->mnuSaveAs->trigger();
        // The window must still remember the first file after moving to the other one, and the
        // question names it as it was opened, not as it was spelled here.
        QCOMPARE(DialogSeam::questions(),
            QStringList(
                u"The definition \"%1\" was not read whole: line 8 holds text past the 1 game read.\n\n"
                u"Replace it with the 1 game shown?"_s.arg(name)));
        // No answer was pushed, and the file must stay as it was.
        QCOMPARE(test::readFile(name), file);
    }

    // The question as a person sees it: Yes and No, the keyboard's Escape meaning No.
    void theQuestionBoxAnswersYesOrNo()
    {
        const QString name = path(u"games.vxn"_s);
        const QByteArray file = "1\r\n" + game("Zed") + game("Amy");
        test::writeFile(name, file);
        QVERIFY(open(name));
        DialogSeam::setScripted(false);
        // The setting is shared by all tests, and a failed check returns early, so a guard puts it
        // back on every way out.
        const auto scriptedAgain = qScopeGuard([] { DialogSeam::setScripted(true); });

        QString text;
        QList<QMessageBox::StandardButton> buttons;
        const bool shown = test::withModalDialog<QMessageBox>([this] { m_frame->mnuSave->trigger(); },
            [&](QMessageBox &box) {
                // Kept for comparison after the box has closed, because a failed check in here
                // would leave only this lambda.
                text = box.text();
                QCOMPARE(box.windowTitle(), u"Vexmire Commander"_s);
                for (QAbstractButton *button : box.buttons())
                    buttons.append(box.standardButton(button));
                QTest::keyClick(&box, Qt::Key_Escape);
            },
            [](QMessageBox &box) { box.reject(); });
        QVERIFY(shown);
        QCOMPARE(text,
            u"The definition \"%1\" was not read whole: line 8 holds text past the 1 game read.\n\n"
            u"Replace it with the 1 game shown?"_s.arg(name));
        // The box orders its buttons by platform style. Sorted by value, Yes (0x4000) comes before
        // No (0x10000) everywhere.
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(buttons, (QList<QMessageBox::StandardButton> { QMessageBox::Yes, QMessageBox::No }));
        QCOMPARE(test::readFile(name), file);

        // After Escape the file is still not whole, so the same Save asks again, and this time Yes
        // replaces it.
        QVERIFY(test::withModalDialog<QMessageBox>([this] { m_frame->mnuSave->trigger(); },
            [](QMessageBox &box) { box.button(QMessageBox::Yes)->click(); },
            [](QMessageBox &box) { box.reject(); }));
        QCOMPARE(test::readFile(name), "1\r\n" + game("Zed"));
    }

    void wholeFileNeverAsks()
    {
        const QString name = path(u"games.vxn"_s);
        test::writeFile(
            name, "2\nZed\n/roms/Zed.bin\n\nZED\nF8\nstd\nAmy\n/roms/Amy.bin\n\nAMY\nF8\nstd\n\n");
        QVERIFY(open(name));
        m_frame->mnuSave->trigger();
        QCOMPARE(DialogSeam::questions(), QStringList());
        QCOMPARE(DialogSeam::messages(), QStringList());
        // Saving turns LF into CRLF and drops the blank last line. The bytes change, yet no game
        // text is lost, so there is nothing to ask.
        QCOMPARE(test::readFile(name), "2\r\n" + game("Zed") + game("Amy"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
VEXMIRE_TEST_MAIN(TestNotWholeGui)
#include "tst_not_whole_gui.moc"
