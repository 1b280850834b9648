// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestRun.h"

#include "../core/tst_burn_fixture.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

using test::crlf;

// One game as the definition file holds it; its ROM image is `rom`, its ROM name its menu text.
QByteArray gameLines(const QString &menu, const QString &rom)
{
    // Six lines, the third and the last of them empty. The line numbers expected in
    // savingCommands_data() rest on this count.
    return crlf({ menu.toUtf8(), rom.toUtf8(), "", menu.toUpper().toUtf8(), "F8", "" });
}

// The start of a 4 KiB cartridge image: code, then filler, then the reset vectors.
QByteArray romImage()
{
    // The filler takes up what the code and the vectors leave: 4096 - 15 - 4 = 4077 bytes.
    QByteArray rom = QByteArray::fromHex("78d8a2ff9aa9009500e8d0fb4c00f0");
    return rom + QByteArray(4096 - rom.size() - 4, '\xff') + QByteArray::fromHex("00f000f0");
}

// The header of a small JPEG photo and some of its data.
QByteArray jpeg()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010101004800480000ffdb004300") + QByteArray(200, '\x1c')
        + QByteArray::fromHex("ffd9");
}

QByteArray randomBytes()
{
    // The fixed seed gives the same bytes on each run. The reason expected for this file depends
    // on where its line ends happen to fall, so another seed or length may need another expected
    // text.
    QRandomGenerator random(20261223);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

// add, add-all, sort and burn on files that are and are not read whole: a file not read whole
// is refused and left byte for byte, unless --force; a whole one is never refused.
class TestCliNotWhole : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::BurnFixture> m_fx;
    // Set once in initTestCase(). The definitions built for the rows and those expected afterwards
    // both name this path, so they can be compared byte for byte.
    QString m_rom;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_fx->program(), args, m_fx->root());
    }

    // The command's arguments on the definition; --force where `force` says, anywhere.
    QStringList commandLine(const QString &command, const QString &definition, bool force) const
    {
        QStringList args;
        // No ROM path is given, so the game added has an empty second line.
        if (command == u"add")
            args = { u"add"_s, definition, u"--menu-entry"_s, u"Added"_s, u"--rom-name"_s, u"ADDED"_s,
                u"--bankswitching"_s, u"F8"_s };
        else if (command == u"add-all")
            args = { u"add-all"_s, definition, m_fx->root() + u"drop"_s };
        else if (command == u"sort")
            args = { u"sort"_s, definition };
        else
            args = { u"burn"_s, definition, m_fx->card() };
        // The place differs on purpose: after the command for sort, between definition and card
        // for burn, and at the end for add and add-all. This shows that the option is accepted
        // before, between and after the paths.
        if (force)
            args.insert(command == u"sort" ? 1 : (command == u"burn" ? 2 : args.size()), u"--force"_s);
        return args;
    }

    // The file the program writes for these games, each as gameLines() gives it.
    QByteArray definitionOf(const QStringList &menus, const QByteArray &extra = QByteArray()) const
    {
        // The extra game counts too: two menus and an extra give "3". It is placed last, which is
        // where add and add-all append.
        QByteArray bytes = QByteArray::number(menus.size() + (extra.isEmpty() ? 0 : 1)) + "\r\n";
        for (const QString &menu : menus)
            bytes += gameLines(menu, m_rom);
        return bytes + extra;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = std::make_unique<test::BurnFixture>();
        m_rom = m_fx->source(u"game.bin"_s, "game image");
        // add-all finds PIT.bin in this list; the menu text, F8 and st expected at the end of
        // savingCommands() come from this line.
        test::writeFile(m_fx->program() + u"vxmmasterlist.txt"_s, "Pitfall!\tPIT\t\tF8\tst\n");
        test::writeFile(m_fx->root() + u"drop/PIT.bin"_s, "pitfall image");
    }

    void init()
    {
        // A burn replaces the contents of the card, so each row starts again from the same old
        // card.
        QDir(m_fx->card()).removeRecursively();
        // 64 bytes is the size of one game's record in the menu file, as the size check after a
        // burn shows.
        test::writeFile(m_fx->card() + u"MENU.VXM"_s, QByteArray(64, 'o'));
        test::writeFile(m_fx->card() + u"GAMES/OLD.BIN"_s, "the card's old game");
    }

    void savingCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason"); // why it is not whole; empty when it is
        QTest::addColumn<QStringList>("menusRead");

        // Uses m_rom, which is ready because initTestCase() runs before the data functions.
        const auto game = [this](const char *menu) { return gameLines(QString::fromLatin1(menu), m_rom); };
        QByteArray utf16 = QByteArray::fromHex("fffe");
        // Builds little-endian UTF-16 by putting a zero byte after each character, which works
        // because the text is plain ASCII.
        for (const char c : crlf({ "1", "Zed" }))
            utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        QByteArray full = "5001\r\n";
        QStringList fullMenus;
        for (int k = 1; k <= 5001; ++k) {
            full += game(qPrintable(u"G%1"_s.arg(k)));
            // The file declares and holds 5001 games, but the last one lies past the limit, so
            // just the first 5000 are expected to be read.
            if (k <= 5000)
                fullMenus.append(u"G%1"_s.arg(k));
        }
        // The last field of Amy is empty, so the file ends in a bare LF. Without that LF the field
        // has no line end at all, and the file must still count as whole.
        const QByteArray lfOnly
            = "2\nZed\n" + m_rom.toUtf8() + "\n\nZED\nF8\n\nAmy\n" + m_rom.toUtf8() + "\n\nAMY\nF8\n\n";
        const QString noCount = u"its first line holds no count of games, so none of its text was read"_s;

        struct File
        {
            const char *name;
            QByteArray bytes;
            QString reason;
            QStringList menus;
        };
        const QList<File> files = {
            { "a ROM image", romImage(), noCount, {} },
            { "a JPEG", jpeg(), noCount, {} },
            { "random bytes", randomBytes(), u"line 2 holds text past the 0 games read"_s, {} },
            { "UTF-16 with a byte-order mark", utf16, u"line 2 holds text past the 0 games read"_s, {} },
            { "a count below the games held", "2\r\n" + game("Zed") + game("Amy") + game("Bob"),
                u"line 14 holds text past the 2 games read"_s, { u"Zed"_s, u"Amy"_s } },
            { "junk after the last game", "1\r\n" + game("Zed") + "\r\njunk\r\n",
                u"line 9 holds text past the 1 game read"_s, { u"Zed"_s } },
            { "5001 games", full, u"it holds 5001 games, and a definition holds at most 5000"_s, fullMenus },
            { "LF only, with its last LF", lfOnly, QString(), { u"Zed"_s, u"Amy"_s } },
            { "LF only, without its last LF", lfOnly.chopped(1), QString(), { u"Zed"_s, u"Amy"_s } },
            { "blank lines at the end", "2\r\n" + game("Zed") + game("Amy") + "\r\n  \r\n", QString(),
                { u"Zed"_s, u"Amy"_s } },
            { "a file that ends early", "3\r\n" + game("Zed") + game("Amy"), QString(),
                { u"Zed"_s, u"Amy"_s } },
            { "an empty file", QByteArray(), QString(), {} },
        };
        // Four commands times twelve files make 48 rows, so each command meets each file.
        for (const char *command : { "add", "add-all", "sort", "burn" }) {
            for (const File &file : files)
                QTest::addRow("%s, %s", command, file.name)
                    << QString::fromLatin1(command) << file.bytes << file.reason << file.menus;
        }
    }
    void savingCommands()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QFETCH(QStringList, menusRead);
        const QString definition = m_fx->root() + u"games.vxn"_s;
        test::writeFile(definition, file);
        const auto cardBefore = test::snapshot(m_fx->card());

        // The refusal is tried first, on the same file and card that the forced run then uses; the
        // checks after it prove that they are still untouched.
        if (!reason.isEmpty()) {
            const auto refused = cli(commandLine(command, definition, false));
            QCOMPARE(refused.exitCode, 1);
            QCOMPARE(refused.out, QByteArray());
            QCOMPARE(QString::fromUtf8(refused.err),
                u"The definition \"%1\" was not read whole: %2. Nothing was changed; --force goes on with "
                u"the "
                u"%3 read.\n"_s.arg(definition, reason,
                    menusRead.size() == 1 ? u"1 game"_s : u"%1 games"_s.arg(menusRead.size())));
            QCOMPARE(test::readFile(definition), file);
            QCOMPARE(test::snapshot(m_fx->card()), cardBefore);
        }

        // Whole files run without --force, which is what shows that they are not refused.
        const auto done = cli(commandLine(command, definition, !reason.isEmpty()));
        const bool full = menusRead.size() == 5000;
        if (full && command == u"add") {
            // Forced, the 5000 games read are a full definition: nothing can be added.
            QCOMPARE(done.exitCode, 1);
            // Only the end is compared, since the message about the file not read whole may stand
            // before it.
            QVERIFY2(done.err.endsWith("The definition is full: it holds at most 5000 games.\n"),
                done.err.constData());
            QCOMPARE(test::readFile(definition), file);
            return;
        }
        QVERIFY2(done.exitCode == 0, done.err.constData());
        // --force does not silence the warning: standard error must still name the definition.
        if (!reason.isEmpty())
            QVERIFY2(done.err.contains(definition.toUtf8()), done.err.constData());

        if (command == u"burn") {
            QCOMPARE(done.out, QByteArray("Burn complete.\n"));
            // One 64-byte record per game read: 2 games give 128 bytes, 5000 give 320000 and an
            // empty definition gives 0.
            QCOMPARE(QFileInfo(m_fx->card() + u"MENU.VXM"_s).size(), 64 * menusRead.size());
            QCOMPARE(QFileInfo::exists(m_fx->card() + u"GAMES/OLD.BIN"_s), false);
            QCOMPARE(test::readFile(definition), file);
            return;
        }
        // The three commands other than burn work on the definition and must leave the card alone.
        QCOMPARE(test::snapshot(m_fx->card()), cardBefore);
        if (command == u"sort") {
            QStringList sorted = menusRead;
            std::sort(sorted.begin(), sorted.end()); // the menu texts differ: any sort gives this order
            QCOMPARE(test::readFile(definition), definitionOf(sorted));
        } else if (command == u"add") {
            // The new game goes after those read and nothing is sorted. Text that was not read is
            // gone from the saved file, and the count matches the games it now holds.
            QCOMPARE(test::readFile(definition),
                definitionOf(menusRead, crlf({ "Added", "", "", "ADDED", "F8", "" })));
        } else if (full) {
            // With 5000 games read there is no room for PIT.bin. Unlike add, add-all still
            // succeeds and saves, so the 5001st game is dropped from the file.
            QCOMPARE(test::readFile(definition), definitionOf(menusRead));
        } else {
            QCOMPARE(test::readFile(definition),
                definitionOf(menusRead,
                    crlf(
                        { "Pitfall!", (m_fx->root() + u"drop/PIT.bin"_s).toUtf8(), "", "PIT", "F8", "st" })));
        }
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestCliNotWhole)
#include "tst_cli_not_whole.moc"
