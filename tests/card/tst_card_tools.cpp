// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardGames.h"
#include "support/CardImage.h"
#include "support/LyingCard.h"

#include "../core/tst_burn_fixture.h"

#include "core/definition/DefinitionFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

#include <memory>

using namespace vexmire;
using Kind = test::MountedCard::Kind;

namespace {

// Chooses what TestCard sets up. LocalFolder needs no mount, so its rows can run on a machine
// without FUSE drivers; the other two depend on a driver that may be absent.
enum class CardKind { LocalFolder, Fat32, Exfat };

// The width counts bytes, not characters, and the text must not be longer than it: nothing is cut
// here, so a longer text would push every later field of the menu file out of place. padded("G1",
// 8) gives "G1" and six spaces.
QByteArray padded(const QByteArray &text, int width)
{
    return text + QByteArray(width - text.size(), ' ');
}

// One menu record of 40 + 8 + 8 + 8 = 64 bytes with no separator, so records are joined with a
// plain "+". The last two fields are fixed, which is why the imported lines expected below end in
// "F8" and "ST".
QByteArray record(const QByteArray &menu, const QByteArray &romName)
{
    return padded(menu, 40) + padded(romName, 8) + padded("F8", 8) + padded("ST", 8);
}

// The six fields of each entry of the definition file, trimmed and TAB-separated.
QStringList definitionLines(const QString &path)
{
    const auto read = readDefinitionFile(path);
    // A failed read comes back as a list of one line, its message, so the caller's comparison
    // fails and shows the reason instead of an empty list.
    if (!read)
        return { read.message() };
    QStringList lines;
    for (const GameEntry &entry : read->table.Games) {
        QStringList fields;
        for (int i = 0; i < GameEntry::FieldCount; ++i)
            fields.append(entry.field(i).trimmed());
        // Empty fields keep their TABs: an entry with nothing but a menu text becomes that text
        // followed by five TABs.
        lines.append(fields.join(u'\t'));
    }
    return lines;
}

// The card of one kind: a plain folder, or an image mounted through its FUSE driver.
class TestCard
{
public:
    // Ends in one of three states: a plain folder, a missing driver with nothing mounted, or a
    // mount that was tried and may have failed. A caller must therefore ask missing() first, then
    // ready(), and only then use root().
    TestCard(CardKind kind, const test::BurnFixture &fx)
    {
        if (kind == CardKind::LocalFolder) {
            m_root = fx.card();
            return;
        }
        const Kind image = kind == CardKind::Fat32 ? Kind::Fat32Fusefat : Kind::ExfatFuseOnLoop;
        // Asked before the mount is tried, so that an absent driver is told apart from a mount
        // that went wrong.
        m_missing = test::MountedCard::missingFor(image);
        if (!m_missing.isEmpty())
            return;
        m_mounted = std::make_unique<test::MountedCard>(image, fx.root(), 64 << 20);
        m_root = m_mounted->root();
    }

    // Why this kind of card cannot be made here; empty when it can.
    const QString &missing() const { return m_missing; }
    // Without a mount this is true, also when the driver is missing, so it means nothing until
    // missing() has been found empty.
    bool ready() const { return !m_mounted || m_mounted->isMounted(); }
    QString problem() const { return m_mounted ? m_mounted->problem() : QString(); }
    const QString &root() const { return m_root; }

private:
    QString m_missing;
    QString m_root;
    // Null for a local folder and for a missing driver, which the getters above rely on. Otherwise
    // it owns the mount for as long as the TestCard lives.
    std::unique_ptr<test::MountedCard> m_mounted;
};

// Puts the fixture's program folder before the command, so that burns, updates and checks take
// their modules from there. The arguments "check", definition and card become "--program-folder",
// fx.program(), "check", definition, card.
test::ProcessResult cli(const test::BurnFixture &fx, const QStringList &arguments)
{
    return test::runProgram(test::binFolder() + u"vexmire-cli"_qs,
        QStringList { u"--program-folder"_qs, fx.program() } + arguments);
}

// The column name must stay "kind", because OPEN_CARD fetches it by that name.
void addCardKinds()
{
    QTest::addColumn<CardKind>("kind");
    QTest::newRow("local folder") << CardKind::LocalFolder;
    QTest::newRow("FAT32 through fusefat") << CardKind::Fat32;
    QTest::newRow("exFAT through exfat-fuse") << CardKind::Exfat;
}

} // namespace

// A macro and not a function, because the Qt Test macros inside it return from the function they
// stand in, and fx and the card must live until the test ends. It leaves the names kind and fx in
// the caller's scope. fx is declared before the card, so the card, mounted under the fixture's
// root, is destroyed first. The missing driver is looked at before ready(), which would not report
// it.
#define OPEN_CARD(card)                                                                                      \
    QFETCH(CardKind, kind);                                                                                  \
    test::BurnFixture fx;                                                                                    \
    TestCard card(kind, fx);                                                                                 \
    VEXMIRE_REQUIRE_FACILITY(card.missing());                                                                \
    QVERIFY2(card.ready(), qPrintable(card.problem()))

// Import and check of cards on the file systems that cards carry, through vexmire-cli.
class TestCardTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a test with its rows by name: the function with the same name and "_data" runs
    // first, and the test then runs once per row. Renaming one without the other would leave
    // OPEN_CARD without its "kind" column.
    void importGivesTheBurnedDefinitionBack_data() { addCardKinds(); }
    void importGivesTheBurnedDefinitionBack()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        GameTable table;
        // The only one of the three games with a manual, so the import has one entry where both
        // file paths must be found on the card.
        table.Games.append(test::entry(u"Pitfall!"_qs, fx.source(u"pitfall.a26"_qs, "pitfall image"),
            fx.source(u"pit.txt"_qs, "How to play\r\n"), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        // The source is called "Riv.bin" but the ROM name is "RiverRd", and the import must give
        // back GAMES/RiverRd.BIN: files on the card are named after the ROM name. The accented
        // menu text and the small "e0" must come back as they were.
        table.Games.append(test::entry(u"Caf\u00e9 River"_qs, fx.source(u"Riv.bin"_qs, "river image"),
            QString(), u"RiverRd"_qs, u"e0"_qs, u"ST"_qs));
        // No image, manual or modules: it still counts among the three imported games and must
        // come back with five empty fields.
        table.Games.append(test::entry(u"Menu only"_qs));
        const QString definition = fx.root() + u"burned.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const auto burned = cli(fx, { u"burn"_qs, definition, d });
        QVERIFY2(burned.exitCode == 0, burned.err.constData());

        // A name not used before, because import-card refuses to write over an existing file.
        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto run = cli(fx, { u"import-card"_qs, d, imported });
        // The error output is compared before the exit code, so a failing run shows its own
        // message and not just a number.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("Imported 3 games.\n"));
        QCOMPARE(run.exitCode, 0);
        // The definition again, its paths now naming the card's files.
        QCOMPARE(definitionLines(imported),
            QStringList({
                u"Pitfall!\t"_qs + d + u"GAMES/PIT.BIN\t"_qs + d + u"MANUALS/PIT.TXT\tPIT\tF8\tST"_qs,
                u"Caf\u00e9 River\t"_qs + d + u"GAMES/RiverRd.BIN\t\tRiverRd\te0\tST"_qs,
                u"Menu only\t\t\t\t\t"_qs,
            }));
    }

    // A card whose names are in small letters, imported: the device finds files ignoring
    // letter case, so an update keeps every file in its spelling and a check finds nothing.
    void importThenUpdateThenCheckChangeNothing_data() { addCardKinds(); }
    void importThenUpdateThenCheckChangeNothing()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        // The records say "G1" and "g2" while the files are g1.bin and g2.bin, so the first game
        // is found only by ignoring letter case. The second has no manual, which must not count as
        // a difference.
        test::writeFile(d + u"menu.vxm"_qs, record("Game one", "G1") + record("Game two", "g2"));
        test::writeFile(d + u"games/g1.bin"_qs, "image 1");
        test::writeFile(d + u"games/g2.bin"_qs, "image 2");
        test::writeFile(d + u"manuals/g1.txt"_qs, "manual 1");
        // Each module is read from the program folder under its own spelling and stored on the
        // card in small letters: "banking/F8.bnk" becomes "banking/f8.bnk". The bytes are the
        // same, so the update has no reason to copy any of them.
        for (const QString &module : { u"banking/F8.bnk"_qs, u"banking/e0.BNK"_qs, u"banking/notes.txt"_qs,
                 u"banking/NOEXT"_qs, u"startup/st.str"_qs })
            test::writeFile(d + module.toLower(), test::readFile(fx.program() + module));
        // Taken after the last file is written and before the first command, so the comparison at
        // the end covers import, update and check together.
        const auto before = test::snapshot(d);

        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto import = cli(fx, { u"import-card"_qs, d, imported });
        QCOMPARE(import.err, QByteArray());
        QCOMPARE(import.exitCode, 0);
        const auto update = cli(fx, { u"update"_qs, imported, d });
        QCOMPARE(update.err, QByteArray());
        // Zero copied and zero deleted is the point here: a file missed because of its small
        // letters would be copied again under the other spelling, or removed as a stranger.
        QCOMPARE(update.out, QByteArray("Update complete: 0 copied, 8 kept, 0 deleted.\n"));
        QCOMPARE(update.exitCode, 0);
        const auto check = cli(fx, { u"check"_qs, imported, d });
        QCOMPARE(check.err, QByteArray());
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(check.exitCode, 0);
        QCOMPARE(test::snapshot(d), before);
        // FAT finds the folders under the names asked for, which need not be their spelling.
        QCOMPARE(definitionLines(imported).first().toUpper(),
            (u"Game one\t"_qs + d + u"games/g1.bin\t"_qs + d + u"manuals/g1.txt\tG1\tF8\tST"_qs).toUpper());
    }

    // A card another tool wrote, all in small letters, imported: its images are the targets'
    // own files, under the folder's and the file's other spelling. Burns and updates, again
    // and again, keep them where they lie; none is moved aside, lost, or kept by the record
    // while it is gone.
    void anotherToolsCardSurvivesRepeatedWork_data()
    {
        QTest::addColumn<CardKind>("kind");
        QTest::addColumn<QStringList>("commands");
        const QList<QPair<const char *, CardKind>> kinds = { { "local folder", CardKind::LocalFolder },
            { "FAT32", CardKind::Fat32 }, { "exFAT", CardKind::Exfat } };
        // Six rows, three kinds of card by two sequences. They differ in the first command: either
        // an update or a burn is the first to meet a card that another tool wrote.
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s: update, update, update", name)
                << kind << QStringList { u"update"_qs, u"update"_qs, u"update"_qs };
            QTest::addRow("%s: burn, update, update", name)
                << kind << QStringList { u"burn"_qs, u"update"_qs, u"update"_qs };
        }
    }
    void anotherToolsCardSurvivesRepeatedWork()
    {
        OPEN_CARD(card);
        QFETCH(QStringList, commands);
        const QString d = card.root();
        QByteArray menu;
        QList<QByteArray> images;
        // Each image gets a letter of its own, from 'b' for k = 1 to 'k' for k = 10, so a file
        // that ended up under another game's name would be noticed.
        for (int k = 1; k <= 10; ++k) {
            menu += record("Game " + QByteArray::number(k), "G" + QByteArray::number(k));
            images.append(test::pagedImage(char('a' + k)));
            test::writeFile(d + u"games/g%1.bin"_qs.arg(k), images.last());
        }
        test::writeFile(d + u"menu.vxm"_qs, menu);
        // Only two modules are put on the card, so the first command still has the program
        // folder's others to add.
        for (const QString &module : { u"banking/F8.bnk"_qs, u"startup/st.str"_qs })
            test::writeFile(d + module.toLower(), test::readFile(fx.program() + module));
        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto import = cli(fx, { u"import-card"_qs, d, imported });
        QCOMPARE(import.out, QByteArray("Imported 10 games.\n"));

        // Each command works on the card as the one before it left it. Harm that shows only on the
        // second or third run, such as trusting a record of a file that is gone, needs this chain.
        for (qsizetype i = 0; i < commands.size(); ++i) {
            const auto run = cli(fx, { commands.at(i), imported, d });
            // Names the failing step in the messages, for example "2. update: ".
            const QByteArray step = QByteArray::number(i + 1) + ". " + commands.at(i).toUtf8() + ": ";
            QVERIFY2(run.exitCode == 0, (step + run.err).constData());
            QCOMPARE(run.err, QByteArray());
            // Every image whole, still where the definition names it.
            for (int k = 1; k <= 10; ++k)
                QVERIFY2(test::readFile(d + u"games/g%1.bin"_qs.arg(k)) == images.at(k - 1),
                    (step + "image " + QByteArray::number(k) + " is not whole where it lay").constData());
            QVERIFY2(
                !QFileInfo::exists(d + u".vexmire-aside"_qs), (step + "an aside folder is left").constData());
            // What a burn of the imported definition adds: the program folder's other modules.
            if (i > 0 || commands.at(i) == u"burn"_qs)
                QCOMPARE(run.out,
                    commands.at(i) == u"burn"_qs
                        ? QByteArray("Burn complete.\n")
                        : QByteArray("Update complete: 0 copied, 15 kept, 0 deleted.\n"));
        }
        const auto check = cli(fx, { u"check"_qs, imported, d });
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(check.exitCode, 0);
    }

    // On FAT and exFAT a definition may name the card's file in any spelling: "GAMES/G1.BIN"
    // reaches "games/g1.bin", which is the target's file and stays, in its spelling. So may
    // the destination: "SUB/" is the card "sub/", whose images the definition names so.
    void sourceSpelledOtherwiseIsTheCardsFile_data()
    {
        QTest::addColumn<CardKind>("kind");
        QTest::addColumn<QString>("source"); // below the card folder "sub/"
        QTest::addColumn<QString>("destination"); // the card folder as the command names it
        // No row for a local folder: these rows need a file system on which two spellings reach
        // the same file, and a local folder may tell them apart.
        const QList<QPair<const char *, CardKind>> kinds
            = { { "FAT32", CardKind::Fat32 }, { "exFAT", CardKind::Exfat } };
        // Each row changes one spelling only, so a failure tells whether the source path or the
        // destination was misjudged. With the second row the source lies in "sub/games/" while the
        // command is given "SUB/".
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s: the image spelled otherwise", name)
                << kind << u"GAMES/G1.BIN"_qs << u"sub/"_qs;
            QTest::addRow("%s: the destination spelled otherwise", name)
                << kind << u"games/g1.bin"_qs << u"SUB/"_qs;
        }
    }
    void sourceSpelledOtherwiseIsTheCardsFile()
    {
        OPEN_CARD(card);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        // The small spelling in both rows, whatever the command is given, so the files are written
        // and checked where they were first put.
        const QString d = card.root() + u"sub/"_qs;
        const QByteArray bytes = test::pagedImage('g');
        test::writeFile(d + u"menu.vxm"_qs, record("Game one", "G1"));
        test::writeFile(d + u"games/g1.bin"_qs, bytes);
        GameTable table;
        table.Games.append(test::entry(u"Game one"_qs, d + source, QString(), u"G1"_qs, u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"spelled.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // The source is the very file that the game's target stands for, so a command that cleared
        // or overwrote the target first would destroy its own input. The two updates repeat this
        // once the burn has been done.
        for (const QString &command : { u"burn"_qs, u"update"_qs, u"update"_qs }) {
            const auto run = cli(fx, { command, definition, card.root() + destination });
            QVERIFY2(run.exitCode == 0, run.err.constData());
            // Reading the file back cannot tell "g1.bin" from "G1.BIN" on these file systems, but
            // the folder's listing can. It must hold this one name, neither renamed nor joined by
            // a second file.
            QCOMPARE(test::filesIn(d + u"games"_qs), QStringList(u"g1.bin"_qs));
            QCOMPARE(test::readFile(d + u"games/g1.bin"_qs), bytes);
            QVERIFY(!QFileInfo::exists(d + u".vexmire-aside"_qs));
        }
    }

    // One game's image is another game's card file, which an update keeps (by reading it,
    // then by the record): a kept file is neither deleted nor written, so it is copied from
    // where it lies and stays, however often the card is updated.
    void sourceThatIsAnotherKeptTarget_data() { addCardKinds(); }
    void sourceThatIsAnotherKeptTarget()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        const QByteArray bytes = test::pagedImage('b');
        // Not a whole record, which does no harm here, since this card is never imported. The burn
        // has to replace it for the check at the end to agree.
        test::writeFile(d + u"MENU.VXM"_qs, "burned before");
        test::writeFile(d + u"GAMES/B.BIN"_qs, bytes);
        GameTable table;
        // Game A reads from GAMES/B.BIN, which is at the same time the target of game B.
        table.Games.append(
            test::entry(u"A"_qs, d + u"GAMES/B.BIN"_qs, QString(), u"A"_qs, u"F8"_qs, u"ST"_qs));
        // The outside file has the same bytes as the card's GAMES/B.BIN, so B's target already
        // matches and can be kept while A.BIN is made from it.
        table.Games.append(
            test::entry(u"B"_qs, fx.source(u"b.bin"_qs, bytes), QString(), u"B"_qs, u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"chain.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // After the burn has made A.BIN, three updates in a row must leave both files as they are,
        // with A still naming B's file as its source.
        for (const QString &command : { u"burn"_qs, u"update"_qs, u"update"_qs, u"update"_qs }) {
            const auto run = cli(fx, { command, definition, d });
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(test::readFile(d + u"GAMES/B.BIN"_qs), bytes);
            QCOMPARE(test::readFile(d + u"GAMES/A.BIN"_qs), bytes);
        }
        const auto check = cli(fx, { u"check"_qs, definition, d });
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(check.exitCode, 0);
    }

    // The same card, its definition's other images outside the card and rewritten before
    // each update, which is killed (SIGKILL) at a random moment: the card's own images stay
    // whole where they lie, and the next update completes (no --force) and a check agrees.
    void updateKilledWithSourcesOnTheCard_data() { addCardKinds(); }
    // Runs one whole update to time it, then twelve that are killed part way, and ends with one
    // that must repair whatever they left. The card's own 20 images are compared after each round.
    void updateKilledWithSourcesOnTheCard()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        QByteArray menu;
        QList<QByteArray> images;
        for (int k = 1; k <= 20; ++k) {
            menu += record("Game " + QByteArray::number(k), "G" + QByteArray::number(k));
            images.append(test::pagedImage(char('a' + k), 16 << 10));
            test::writeFile(d + u"games/g%1.bin"_qs.arg(k), images.last());
        }
        test::writeFile(d + u"menu.vxm"_qs, menu);
        const QString imported = fx.root() + u"imported.vxn"_qs;
        QCOMPARE(cli(fx, { u"import-card"_qs, d, imported }).exitCode, 0);
        // The imported entries name the images on the card as their sources. The 20 outside games
        // are added to that table, so one definition of 40 games holds both sorts.
        auto read = readDefinitionFile(imported);
        QVERIFY(read);
        GameTable table = read->table;
        // A fixed seed gives the same sequence of numbers in each run. Where a kill lands still
        // varies, since the delay also depends on the measured time.
        QRandomGenerator random(2027);
        // Gives the 20 outside images new bytes, 20 * 16384 = 327680 in all, so that the next
        // update has real copying to do. With unchanged sources it would mostly keep files and
        // there would be little for a kill to interrupt.
        const auto rewriteOutside = [&] {
            for (int k = 1; k <= 20; ++k) {
                QByteArray bytes(16 << 10, Qt::Uninitialized);
                for (char &b : bytes)
                    b = char(random.generate());
                test::writeFile(fx.sources() + u"x%1.bin"_qs.arg(k), bytes);
            }
        };
        rewriteOutside();
        for (int k = 1; k <= 20; ++k)
            table.Games.append(test::entry(u"Outside %1"_qs.arg(k), fx.sources() + u"x%1.bin"_qs.arg(k),
                QString(), u"X%1"_qs.arg(k), u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"mixed.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // The arguments are spelled out instead of going through cli(), because the killed runs
        // are started with QProcess, which gives the process id that the kill needs.
        const QStringList update { u"--program-folder"_qs, fx.program(), u"update"_qs, definition, d };
        QElapsedTimer timer;
        timer.start();
        // Must run to its end: it puts the outside images on the card for the first time and its
        // duration sets the range of the kill delays.
        QCOMPARE(test::runProgram(test::binFolder() + u"vexmire-cli"_qs, update).exitCode, 0);
        // At least 20 ms, so that a very quick update still leaves a usable range for the random
        // delay.
        const qint64 updateTime = qMax<qint64>(timer.elapsed(), 20);

        // Returns the first problem as text, or an empty string when all 20 images are whole.
        // QVERIFY2 inside the lambda would not end the test function, so the caller does the
        // verifying.
        const auto ownImagesWhole = [&](const QString &when) {
            for (int k = 1; k <= 20; ++k) {
                if (test::readFile(d + u"games/g%1.bin"_qs.arg(k)) != images.at(k - 1))
                    return u"%1: image %2 of the card is not whole where it lay"_qs.arg(when).arg(k);
            }
            return QString();
        };
        int killed = 0;
        // Nothing repairs the card between rounds: each update starts on what the killed one
        // before it left behind.
        for (int round = 0; round < 12; ++round) {
            rewriteOutside();
            QProcess running;
            running.start(test::binFolder() + u"vexmire-cli"_qs, update);
            QVERIFY(running.waitForStarted());
            // updateTime is in milliseconds and usleep takes microseconds, so the factor 1200
            // makes the limit 1.2 times a whole update. With 50 ms the delay lies below 60000
            // microseconds, which reaches from the start of the run to a little past its end.
            QThread::usleep(random.bounded(quint32(updateTime * 1200)));
            // The process id is 0 when no process runs, and kill() with 0 would signal this test's
            // own process group, hence the second condition.
            if (running.state() != QProcess::NotRunning && running.processId() > 0)
                ::kill(pid_t(running.processId()), SIGKILL);
            // The images may be read only after the process has really ended, and exitStatus()
            // speaks of this run only from then on.
            QVERIFY(running.waitForFinished(30000));
            // QProcess reports an end by a signal as CrashExit. An update that finished before its
            // kill is a NormalExit and is not counted.
            killed += running.exitStatus() == QProcess::CrashExit ? 1 : 0;
            const QString problem = ownImagesWhole(u"round %1"_qs.arg(round));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QVERIFY2(killed > 0, "Every update ended before its kill: this tried nothing.");
        qInfo("%d of 12 updates killed while they ran", killed);
        // The outside images are not rewritten after the last round, so this update has to finish
        // the work of the interrupted ones, and the check below compares the card with those same
        // bytes.
        const auto last = test::runProgram(test::binFolder() + u"vexmire-cli"_qs, update);
        QVERIFY2(last.exitCode == 0, last.err.constData());
        const QString problem = ownImagesWhole(u"after the last update"_qs);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto check = cli(fx, { u"check"_qs, definition, d });
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(check.exitCode, 0);
    }

    // A folder that tells letter case apart, holding "GAMES" (the card's) and "games" (the
    // user's own, not the card's): a source in "games" is no card file, however its name
    // compares ignoring case. It stays, and the card's file is written from it, not from the
    // card's old file of that name.
    void otherSpellingOfAFolderIsNotTheCards_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("burn") << u"burn"_qs;
        QTest::newRow("update") << u"update"_qs;
    }
    void otherSpellingOfAFolderIsNotTheCards()
    {
        QFETCH(QString, command);
        // The plain folder is used directly and no image is mounted, because "GAMES" and "games"
        // must be two folders here. That needs a file system under the fixture that tells letter
        // case apart.
        test::BurnFixture fx;
        const QString d = fx.card();
        test::writeFile(d + u"MENU.VXM"_qs, record("Game one", "G1"));
        // Different bytes show which file was read: 'o' is the card's old image and 'n' the user's
        // own. GAMES/G1.BIN must go from 'o' to 'n', while games/g1.bin stays 'n'.
        test::writeFile(d + u"GAMES/G1.BIN"_qs, test::pagedImage('o'));
        test::writeFile(d + u"games/g1.bin"_qs, test::pagedImage('n'));
        GameTable table;
        table.Games.append(
            test::entry(u"Game one"_qs, d + u"games/g1.bin"_qs, QString(), u"G1"_qs, u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"own.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());

        const auto run = cli(fx, { command, definition, d });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(test::readFile(d + u"GAMES/G1.BIN"_qs), test::pagedImage('n'));
        QCOMPARE(test::readFile(d + u"games/g1.bin"_qs), test::pagedImage('n'));
        // The new image must have replaced the old one under its own name, without a "g1.bin"
        // appearing beside it.
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"G1.BIN"_qs));
    }

    // Twins on a folder that tells letter case apart: "G1.BIN" is the target's file, as
    // written; "g1.bin" is another file, which the device could not tell from it and which
    // goes. The definition's image, either twin, ends on the card as "G1.BIN".
    void letterCaseTwinsOnACaseSensitiveFolder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("source");
        // Four rows, each command with each twin as the image. With "G1.BIN" the source is already
        // the target; with "g1.bin" its bytes must reach the target before that file is removed.
        for (const QString &command : { u"burn"_qs, u"update"_qs }) {
            for (const QString &source : { u"g1.bin"_qs, u"G1.BIN"_qs })
                QTest::addRow("%s, the image is %s", qPrintable(command), qPrintable(source))
                    << command << source;
        }
    }
    void letterCaseTwinsOnACaseSensitiveFolder()
    {
        QFETCH(QString, command);
        QFETCH(QString, source);
        test::BurnFixture fx;
        const QString d = fx.card();
        test::writeFile(d + u"MENU.VXM"_qs, record("Game one", "G1"));
        test::writeFile(d + u"GAMES/G1.BIN"_qs, test::pagedImage('u'));
        test::writeFile(d + u"GAMES/g1.bin"_qs, test::pagedImage('l'));
        // Read before the command runs, because afterwards "g1.bin" is gone and "G1.BIN" may have
        // new contents. For the source "g1.bin" the bytes expected under "G1.BIN" are those made
        // with 'l'.
        const QByteArray image = test::readFile(d + u"GAMES/"_qs + source);
        GameTable table;
        table.Games.append(
            test::entry(u"Game one"_qs, d + u"GAMES/"_qs + source, QString(), u"G1"_qs, u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"twins.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());

        const auto run = cli(fx, { command, definition, d });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(test::filesIn(d + u"GAMES"_qs), QStringList(u"G1.BIN"_qs));
        QCOMPARE(test::readFile(d + u"GAMES/G1.BIN"_qs), image);
        QVERIFY(!QFileInfo::exists(d + u".vexmire-aside"_qs));
    }

    // A definition holds one line per field: a line break in a record (LF, CR, or a CR LF
    // pair) becomes one space, a note names the games, and the import goes on.
    void lineBreaksInARecordBecomeSpaces()
    {
        test::BurnFixture fx;
        const QString d = fx.card();
        // The second record has no line break, so the note must skip entry 2 and still count the
        // others by their place in the file. The fifth is put together by hand, since record()
        // cannot vary the module fields. Its "S\r\n" becomes "S" and a space, which the trimming
        // in definitionLines() then removes.
        test::writeFile(d + u"MENU.VXM"_qs,
            record("Line\nfeed", "LF") + record("Plain", "PLAIN") + record("Carriage\rreturn", "CR")
                + record("Both\r\nat once", "CRLF") + padded("In the ROM name", 40) + padded("A\rB", 8)
                + padded("F\n8", 8) + padded("S\r\n", 8));
        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto run = cli(fx, { u"import-card"_qs, d, imported });
        QCOMPARE(QString::fromUtf8(run.err),
            u"The records of entry 1 (\"Line feed\"), entry 3 (\"Carriage return\"), entry 4 (\"Both at "
            u"once\") and entry 5 (\"In the ROM name\") in \"%1MENU.VXM\" hold line breaks, which a "
            u"definition cannot hold; each became a space.\n"_qs.arg(d));
        QCOMPARE(run.out, QByteArray("Imported 5 games.\n"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(definitionLines(imported),
            QStringList({ u"Line feed\t\t\tLF\tF8\tST"_qs, u"Plain\t\t\tPLAIN\tF8\tST"_qs,
                u"Carriage return\t\t\tCR\tF8\tST"_qs, u"Both at once\t\t\tCRLF\tF8\tST"_qs,
                u"In the ROM name\t\t\tA B\tF 8\tS"_qs }));
        // Each entry on one line of its own.
        const auto shown = cli(fx, { u"show"_qs, imported });
        QCOMPARE(shown.exitCode, 0);
        // The output has one line per entry, so a line break left in any of the five records would
        // raise this count.
        QCOMPARE(shown.out.count('\n'), 5);

        // One game named: the note speaks of its one record.
        test::writeFile(d + u"MENU.VXM"_qs, record("Plain", "PLAIN") + record("Line\nfeed", "LF"));
        // A second output name, because the first import's file exists by now and would be
        // refused.
        const QString single = fx.root() + u"single.vxn"_qs;
        const auto one = cli(fx, { u"import-card"_qs, d, single });
        QCOMPARE(QString::fromUtf8(one.err),
            u"The record of entry 2 (\"Line feed\") in \"%1MENU.VXM\" holds line breaks, which a definition "
            u"cannot hold; each became a space.\n"_qs.arg(d));
        QCOMPARE(one.exitCode, 0);
    }

    // Every field full (40 + 8 + 8 + 8 bytes, no padding): the card's menu file survives
    // import and a burn of the imported definition byte for byte.
    void fullWidthRecordsSurviveImportThenBurn_data() { addCardKinds(); }
    void fullWidthRecordsSurviveImportThenBurn()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        // Two records without a single padding byte: 40 + 8 + 8 + 8 = 64 bytes each. A reader that
        // expected a space or an end mark after a field would run into the next one.
        const QByteArray menu = QByteArray("Forty characters of menu text, all used!") + "ROMNAME1"
            + "BANKSW01" + "STARTUP1" + "A menu text that ends in its last byte.Z" + "ROMNAME2" + "12345678"
            + "ABCDEFGH";
        // Guards the literals above: a miscounted text would shift the fields, and it is easier to
        // see here than in a wrong import.
        QCOMPARE(menu.size(), 128);
        test::writeFile(d + u"MENU.VXM"_qs, menu);
        test::writeFile(d + u"GAMES/ROMNAME1.BIN"_qs, "image 1");
        test::writeFile(d + u"GAMES/ROMNAME2.BIN"_qs, "image 2");
        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto import = cli(fx, { u"import-card"_qs, d, imported });
        QCOMPARE(import.err, QByteArray());
        QCOMPARE(import.exitCode, 0);
        // An empty folder, so the menu file compared below was written by this burn and is not the
        // one placed on the first card.
        const QString second = fx.root() + u"second/"_qs;
        QVERIFY(QDir().mkpath(second));
        const auto burned = cli(fx, { u"burn"_qs, imported, second });
        // The fixture's program folder holds none of these modules, which the burn says.
        QCOMPARE(burned.err,
            QByteArray(
                "Entry 1 (\"Forty characters of menu text, all used!\") names the bankswitching module "
                "\"BANKSW01\", which the program folder does not hold.\n"
                "Entry 1 (\"Forty characters of menu text, all used!\") names the startup module "
                "\"STARTUP1\", which the program folder does not hold.\n"
                "Entry 2 (\"A menu text that ends in its last byte.Z\") names the bankswitching module "
                "\"12345678\", which the program folder does not hold.\n"
                "Entry 2 (\"A menu text that ends in its last byte.Z\") names the startup module "
                "\"ABCDEFGH\", which the program folder does not hold.\n"));
        // The four missing modules are reported on the error output but do not make the burn fail.
        QCOMPARE(burned.exitCode, 0);
        QCOMPARE(test::readFile(second + u"MENU.VXM"_qs), menu);
        QCOMPARE(test::readFile(second + u"GAMES/ROMNAME2.BIN"_qs), QByteArray("image 2"));
    }

    void importOfAnOddMenuFile_data()
    {
        QTest::addColumn<CardKind>("kind");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<QByteArray>("out");
        // The text keeps "%1" for the card's root, which is not known until the test has made the
        // card.
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("lastImported");
        const QList<QPair<const char *, CardKind>> kinds = { { "local folder", CardKind::LocalFolder },
            { "FAT32", CardKind::Fat32 }, { "exFAT", CardKind::Exfat } };
        for (const auto &[name, kind] : kinds) {
            // 3 * 64 + 40 = 232 bytes: the three whole records are imported and the 40 bytes after
            // them are reported.
            QTest::addRow("%s: truncated", name)
                << kind << 3 << 40 << QByteArray("Imported 3 games.\n")
                << u"\"%1MENU.VXM\" ends with 40 bytes that are not a whole record of 64; they were left out.\n"_qs
                << 3;
            // Two records above the limit of 5000, so the import stops at "Game 5000", and that
            // must be the last line.
            QTest::addRow("%s: more than 5000 records", name)
                << kind << 5002 << 0 << QByteArray("Imported 5000 games.\n")
                << u"\"%1MENU.VXM\" holds 5002 games; only the first 5000 were read, 2 left out.\n"_qs
                << 5000;
            // A count of one uses the singular "game", and a menu file in order gives no note.
            QTest::addRow("%s: one record", name)
                << kind << 1 << 0 << QByteArray("Imported 1 game.\n") << QString() << 1;
        }
    }

    void importOfAnOddMenuFile()
    {
        OPEN_CARD(card);
        QFETCH(int, records);
        QFETCH(int, extraBytes);
        QFETCH(QByteArray, out);
        QFETCH(QString, err);
        QFETCH(int, lastImported);
        QByteArray menu;
        for (int k = 1; k <= records; ++k)
            menu += record("Game " + QByteArray::number(k), "G" + QByteArray::number(k));
        test::writeFile(card.root() + u"MENU.VXM"_qs, menu + QByteArray(extraBytes, 'x'));
        // Only the first game has an image on the card. Its line must name the file, while the
        // later ones must have an empty image field.
        test::writeFile(card.root() + u"GAMES/G1.BIN"_qs, "image 1");

        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto run = cli(fx, { u"import-card"_qs, card.root(), imported });
        // arg() on a text without "%1" makes Qt print a warning, so an empty expectation is
        // compared as it is.
        QCOMPARE(QString::fromUtf8(run.err), err.isEmpty() ? err : err.arg(card.root()));
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = definitionLines(imported);
        QCOMPARE(lines.size(), lastImported);
        QCOMPARE(lines.first(), u"Game 1\t"_qs + card.root() + u"GAMES/G1.BIN\t\tG1\tF8\tST"_qs);
        // With a single record the last line is also the first, which names an image and was
        // compared above.
        if (lastImported > 1)
            QCOMPARE(lines.last(), QStringLiteral("Game %1\t\t\tG%1\tF8\tST").arg(lastImported));
    }

    void importOfACardWithoutMenuFileFails_data() { addCardKinds(); }
    // Without a menu file there is nothing to import, even though an image lies on the card. The
    // run must fail with exit code 1 and leave no definition behind.
    void importOfACardWithoutMenuFileFails()
    {
        OPEN_CARD(card);
        test::writeFile(card.root() + u"GAMES/G1.BIN"_qs, "image 1");
        const QString imported = fx.root() + u"imported.vxn"_qs;
        const auto run = cli(fx, { u"import-card"_qs, card.root(), imported });
        QCOMPARE(QString::fromUtf8(run.err),
            u"Could not read \"%1MENU.VXM\": No such file or directory.\n"_qs.arg(card.root()));
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFileInfo::exists(imported));
    }

    void checkFindsWhatDiffers_data() { addCardKinds(); }
    void checkFindsWhatDiffers()
    {
        OPEN_CARD(card);
        const QString d = card.root();
        GameTable table;
        table.Games.append(test::entry(u"Pitfall!"_qs, fx.source(u"pitfall.a26"_qs, "pitfall image"),
            QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        table.Games.append(test::entry(u"River"_qs, fx.source(u"Riv.bin"_qs, "river image"), QString(),
            u"RiverRd"_qs, u"e0"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"burned.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const auto burned = cli(fx, { u"burn"_qs, definition, d });
        QVERIFY2(burned.exitCode == 0, burned.err.constData());

        // The comparison before anything is changed: it shows that the differences found later
        // come from the three changes below and not from the burn.
        const auto matching = cli(fx, { u"check"_qs, definition, d });
        QCOMPARE(matching.err, QByteArray());
        QCOMPARE(matching.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(matching.exitCode, 0);

        // "PITFALL IMAGE" has 13 bytes like "pitfall image", so the file's size is unchanged and
        // only comparing contents finds the difference.
        test::writeFile(d + u"GAMES/PIT.BIN"_qs, "PITFALL IMAGE");
        QVERIFY(QFile::remove(d + u"GAMES/RiverRd.BIN"_qs));
        test::writeFile(d + u"GAMES/OLD.BIN"_qs, "left by an earlier burn");
        // Taken after the three changes, to show that the check only reports them: it neither
        // repairs the card nor deletes the extra file.
        const auto tree = test::snapshot(d);
        const auto differing = cli(fx, { u"check"_qs, definition, d });
        QCOMPARE(differing.err, QByteArray());
        // One line per difference, a word and a path with a TAB between. They are expected in the
        // order of the paths, OLD, PIT, RiverRd, and not grouped by kind.
        QCOMPARE(QString::fromUtf8(differing.out),
            u"extra\t%1GAMES/OLD.BIN\ndiffers\t%1GAMES/PIT.BIN\nmissing\t%1GAMES/RiverRd.BIN\n"_qs.arg(d));
        // Exit code 3 tells a card that differs from a command that failed (1) and from wrong
        // arguments (2), which the call without a card below gives.
        QCOMPARE(differing.exitCode, 3);
        QCOMPARE(test::snapshot(d), tree);

        const auto wrong = cli(fx, { u"check"_qs, definition });
        QCOMPARE(wrong.exitCode, 2);
    }

    // The card stores the image inverted while the page cache keeps what was written: only
    // a read past the cache sees what the card holds.
    void checkReadsPastThePageCache()
    {
        test::BurnFixture fx;
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        // Only GAMES/PIT.BIN is stored wrongly, so it must be the one difference the check
        // reports.
        test::LyingCard card(fx.root(), test::LyingCard::Lie::CorruptWrites, u"GAMES/PIT.BIN"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString d = card.root();
        QByteArray image(8192, Qt::Uninitialized);
        // The value keeps only its low eight bits: i = 37 gives 259, which is stored as 3. The
        // bytes run through all 256 values before they repeat.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7);
        GameTable table;
        table.Games.append(test::entry(
            u"Pitfall!"_qs, fx.source(u"pitfall.a26"_qs, image), QString(), u"PIT"_qs, u"F8"_qs, u"ST"_qs));
        const QString definition = fx.root() + u"burned.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // The burn must end well although the card stores other bytes than it was given, so its
        // own verification is turned off.
        const auto burned = cli(fx, { u"burn"_qs, u"--no-verify"_qs, definition, d });
        QVERIFY2(burned.exitCode == 0, burned.err.constData());
        // An ordinary read still returns the image as written. This is the state the test needs: a
        // check that read in the ordinary way would find no difference.
        QCOMPARE(test::readFile(d + u"GAMES/PIT.BIN"_qs), image);

        // Forgets what the burn did on the card, so the operations looked at below are those of
        // the check.
        card.resetCounts();
        const auto run = cli(fx, { u"check"_qs, definition, d });
        QCOMPARE(QString::fromUtf8(run.out), u"differs\t%1GAMES/PIT.BIN\n"_qs.arg(d));
        QCOMPARE(run.exitCode, 3);
        // The check wrote nothing.
        const QStringList changes
            = card.operations().filter(QRegularExpression(u"^(create|write|truncate|unlink|rename)\t"_qs));
        // Each operation starts with its name and a TAB, and the filter keeps those that change
        // the card. Any that remain are listed in the failure message.
        QVERIFY2(changes.isEmpty(), qPrintable(changes.join(u'\n')));
    }

    void importNeverReplacesADefinition_data()
    {
        QTest::addColumn<bool>("asDanglingLink");
        QTest::newRow("a file") << false;
        QTest::newRow("a link to nowhere") << true;
    }

    void importNeverReplacesADefinition()
    {
        QFETCH(bool, asDanglingLink);
        test::BurnFixture fx;
        test::writeFile(fx.card() + u"MENU.VXM"_qs, record("Game", "G"));
        const QString existing = fx.root() + u"mine.vxn"_qs;
        const QString nowhere = fx.root() + u"nowhere.vxn"_qs;
        // The link exists but its target does not. QFileInfo::exists() follows links and says no
        // for such a path, so a command relying on it alone would write through the link and
        // create nowhere.vxn.
        if (asDanglingLink)
            QVERIFY(QFile::link(nowhere, existing));
        else
            test::writeFile(existing, "1\r\nMine\r\n\r\n\r\n\r\n\r\n\r\n");

        const auto run = cli(fx, { u"import-card"_qs, fx.card(), existing });
        QCOMPARE(QString::fromUtf8(run.err),
            u"\"%1\" already exists; import-card writes a new definition only.\n"_qs.arg(existing));
        QCOMPARE(run.exitCode, 1);
        // For the link, the sign of a wrong write is that its target has appeared. For the file,
        // it is that its bytes have changed.
        if (asDanglingLink)
            QVERIFY(!QFileInfo::exists(nowhere));
        else
            QCOMPARE(test::readFile(existing), QByteArray("1\r\nMine\r\n\r\n\r\n\r\n\r\n\r\n"));

        // Without an output path the command is incomplete, which is exit code 2 and not the 1 of
        // a refused import.
        const auto wrong = cli(fx, { u"import-card"_qs, fx.card() });
        QCOMPARE(wrong.exitCode, 2);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc include below has to stay after it;
// without it the class would have no meta-object and the program would not link.
VEXMIRE_TEST_GUILESS_MAIN(TestCardTools)
#include "tst_card_tools.moc"
