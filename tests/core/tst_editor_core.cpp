// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/editor/ModuleNames.h"

#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace vexmire;
using vexmire::test::entry;
using vexmire::test::writeFile;

namespace {

// The four messages stand in the order in which checkEntry looks at the fields, which is not the
// order of the fields in an entry: the ROM name comes last.
const QString kMenuMessage = QStringLiteral("Please enter a menu entry name.");
const QString kBankMessage = QStringLiteral("Please enter a bankswitching scheme for this ROM.");
const QString kStartupMessage = QStringLiteral("Please enter a startup code module for this ROM.");
const QString kRomNameMessage = QStringLiteral("Please enter a ROM name for this ROM.");

} // namespace

// Covers what lies between the entry editor's fields and the table: checking an entry, storing
// typed text into fixed widths and showing it again, the room left in the table, and the module
// names offered for choice. The first three work in memory; the module tests build a program
// folder on disk and list it.
class TestEditorCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the first failing check is reported. The menu text is required in any case;
    // bankswitching, startup and ROM name are asked for only when there is a ROM path.
    void checksInOrder_data()
    {
        QTest::addColumn<GameEntry>("edited");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString rom = QStringLiteral("/roms/Skyrace.bin");
        QTest::newRow("menu entry alone") << entry(QStringLiteral("Skyrace")) << QString();
        QTest::newRow("complete") << entry(QStringLiteral("Skyrace"), rom, QString(),
            QStringLiteral("SKYRACE"), QStringLiteral("SCHEMEA"), QStringLiteral("STARTA"))
                                  << QString();
        QTest::newRow("menu of spaces, rest complete") << entry(QStringLiteral("   "), rom,
            QStringLiteral("/m.txt"), QStringLiteral("SKYRACE"), QStringLiteral("SCHEMEA"),
            QStringLiteral("STARTA")) << kMenuMessage;
        QTest::newRow("never stored") << GameEntry() << kMenuMessage;
        // Three fields are missing here, and bankswitching is the one named.
        QTest::newRow("ROM path, nothing else") << entry(QStringLiteral("Skyrace"), rom) << kBankMessage;
        // Startup and ROM name are both still empty. Startup is named, so it is checked before the
        // ROM name.
        QTest::newRow("bankswitching filled in") << entry(QStringLiteral("Skyrace"), rom, QString(),
            QString(), QStringLiteral("SCHEMEA")) << kStartupMessage;
        QTest::newRow("startup filled in") << entry(QStringLiteral("Skyrace"), rom, QString(), QString(),
            QStringLiteral("SCHEMEA"), QStringLiteral("STARTA"))
                                           << kRomNameMessage;
        QTest::newRow("startup before ROM name") << entry(
            QStringLiteral("Skyrace"), rom, QString(), QStringLiteral("SKYRACE"), QStringLiteral("SCHEMEA"))
                                                 << kStartupMessage;
        // A path of blanks is no path, so the modules and the ROM name are not asked for.
        QTest::newRow("ROM path of spaces counts as none")
            << entry(QStringLiteral("Skyrace"), QStringLiteral("    ")) << QString();
        QTest::newRow("module names of spaces are empty") << entry(QStringLiteral("Skyrace"), rom, QString(),
            QStringLiteral("SKYRACE"), QStringLiteral("  "), QStringLiteral("STARTA"))
                                                          << kBankMessage;
    }
    void checksInOrder()
    {
        QFETCH(GameEntry, edited);
        QFETCH(QString, message);
        const Status checked = checkEntry(edited);
        // An accepted entry has an empty message, so the text column alone tells both outcomes
        // apart.
        QCOMPARE(checked.message(), message);
        QCOMPARE(checked.ok(), message.isEmpty());
    }

    // Storing cuts and pads, showing trims. The two leading spaces of the menu text are therefore
    // part of the stored 40 characters, while the shown text has the remaining 38.
    void storingRules()
    {
        const EditedFields typed {
            QStringLiteral("  A game whose menu text runs on past forty characters"),
            QStringLiteral(" /roms/a.bin"),
            QString(300, u'm'),
            QStringLiteral("sky race long"),
            QStringLiteral("schemeLongName"),
            QStringLiteral("st"),
        };
        // The entry starts with other values, so anything left from before would be seen: st
        // stored over OLDS must give st and six spaces.
        GameEntry stored
            = entry(QStringLiteral("old"), QStringLiteral("/old.bin"), QStringLiteral("/old.txt"),
                QStringLiteral("OLD"), QStringLiteral("OLDB"), QStringLiteral("OLDS"));
        storeEditedEntry(typed, stored);

        // Cut or padded, never trimmed: leading spaces stay.
        QCOMPARE(stored.MenuEntry.raw(), QStringLiteral("  A game whose menu text runs on past fo"));
        // Twelve characters with the leading space, padded to the full width of 255.
        QCOMPARE(stored.ROMFileName.raw(), QStringLiteral(" /roms/a.bin").leftJustified(255, u' '));
        QCOMPARE(stored.ManualFileName.raw(), QString(255, u'm'));
        // The ROM name is stored upper case; the module names keep their case.
        QCOMPARE(stored.ROMName.raw(), QStringLiteral("SKY RACE"));
        QCOMPARE(stored.Bankswitching.raw(), QStringLiteral("schemeLo"));
        QCOMPARE(stored.Startup.raw(), QStringLiteral("st      "));

        // Shown back, every field is trimmed, and the ROM name of an entry read from a file
        // shows upper case.
        const EditedFields shown = shownFields(stored);
        QCOMPARE(shown.MenuEntry, QStringLiteral("A game whose menu text runs on past fo"));
        QCOMPARE(shown.ROMFileName, QStringLiteral("/roms/a.bin"));
        QCOMPARE(shown.Startup, QStringLiteral("st"));
        // The reader keeps a ROM name in the case found in the file, so the change to upper case
        // has to be made when showing it too.
        QCOMPARE(
            shownFields(entry(QStringLiteral("x"), QString(), QString(), QStringLiteral("skyrace"))).ROMName,
            QStringLiteral("SKYRACE"));
        // Fields that were never stored show as empty text, the same as a fresh EditedFields.
        QCOMPARE(shownFields(GameEntry()), EditedFields());
    }

    // With 4999 games there is room for exactly one more; with 5000 the check refuses. It has to
    // be asked before the entry is added.
    void roomForEntry()
    {
        GameTable table;
        for (int i = 0; i < GameTable::Capacity - 1; ++i)
            table.Games.append(entry(QStringLiteral("game")));
        QVERIFY(checkRoomForEntry(table).ok());
        table.Games.append(entry(QStringLiteral("last")));
        QCOMPARE(checkRoomForEntry(table).message(),
            QStringLiteral("The definition is full: it holds at most 5000 games."));
    }

    void moduleNames_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        // The kind travels through the table as an int and is turned back into a ModuleKind where
        // the row is used.
        const int bank = int(ModuleKind::Bankswitching);
        const int startup = int(ModuleKind::Startup);
        QTest::newRow("digits first, a name before its continuations")
            << QStringLiteral("banking")
            << QStringList { QStringLiteral("mx.bnk"), QStringLiteral("B2.bnk"), QStringLiteral("b2x.bnk"),
                   QStringLiteral("9z.bnk") }
            << bank
            << QStringList { QStringLiteral("9Z"), QStringLiteral("B2"), QStringLiteral("B2X"),
                   QStringLiteral("MX") };
        // The underscore comes after the capitals but before the small letters in character code.
        // _X is last only because the names are put in upper case before they are sorted.
        QTest::newRow("underscore after the letters")
            << QStringLiteral("banking")
            << QStringList { QStringLiteral("_x.bnk"), QStringLiteral("Zed.bnk"), QStringLiteral("abc.bnk") }
            << bank << QStringList { QStringLiteral("ABC"), QStringLiteral("ZED"), QStringLiteral("_X") };
        // The ending matches in capitals too. The folder named folder.bnk matches the pattern but
        // is not a file, and the file inside it must not be found either.
        QTest::newRow("only plain, visible files of the pattern")
            << QStringLiteral("banking")
            << QStringList { QStringLiteral("KEEP.BNK"), QStringLiteral(".hidden.bnk"),
                   QStringLiteral("other.str"), QStringLiteral("notes.txt"),
                   QStringLiteral("folder.bnk/inner.bnk") }
            << bank << QStringList { QStringLiteral("KEEP") };
        QTest::newRow("folder name in capitals")
            << QStringLiteral("BANKING") << QStringList { QStringLiteral("a.bnk") } << bank
            << QStringList { QStringLiteral("A") };
        QTest::newRow("startup modules")
            << QStringLiteral("startup")
            << QStringList { QStringLiteral("startb.str"), QStringLiteral("STARTA.str"),
                   QStringLiteral("x.bnk") }
            << startup << QStringList { QStringLiteral("STARTA"), QStringLiteral("STARTB") };
        // In UTF-16 the emoji begins with the unit D83D, which is below FF21, so comparing units
        // would put it first. Compared by whole characters, FF21 comes before 1F600.
        QTest::newRow("by character code past U+FFFF")
            << QStringLiteral("startup")
            << QStringList { QStringLiteral("\U0001F600.str"), QStringLiteral("\uFF41.str") } << startup
            << QStringList { QStringLiteral("\uFF21"), QStringLiteral("\U0001F600") };
        // A program folder without the module folder gives an empty list, not an error.
        QTest::newRow("no folder") << QString() << QStringList() << startup << QStringList();
        QTest::newRow("folder without modules")
            << QStringLiteral("startup") << QStringList { QStringLiteral("readme") } << startup
            << QStringList();
    }
    void moduleNames()
    {
        QFETCH(QString, folderName);
        QFETCH(QStringList, files);
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        QTemporaryDir appFolder;
        QVERIFY(appFolder.isValid());
        // The names contain folders, as in banking/folder.bnk/inner.bnk, so writing a file also
        // has to create the folders above it.
        for (const QString &file : files)
            writeFile(appFolder.filePath(folderName + u'/' + file), QByteArrayLiteral("module"));
        // The namespace is needed: inside the class, the plain name would mean this test slot.
        const auto listed = vexmire::moduleNames(test::folder(appFolder.path()), ModuleKind(kind));
        QVERIFY2(listed.ok(), qPrintable(listed.message()));
        QCOMPARE(*listed, names);
    }

    void everyModuleIsOffered()
    {
        QTemporaryDir appFolder;
        QVERIFY(appFolder.isValid());
        // More names than the original lists had room for, created in descending order.
        const int count = 1234;
        // Four digits with leading zeros make the order by text the same as the order by number,
        // from M0000 to M1233. Creating them backwards keeps a folder listed in creation order
        // from passing by chance.
        for (int i = count - 1; i >= 0; --i)
            writeFile(appFolder.filePath(QStringLiteral("banking/m%1.bnk").arg(i, 4, 10, QChar(u'0'))),
                QByteArray());
        const auto listed = vexmire::moduleNames(test::folder(appFolder.path()), ModuleKind::Bankswitching);
        QVERIFY(listed.ok());
        QCOMPARE(listed->size(), count);
        QCOMPARE(listed->first(), QStringLiteral("M0000"));
        QCOMPARE(listed->last(), QStringLiteral("M1233"));
        QVERIFY(std::is_sorted(listed->begin(), listed->end()));
    }

    // A module folder that exists but cannot be listed must give an error with its reason; an
    // empty list would look like a folder without modules.
    void unreadableModuleFolder()
    {
        QTemporaryDir appFolder;
        QVERIFY(appFolder.isValid());
        const QString banking = appFolder.filePath(QStringLiteral("banking"));
        writeFile(banking + QStringLiteral("/a.bnk"), QByteArray());
        // Root reads any folder: the listing is made as the unprivileged user, who reaches
        // the program folder but not into banking.
        test::openToEveryone(appFolder.path());
        QVERIFY(QFile::setPermissions(banking, QFileDevice::Permissions()));
        // The rights have to come back even if a check fails, or the temporary folder could not be
        // emptied and removed.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(
                banking, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        // Held in an optional so that it can be ended before the checks. Being declared after the
        // restoring guard, it is also destroyed first on an early return, and the rights are then
        // set back by the real user.
        std::optional<test::UnprivilegedFiles> asNobody(std::in_place);
        VEXMIRE_REQUIRE_FACILITY(asNobody->problem());
        const auto listed = vexmire::moduleNames(test::folder(appFolder.path()), ModuleKind::Bankswitching);
        asNobody.reset();
        QVERIFY(!listed.ok());
        QCOMPARE(listed.message(),
            QStringLiteral("Could not list the folder \"%1/\": Permission denied.").arg(banking));
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestEditorCore)
#include "tst_editor_core.moc"
