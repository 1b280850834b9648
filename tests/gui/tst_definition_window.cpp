// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/DefinitionCommandSet.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/common/Twips.h"
#include "gui/definition/frmVXMDefinition.h"

#include "core/definition/DefinitionFile.h"

#include "support/ShellFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include "gui/definition/GameListView.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

namespace {

using test::menuTexts;
using test::romPaths;
using test::tableOf;

// Keeps the padding, so that a test can compare whole fields; tests that care only about the text
// trim the lines themselves.
QStringList listLines(const frmVXMDefinition &window)
{
    QStringList lines;
    for (int i = 0; i < window.lstGameList->count(); ++i)
        lines.append(window.lstGameList->lineText(i));
    return lines;
}

// A negative line stands for no selection, which lets the data tables use -1 both as a starting
// state and as an expected selectedIndex().
void select(frmVXMDefinition &window, int line)
{
    if (line < 0)
        window.lstGameList->clearSelection();
    else
        window.lstGameList->setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

} // namespace

class TestDefinitionWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // untitledNameIsNeverRead() moves the process into the temporary folder. The old working
    // folder is kept here so that cleanup() can go back to it, even after a failed check.
    QString m_workingFolder;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Returns the full path of the file written, ready to be passed to window().
    QString writeDefinition(const QString &name, const QStringList &menus)
    {
        return test::writeDefinitionOf(path(name), menus);
    }

    // The window takes its name from Module1::NextFileName and not from an argument, so the name
    // must be set right before the window is made. The result has no frame around it and is not
    // shown; tests that need either see to it themselves.
    static std::unique_ptr<frmVXMDefinition> window(const QString &name)
    {
        Module1::NextFileName = name;
        return std::make_unique<frmVXMDefinition>(definitionCommandSet());
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        m_dir = test::resetShellWithFolder();
        QVERIFY(m_dir);
        // File names are appended straight to this folder, hence the closing slash.
        Module1::AppFolder = m_dir->path() + u'/';
        m_workingFolder = QDir::currentPath();
    }

    void cleanup()
    {
        // Comes first, so that the process has left the temporary folder before the next init()
        // replaces and removes it. A window made by a test is a local there and is already gone by
        // now.
        QDir::setCurrent(m_workingFolder);
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
    }

    // Places are in twips, 1440 to the inch: at 96 dots per inch a button of 855 by 375 twips is
    // 57 by 25 pixels. The visible buttons start at 120 and follow in steps of 960, which leaves a
    // gap of 105 between them.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("cmdAdd") << u"cmdAdd"_s << u"Add"_s << QRect(120, 120, 855, 375) << false;
        QTest::newRow("cmdEdit") << u"cmdEdit"_s << u"Edit"_s << QRect(1080, 120, 855, 375) << false;
        QTest::newRow("cmdDelete") << u"cmdDelete"_s << u"Delete"_s << QRect(2040, 120, 855, 375) << false;
        QTest::newRow("cmdUp") << u"cmdUp"_s << u"Up"_s << QRect(3000, 120, 855, 375) << false;
        QTest::newRow("cmdDown") << u"cmdDown"_s << u"Down"_s << QRect(3960, 120, 855, 375) << false;
        QTest::newRow("cmdSave") << u"cmdSave"_s << u"save"_s << QRect(0, 3000, 855, 375) << true;
        QTest::newRow("cmdBurn") << u"cmdBurn"_s << u"burn"_s << QRect(960, 3000, 855, 375) << true;
        QTest::newRow("cmdSort") << u"cmdSort"_s << u"sort"_s << QRect(1920, 3000, 855, 375) << true;
        QTest::newRow("cmdAddAll") << u"cmdAddAll"_s << u"add all"_s << QRect(2880, 3000, 855, 375) << true;
    }

    // Uses a shown frame, because a button counts as visible only when all its ancestors are shown
    // too.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(bool, hidden);

        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        frmVXMDefinition *definition = frame.activeDefinition();
        QVERIFY(definition);
        // The button must be a direct child, since its geometry is relative to its parent and is
        // compared with places in the definition window.
        auto *button = definition->findChild<QPushButton *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        // The window is passed along, so the expected place is converted for that window's own
        // resolution.
        QCOMPARE(button->geometry(),
            twipsRect(twips.left(), twips.top(), twips.width(), twips.height(), definition));
        QCOMPARE(button->isVisible(), !hidden);
        // The frame's menu is the only way to the hidden ones: they can never take focus.
        QCOMPARE(button->isVisibleTo(definition), !hidden);
    }

    void listPlaceAndFont()
    {
        const auto definition = window(u"Untitled"_s);
        QCOMPARE(definition->lstGameList->objectName(), u"lstGameList"_s);
        // Only the corner is compared here; the size follows the window and is covered by
        // resizeRule().
        QCOMPARE(definition->lstGameList->pos(), twipsRect(120, 600, 4815, 2220, definition.get()).topLeft());
        // font() gives the font asked for, which may not be installed. QFontInfo below tells which
        // one is really used.
        const QFont font = definition->lstGameList->font();
        QCOMPARE(font.family(), u"Courier New"_s);
        QCOMPARE(font.pointSizeF(), 12.0);
        // Whatever stands in for the named font, the lines must line up in columns.
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        QCOMPARE(definition->lstGameList->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // Walks the focus chain rather than sending Tab keys, so the result does not depend on which
    // window the desktop has made active.
    void tabOrder()
    {
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        frmVXMDefinition *definition = frame.activeDefinition();
        QVERIFY(definition);
        // With a line selected, so that no button is greyed.
        definition->table() = tableOf({ u"Skyrace"_s });
        // The selection is set before the refresh, which is the step that applies it.
        definition->setPendingSelection(0);
        definition->RefreshGameList();
        const QList<QWidget *> expected { definition->lstGameList, definition->cmdAdd, definition->cmdEdit,
            definition->cmdDelete, definition->cmdUp, definition->cmdDown };
        // Follows the focus chain from the list, as Tab would, keeping the stops Tab makes.
        QList<QWidget *> stops { definition->lstGameList };
        // The chain is a ring through the whole top-level window, so the walk ends when it is back
        // at the list. The limit of 20 stops ends it should the list not come round again.
        for (QWidget *w = definition->lstGameList->nextInFocusChain();
             w != definition->lstGameList && stops.size() < 20; w = w->nextInFocusChain()) {
            // Leaves out what Tab would skip: widgets of the frame outside this window, hidden or
            // greyed ones, and those that take focus by mouse only.
            if (definition->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus))
                stops.append(w);
        }
        QCOMPARE(stops, expected);
    }

    void listShowsWholeMenuFieldsInTableOrder()
    {
        const QString file = writeDefinition(u"two.vxn"_s, { u"zeta"_s, u"Alpha"_s });
        const auto definition = window(file);
        QVERIFY(definition->loadStatus().ok());
        // "zeta" gets 36 spaces and "Alpha" 35, to fill 40 characters each. With "zeta" still
        // first, loading has not sorted the entries.
        QCOMPARE(listLines(*definition),
            QStringList({ u"zeta"_s.leftJustified(40), u"Alpha"_s.leftJustified(40) }));
        QCOMPARE(definition->windowTitle(), file);
        QCOMPARE(definition->selectedIndex(), -1);
    }

    // The first eight characters decide, with letter case counting. "Untitled.vxn" begins with
    // "Untitled" and is not read; "Untitle" is one character short and "untitled 3" differs in its
    // first letter, so both are read as files and give one entry.
    void untitledNameIsNeverRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expectedCount");
        QTest::newRow("Untitled") << u"Untitled"_s << 0;
        QTest::newRow("Untitled 3") << u"Untitled 3"_s << 0;
        QTest::newRow("Untitled.vxn") << u"Untitled.vxn"_s << 0;
        QTest::newRow("seven characters compared whole") << u"Untitle"_s << 1;
        QTest::newRow("letter case counts") << u"untitled 3"_s << 1;
    }

    void untitledNameIsNeverRead()
    {
        QFETCH(QString, name);
        QFETCH(int, expectedCount);
        // Every name exists as a file, so only the name decides whether it is read.
        writeDefinition(name, { u"Read from the file"_s });
        // The names are relative, so a file can only be found from the folder that holds it.
        // Without this step a count of 0 would prove nothing.
        QDir::setCurrent(m_dir->path());
        const auto definition = window(name);
        // A name that is not read counts as a successful load too, not as an error.
        QVERIFY(definition->loadStatus().ok());
        QCOMPARE(definition->table().GameCount(), expectedCount);
        QCOMPARE(definition->lstGameList->count(), expectedCount);
        QCOMPARE(definition->DefinitionName(), name);
        QCOMPARE(definition->windowTitle(), name);
    }

    void pendingSelectionAppliesToOneRebuild()
    {
        const auto definition = window(writeDefinition(u"three.vxn"_s, { u"A"_s, u"B"_s, u"C"_s }));
        definition->setPendingSelection(2);
        definition->RefreshGameList();
        QCOMPARE(definition->selectedIndex(), 2);
        definition->RefreshGameList();
        QCOMPARE(definition->selectedIndex(), -1);
        // Out of range selects nothing.
        definition->setPendingSelection(3);
        definition->RefreshGameList();
        QCOMPARE(definition->selectedIndex(), -1);
    }

    // Covers both ends, the middle, and a list that becomes empty. With nothing selected the
    // button is greyed, and click() does nothing on a greyed button.
    void remove_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        const QStringList abc { u"A"_s, u"B"_s, u"C"_s };
        QTest::newRow("middle") << abc << 1 << QStringList { u"A"_s, u"C"_s };
        QTest::newRow("first") << abc << 0 << QStringList { u"B"_s, u"C"_s };
        QTest::newRow("last") << abc << 2 << QStringList { u"A"_s, u"B"_s };
        QTest::newRow("the only entry") << QStringList { u"A"_s } << 0 << QStringList();
        QTest::newRow("nothing selected") << abc << -1 << abc;
    }

    void remove()
    {
        QFETCH(QStringList, menus);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        const auto definition = window(writeDefinition(u"d.vxn"_s, menus));
        select(*definition, selected);
        // After a deletion no neighbour is selected in place of the lost line, so a second click
        // on Delete cannot remove another entry by accident.
        definition->cmdDelete->click();
        QCOMPARE(menuTexts(definition->table()), expected);
        QCOMPARE(definition->table().GameCount(), int(expected.size()));
        QCOMPARE(definition->lstGameList->count(), int(expected.size()));
        QCOMPARE(definition->selectedIndex(), -1);
    }

    void move_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedSelection");
        const QStringList abc { u"A"_s, u"B"_s, u"C"_s };
        QTest::newRow("up from line 2") << abc << 2 << u"up"_s << QStringList { u"A"_s, u"C"_s, u"B"_s } << 1;
        QTest::newRow("up from line 1") << abc << 1 << u"up"_s << QStringList { u"B"_s, u"A"_s, u"C"_s } << 0;
        QTest::newRow("down from line 0")
            << abc << 0 << u"down"_s << QStringList { u"B"_s, u"A"_s, u"C"_s } << 1;
        QTest::newRow("down from line 1")
            << abc << 1 << u"down"_s << QStringList { u"A"_s, u"C"_s, u"B"_s } << 2;
        QTest::newRow("up on the first line") << abc << 0 << u"up"_s << abc << 0;
        QTest::newRow("down on the last line") << abc << 2 << u"down"_s << abc << 2;
        QTest::newRow("down on the only line")
            << QStringList { u"A"_s } << 0 << u"down"_s << QStringList { u"A"_s } << 0;
        QTest::newRow("up without selection") << abc << -1 << u"up"_s << abc << -1;
        QTest::newRow("down without selection") << abc << -1 << u"down"_s << abc << -1;
    }

    // Any button text other than "up" presses Down. Table and list are compared separately, since
    // an exchange in the table without a rebuild of the list would leave the two in different
    // orders.
    void move()
    {
        QFETCH(QStringList, menus);
        QFETCH(int, selected);
        QFETCH(QString, button);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedSelection);
        const auto definition = window(writeDefinition(u"m.vxn"_s, menus));
        select(*definition, selected);
        (button == u"up" ? definition->cmdUp : definition->cmdDown)->click();
        QCOMPARE(menuTexts(definition->table()), expected);
        QCOMPARE(definition->selectedIndex(), expectedSelection);
        QStringList shown;
        for (const QString &line : listLines(*definition))
            shown.append(line.trimmed());
        QCOMPARE(shown, expected);
    }

    // Results are given as ROM paths, numbered by the starting position, so that entries with
    // equal texts can be told apart. For B, B, A the third entry changes places with the first,
    // which leaves 3, 2, 1. Comparison goes by character code: "Z" is 90 and "a" 97, so "Zebra"
    // precedes "apple"; a space is 32, "!" 33 and "B" 66, so "A" precedes "A!" and "A!" precedes
    // "AB".
    void sort_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QStringList>("expectedRoms");
        // Equal texts do not keep their order: the exchange sort is not stable.
        QTest::newRow("B, B, A") << QStringList { u"B"_s, u"B"_s, u"A"_s }
                                 << QStringList { u"/roms/3.bin"_s, u"/roms/2.bin"_s, u"/roms/1.bin"_s };
        QTest::newRow("upper case before lower case")
            << QStringList { u"apple"_s, u"Zebra"_s, u"Mango"_s, u"banana"_s }
            << QStringList { u"/roms/3.bin"_s, u"/roms/2.bin"_s, u"/roms/1.bin"_s, u"/roms/4.bin"_s };
        // The padded field compares a space against the longer text's next character.
        QTest::newRow("a prefix first") << QStringList { u"AB"_s, u"A"_s,
            u"A!"_s } << QStringList { u"/roms/2.bin"_s, u"/roms/3.bin"_s, u"/roms/1.bin"_s };
        QTest::newRow("one entry") << QStringList { u"only"_s } << QStringList { u"/roms/1.bin"_s };
        QTest::newRow("no entries") << QStringList() << QStringList();
    }

    void sort()
    {
        QFETCH(QStringList, menus);
        QFETCH(QStringList, expectedRoms);
        const auto definition = window(writeDefinition(u"s.vxn"_s, menus));
        // Selects the last line, to show that sorting drops a selection. For an empty list the
        // argument is -1, which select() takes as none.
        select(*definition, int(menus.size()) - 1);
        definition->cmdSort->click();
        QCOMPARE(romPaths(definition->table()), expectedRoms);
        QCOMPARE(definition->lstGameList->count(), int(menus.size()));
        // Compares each shown line with the raw field of the same entry, padding included, so a
        // list left in its old order would show up.
        for (int i = 0; i < definition->lstGameList->count(); ++i)
            QCOMPARE(
                definition->lstGameList->lineText(i), definition->table().Games.at(i).MenuEntry.raw());
        QCOMPARE(definition->selectedIndex(), -1);
    }

    // One window goes through the whole life of a name: cancelled, blank, accepted, then reused.
    // The count of file requests carries over from step to step, so its value tells whether the
    // latest Save asked.
    void saveUntitledAsksAndCaptionShowsFileAtOnce()
    {
        const auto definition = window(u"Untitled 2"_s);
        // table() gives access to the window's own table, so entries can be put in directly; the
        // list shows them only after the refresh.
        definition->table() = tableOf({ u"One"_s, u"Two"_s });
        definition->RefreshGameList();

        // Cancelled: nothing written, still untitled, and the next Save asks again.
        definition->cmdSave->click();
        QCOMPARE(DialogSeam::fileRequests().size(), 1);
        QCOMPARE(DialogSeam::fileRequests().first().kind, DialogSeam::FileDialogKind::Save);
        QCOMPARE(DialogSeam::fileRequests().first().filter, u"Vexmire definition (*.vxn)|*.vxn"_s);
        QCOMPARE(DialogSeam::fileRequests().first().initialName, QString());
        // Hidden files are listed as well, so that nothing of any kind may be left behind by a
        // cancelled save.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(definition->DefinitionName(), u"Untitled 2"_s);

        // A blank answer counts as cancelled too.
        DialogSeam::pushFileName(u"   "_s);
        definition->cmdSave->click();
        QCOMPARE(DialogSeam::fileRequests().size(), 2);
        QCOMPARE(definition->DefinitionName(), u"Untitled 2"_s);

        const QString file = path(u"saved.vxn"_s);
        // The spaces around the path must be dropped: the file is looked for under the bare path,
        // and the bare path becomes the name and the caption.
        DialogSeam::pushFileName(u"  "_s + file + u"  "_s);
        definition->cmdSave->click();
        QCOMPARE(DialogSeam::fileRequests().size(), 3);
        QCOMPARE(test::readFile(file), serializeDefinition(tableOf({ u"One"_s, u"Two"_s })));
        QCOMPARE(definition->DefinitionName(), file);
        QCOMPARE(definition->windowTitle(), file);
        QVERIFY(DialogSeam::messages().isEmpty());

        // A move marks the window modified again.
        select(*definition, 1);
        definition->cmdUp->click();
        QCOMPARE(definition->windowTitle(), file + u" *"_s);

        // Later saves go to the file without a dialog.
        definition->cmdSave->click();
        // Still 3, as before the move: the window has a file now and does not ask for one.
        QCOMPARE(DialogSeam::fileRequests().size(), 3);
        // The expected table is made by exchanging whole entries, as Up does, so that every field
        // of an entry travels with its text.
        GameTable moved = tableOf({ u"One"_s, u"Two"_s });
        moved.exchange(0, 1);
        QCOMPARE(test::readFile(file), serializeDefinition(moved));
    }

    // A path without an extension is used unchanged. The file exists already and is replaced with
    // no message from the window.
    void savePathIsUsedAsTyped()
    {
        const QString file = path(u"no-extension"_s);
        test::writeFile(file, "an older file of that name");
        const auto definition = window(u"Untitled"_s);
        // The list is not refreshed here: Save writes from the table and does not need the lines
        // shown.
        definition->table() = tableOf({ u"Kept"_s });
        DialogSeam::pushFileName(file);
        definition->cmdSave->click();
        QCOMPARE(test::readFile(file), serializeDefinition(tableOf({ u"Kept"_s })));
        QVERIFY(!QFileInfo::exists(file + u".vxn"_s));
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void saveOfAFileAsksNothing()
    {
        const QString file = writeDefinition(u"titled.vxn"_s, { u"B"_s, u"A"_s });
        const auto definition = window(file);
        // Sorting makes the table differ from the file on disk, so reading A, B back proves that
        // the save really wrote.
        definition->cmdSort->click();
        definition->cmdSave->click();
        QVERIFY(DialogSeam::fileRequests().isEmpty());
        QCOMPARE(menuTexts(readDefinitionFile(file)->table), QStringList({ u"A"_s, u"B"_s }));
    }

    void failedSaveSaysWhyAndKeepsTheName()
    {
        // The parent folder does not exist, so the file cannot be created, and saving does not
        // make the folder either.
        const QString unreachable = path(u"no such folder/x.vxn"_s);
        const auto definition = window(u"Untitled"_s);
        definition->table() = tableOf({ u"One"_s });
        DialogSeam::pushFileName(unreachable);
        definition->cmdSave->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        // Only the beginning is compared; the reason after the colon is left open.
        QVERIFY2(DialogSeam::messages().first().startsWith(u"Could not write \""_s + unreachable + u"\": "_s),
            qPrintable(DialogSeam::messages().first()));
        QVERIFY(!QFileInfo::exists(unreachable));
        // The name changes only after a successful write. Had it changed here, the next Save would
        // go to the same unreachable path without asking.
        QCOMPARE(definition->DefinitionName(), u"Untitled"_s);

        // Still untitled: the next Save asks again, and may succeed.
        const QString file = path(u"second try.vxn"_s);
        DialogSeam::pushFileName(file);
        definition->cmdSave->click();
        QCOMPARE(DialogSeam::fileRequests().size(), 2);
        QCOMPARE(test::readFile(file), serializeDefinition(tableOf({ u"One"_s })));
        // Still the one message of the failed attempt: a save that succeeds adds none.
        QCOMPARE(DialogSeam::messages().size(), 1);
    }

    // Sizes are those of the MDI subwindow around the definition, title bar and borders included.
    // The list is 360 twips narrower and 1140 lower than that: at the minimum width of 5175 it is
    // 4815 wide.
    void resizeRule()
    {
        frmMain frame;
        frame.show();
        frame.mnuNew->trigger();
        frmVXMDefinition *definition = frame.activeDefinition();
        QVERIFY(definition);
        // A definition opened in the frame has the subwindow as its parent; the cast below
        // confirms it before the static_cast further down relies on it.
        QWidget *outer = definition->parentWidget();
        QVERIFY(qobject_cast<QMdiSubWindow *>(outer));
        const QSize minimum = twipsSize(5175, 3735, definition);
        const QSize listMargin = twipsSize(360, 1140, definition);
        // Place of the list and of a button before any resizing, to show later that only the
        // list's size changes.
        const QPoint listPlace = definition->lstGameList->pos();
        const QRect addPlace = definition->cmdAdd->geometry();

        // From the first display on.
        QVERIFY(outer->width() >= minimum.width() && outer->height() >= minimum.height());
        QCOMPARE(definition->lstGameList->size(), outer->size() - listMargin);

        // Both sides are too small and both come back to the minimum.
        outer->resize(minimum.width() / 2, minimum.height() / 3);
        QCOMPARE(outer->size(), minimum);
        QCOMPARE(definition->lstGameList->size(), minimum - listMargin);

        // Each side is held on its own: the width, one pixel short, returns to the minimum, while
        // the height, already large enough, is kept.
        outer->resize(minimum.width() - 1, minimum.height() + 200);
        QCOMPARE(outer->size(), QSize(minimum.width(), minimum.height() + 200));

        const QSize large = minimum + QSize(300, 250);
        outer->resize(large);
        QCOMPARE(outer->size(), large);
        QCOMPARE(definition->lstGameList->size(), large - listMargin);
        QCOMPARE(definition->lstGameList->pos(), listPlace);
        QCOMPARE(definition->cmdAdd->geometry(), addPlace);

        // While minimised the list keeps its size, and it follows again once restored.
        auto *sub = static_cast<QMdiSubWindow *>(outer);
        sub->showMinimized();
        QVERIFY(sub->isMinimized());
        // It shrinks to its title bar: the minimum size does not hold it open.
        QVERIFY(sub->height() < minimum.height());
        // Taken after minimising, to show that the notification below does not push the window
        // back to its minimum size.
        const QSize minimisedSize = sub->size();
        QCOMPARE(definition->lstGameList->size(), large - listMargin);
        // Even a resize notification while minimised changes nothing.
        QResizeEvent notification(definition->size(), definition->size());
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack.
        QApplication::sendEvent(definition, &notification);
        QCOMPARE(definition->lstGameList->size(), large - listMargin);
        QCOMPARE(sub->size(), minimisedSize);
        // Both sizes from before minimising must return, which would fail had the list been fitted
        // to the title bar in between.
        sub->showNormal();
        QCOMPARE(outer->size(), large);
        QCOMPARE(definition->lstGameList->size(), large - listMargin);
    }

    void doubleClickPressesEdit()
    {
        const auto definition = window(writeDefinition(u"dc.vxn"_s, { u"A"_s, u"B"_s }));
        definition->show();
        QVERIFY(QTest::qWaitForWindowExposed(definition.get()));
        // Only the press is under test here: the entry editor that Edit opens stays shut.
        QObject::disconnect(definition->cmdEdit, &QPushButton::clicked, nullptr, nullptr);
        // The spy must come after the disconnect above, which cuts every connection of the signal
        // and would cut the spy's too.
        QSignalSpy edit(definition->cmdEdit, &QPushButton::clicked);
        const QRect line = definition->lstGameList->lineRect(1);
        // The press of a double-click's first half selects the line, as a person's would.
        QTest::mouseClick(definition->lstGameList->viewport(), Qt::LeftButton, {}, line.center());
        // A single click only selects and must not press Edit.
        QCOMPARE(edit.size(), 0);
        QTest::mouseDClick(definition->lstGameList->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(edit.size(), 1);
        QCOMPARE(definition->selectedIndex(), 1);
    }

    // Keys and modifiers are passed as plain integers and cast back in the test; 0 means no
    // modifier. The rows also fix what must not happen: Shift+Delete removes nothing, and an arrow
    // without Ctrl leaves the order alone.
    void listKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QStringList abc { u"A"_s, u"B"_s, u"C"_s };
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 1 << QStringList { u"A"_s, u"C"_s } << -1;
        QTest::newRow("Delete, nothing selected") << int(Qt::Key_Delete) << 0 << -1 << abc << -1;
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 1
                                 << QStringList { u"B"_s, u"A"_s, u"C"_s } << 0;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << 1
                                   << QStringList { u"A"_s, u"C"_s, u"B"_s } << 2;
        QTest::newRow("Ctrl+Up on the first line")
            << int(Qt::Key_Up) << int(Qt::ControlModifier) << 0 << abc << 0;
        QTest::newRow("Ctrl+Down on the last line")
            << int(Qt::Key_Down) << int(Qt::ControlModifier) << 2 << abc << 2;
        // Without Ctrl the arrows only move the selection, as in any list.
        QTest::newRow("Up alone") << int(Qt::Key_Up) << 0 << 1 << abc << 0;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 1 << abc << 1;
    }

    // Keys go to the list itself and not to the buttons, so this covers the list's own handling of
    // them. The outcome has to be the same as pressing Delete, Up or Down.
    void listKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        const auto definition = window(writeDefinition(u"keys.vxn"_s, { u"A"_s, u"B"_s, u"C"_s }));
        definition->show();
        select(*definition, selected);
        QTest::keyClick(definition->lstGameList, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(menuTexts(definition->table()), after);
        QCOMPARE(definition->selectedIndex(), selectedAfter);
    }

    // Return and the keypad's Enter are different key codes, so both are tried. Without a
    // selection there is nothing to edit, and no press may follow.
    void enterEditsTheSelectedEntry_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("presses");
        QTest::newRow("Return") << int(Qt::Key_Return) << 1 << 1;
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << 0 << 1;
        QTest::newRow("nothing selected") << int(Qt::Key_Return) << -1 << 0;
    }

    void enterEditsTheSelectedEntry()
    {
        QFETCH(int, key);
        QFETCH(int, selected);
        QFETCH(int, presses);
        const auto definition = window(writeDefinition(u"enter.vxn"_s, { u"A"_s, u"B"_s }));
        definition->show();
        // Only the press is under test: the entry editor that Edit opens stays shut.
        QObject::disconnect(definition->cmdEdit, &QPushButton::clicked, nullptr, nullptr);
        // Made after the disconnect, which would otherwise remove the spy's connection as well.
        QSignalSpy edit(definition->cmdEdit, &QPushButton::clicked);
        select(*definition, selected);
        // A real keypad sends its Enter with the keypad modifier, so a handler that insists on no
        // modifiers at all would miss it.
        const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(definition->lstGameList, Qt::Key(key), keypad);
        QCOMPARE(edit.size(), presses);
        QCOMPARE(definition->table().GameCount(), 2);
    }

    // Goes through the ways a selection comes and goes: loading, selecting, moving, deleting,
    // sorting and clearing. After each step the buttons must agree with it.
    void selectionCommandsAreGreyedWithoutASelection()
    {
        const auto definition = window(writeDefinition(u"grey.vxn"_s, { u"A"_s, u"B"_s }));
        definition->show();
        // The states come in the order Add, Edit, Delete, Up, Down. Add needs no selection and is
        // therefore the one button that stays enabled.
        const auto enabled = [&] {
            QList<bool> states;
            for (QPushButton *button : { definition->cmdAdd, definition->cmdEdit, definition->cmdDelete,
                     definition->cmdUp, definition->cmdDown })
                states.append(button->isEnabled());
            return states;
        };
        const QList<bool> greyed { true, false, false, false, false };
        const QList<bool> active { true, true, true, true, true };
        QCOMPARE(enabled(), greyed); // after loading
        select(*definition, 1);
        QCOMPARE(enabled(), active);
        // The entry is now on the first line, yet Up stays enabled: the buttons go by whether
        // there is a selection, not by where it is.
        definition->cmdUp->click(); // the moved entry stays selected
        QCOMPARE(enabled(), active);
        definition->cmdDelete->click();
        QCOMPARE(enabled(), greyed);
        select(*definition, 0);
        definition->cmdSort->click();
        QCOMPARE(enabled(), greyed);
        select(*definition, 0);
        definition->lstGameList->clearSelection();
        QCOMPARE(enabled(), greyed);
    }

    // Qt reads "[*]" in a window title as the place of the modified mark, and a doubled "[*][*]"
    // as a literal "[*]". A file name holding either must therefore be escaped to be shown as it
    // is, and the second row mixes both forms.
    void captionShowsPlaceholderTextAsItIs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("one") << u"games[*].vxn"_s;
        QTest::newRow("two, one doubled") << u"a[*][*]b[*].vxn"_s;
        QTest::newRow("none") << u"plain.vxn"_s;
    }

    void captionShowsPlaceholderTextAsItIs()
    {
        QFETCH(QString, name);
        const QString file = writeDefinition(name, { u"A"_s });
        const auto definition = window(file);
        definition->show();
        QVERIFY(QTest::qWaitForWindowExposed(definition.get()));
        // The title as the platform shows it, after Qt has read its placeholders.
        QCOMPARE(definition->windowHandle()->title(), file);
        // The window's modified mark stands after the name, whatever "[*]" the name holds.
        select(*definition, 0);
        // A deletion is the change that marks the window as modified; nothing is saved, so the
        // file on disk stays as it was.
        definition->cmdDelete->click();
        QCOMPARE(definition->windowHandle()->title(), file + u" *"_s);
        // Inside the frame, maximised: the frame's title holds the caption.
        frmMain frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The file is read again from disk, without the unsaved deletion, so this caption has no
        // mark.
        QVERIFY(frame.openDefinitionWindow(file));
        // Only a maximised subwindow has its caption merged into the frame's title, in brackets
        // after the program's name.
        frame.mdiArea()->activeSubWindow()->showMaximized();
        QCOMPARE(frame.windowHandle()->title(), u"Vexmire Commander - [%1]"_s.arg(file));
    }

    // 300 lines are far more than the window shows, so a rebuild that jumped back to the top would
    // be noticed.
    void rebuildKeepsScrollPosition()
    {
        QStringList menus;
        // Numbers are padded to three digits, from "Game 000" to "Game 299".
        for (int k = 0; k < 300; ++k)
            menus.append(QStringLiteral("Game %1").arg(k, 3, 10, QLatin1Char('0')));
        const auto definition = window(writeDefinition(u"long.vxn"_s, menus));
        definition->show();
        QVERIFY(QTest::qWaitForWindowExposed(definition.get()));
        GameListView *list = definition->lstGameList;
        list->scrollToRow(150, QAbstractItemView::PositionAtTop);
        QCOMPARE(list->indexAt(QPoint(0, 0)).row(), 150);
        select(*definition, 152);
        definition->cmdDelete->click();
        QCOMPARE(definition->table().GameCount(), 299);
        QCOMPARE(list->indexAt(QPoint(0, 0)).row(), 150);
        // A moved entry is brought into view.
        select(*definition, 0);
        definition->cmdDown->click();
        QCOMPARE(definition->selectedIndex(), 1);
        // It is enough that a part of the line lies within the visible area.
        QVERIFY(list->viewport()->rect().intersects(list->lineRect(1)));
    }
};

VEXMIRE_TEST_MAIN(TestDefinitionWindow)
#include "tst_definition_window.moc"
