// SPDX-License-Identifier: GPL-3.0-or-later
// The folder listing on what a folder can hold beside plain files: links to files and to
// folders, a link loop, a link that leads nowhere, names that differ only in letter case and
// hidden names; on a local folder, whose file system reports each entry's type, and on a FUSE
// card of the tests' own, which reports none (every entry's type is looked up).
#include "core/burn/card/CardEntryKind.h"
#include "core/burn/operations/Burn.h"
#include "core/common/FileSystem.h"
#include "core/definition/GameTable.h"

#include "support/LyingCard.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <dirent.h>
#include <unistd.h>

using namespace vexmire;

namespace {

// The same folder on both kinds of file system.
void makeListingFolder(const QString &root)
{
    // "a.bin" and "A.bin" stay two files only where the file system tells letter case apart, so
    // the folder must not lie on one that ignores it. The root must end in a slash, since names
    // are appended to it as they are.
    for (const char *name : { "a.bin", "A.bin", "ab.BIN", ".hidden.bin", "x.txt" })
        test::writeFile(root + QString::fromLatin1(name), "x");
    QDir(root).mkdir(u"folder.bin"_qs);
    QDir(root).mkdir(u"Sub"_qs);
    const QByteArray at = QFile::encodeName(root);
    // Each target is kept as written and resolved from the link's own folder. "loop.bin" names
    // itself, and "dangling.bin" names a file that is never made.
    const std::pair<const char *, const char *> links[]
        = { { "toFile.bin", "a.bin" }, { "toFolder.bin", "Sub" }, { "loop.bin", "loop.bin" },
              { "dangling.bin", "gone.bin" }, { ".hiddenLink.bin", "a.bin" } };
    // symlink() does not look at its target, so the loop and the dangling link are made with 0
    // returned as well.
    for (const auto &[link, target] : links)
        QCOMPARE(::symlink(target, at + link), 0);
}

// What readdir says of the entry's type.
int direntType(const QString &folder, const char *name)
{
    // Answers -1, which is none of the DT_ values, both for a folder that does not open and for a
    // name that is not in it.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return -1;
    int type = -1;
    while (const dirent *entry = ::readdir(dir)) {
        // The entry belongs to the DIR stream and may be overwritten by the next readdir, so its
        // type is copied out at once.
        if (qstrcmp(entry->d_name, name) == 0)
            type = entry->d_type;
    }
    ::closedir(dir);
    return type;
}

} // namespace

class TestListing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_local;
    // Made by the first folderOf() that asks for the card, then shared by the rows after it.
    // Declared after m_dir, so it is destroyed before the folder that holds it.
    std::unique_ptr<test::LyingCard> m_card;

    // The folder of the row's file system; skips (fails in CI) where the card cannot mount.
    QString folderOf(const QString &where)
    {
        if (where == u"local")
            return m_local;
        // Mounting is tried once: a card that failed stays in m_card, so later rows do not try
        // again and its problem() can still be asked.
        if (!m_card) {
            m_card = std::make_unique<test::LyingCard>(test::folder(m_dir.path()) + u"card/"_qs);
            if (m_card->isMounted())
                makeListingFolder(m_card->root());
        }
        // The empty string is the sign of a failed mount; callers check for it before using the
        // path.
        if (!m_card->isMounted())
            return QString();
        return m_card->root();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_local = test::folder(m_dir.path()) + u"local/"_qs;
        QVERIFY(QDir().mkpath(m_local));
        makeListingFolder(m_local);
    }

    // Ends the card while m_dir, where its folder lies, still exists.
    void cleanupTestCase() { m_card.reset(); }

    void cardLeavesTypesUnreported()
    {
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString card = folderOf(u"card"_qs);
        // folderOf() has set m_card even when the mount failed, so the message can be read from
        // it.
        QVERIFY2(!card.isEmpty(), qPrintable(m_card->problem()));
        // Otherwise the card rows would not test the path that looks each type up.
        QCOMPARE(direntType(card, "a.bin"), int(DT_UNKNOWN));
        // The same helper must see a real type on the local folder; this shows that the unknown
        // type comes from the card and not from direntType().
        QCOMPARE(direntType(m_local, "a.bin"), int(DT_REG));
    }

    void listing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QStringList>("names");
        // Each row is added once per file system, with the place in its tag, as in "local, bin
        // files". The values streamed in must follow the order of the columns above.
        for (const QString &where : { u"local"_qs, u"card"_qs }) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", qPrintable(where), name);
            };
            // "toFolder.bin" is left out as a link to a folder. "loop.bin" and "dangling.bin"
            // match the pattern too, but lead to neither a file nor a folder, and stay out of
            // every listing here.
            row("bin files") << where << u"*.bin"_qs << false
                             << QStringList { u"A.bin"_qs, u"a.bin"_qs, u"ab.BIN"_qs, u"toFile.bin"_qs };
            row("pattern in capitals")
                << where << u"*.BIN"_qs << false
                << QStringList { u"A.bin"_qs, u"a.bin"_qs, u"ab.BIN"_qs, u"toFile.bin"_qs };
            row("bin files and folders") << where << u"*.bin"_qs << true
                                         << QStringList { u"A.bin"_qs, u"a.bin"_qs, u"ab.BIN"_qs,
                                                u"folder.bin"_qs, u"toFile.bin"_qs, u"toFolder.bin"_qs };
            row("every file") << where << u"*.*"_qs << false
                              << QStringList { u"A.bin"_qs, u"a.bin"_qs, u"ab.BIN"_qs, u"toFile.bin"_qs,
                                     u"x.txt"_qs };
            // "Sub" stands between "folder.bin" and "toFile.bin" because letter case is ignored
            // first; by plain character code its capital S would put it before "a.bin".
            row("everything") << where << u"*"_qs << true
                              << QStringList { u"A.bin"_qs, u"a.bin"_qs, u"ab.BIN"_qs, u"folder.bin"_qs,
                                     u"Sub"_qs, u"toFile.bin"_qs, u"toFolder.bin"_qs, u"x.txt"_qs };
            // The question mark stands for exactly one character, so "ab.BIN" does not match.
            row("one character") << where << u"?.bin"_qs << false << QStringList { u"A.bin"_qs, u"a.bin"_qs };
        }
    }
    void listing()
    {
        QFETCH(QString, where);
        QFETCH(QString, pattern);
        QFETCH(bool, folders);
        QFETCH(QStringList, names);
        // Asked before folderOf(), which would go on to make the card.
        if (where == u"card")
            VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString folder = folderOf(where);
        QVERIFY(!folder.isEmpty());
        const auto listed
            = listFolder(folder, pattern, folders ? ListKind::FilesAndFolders : ListKind::FilesOnly);
        QVERIFY2(listed.ok(), qPrintable(listed.message()));
        QCOMPARE(*listed, names);
    }

    void orderPastTheFirstEightCharacters()
    {
        // Names alike in their first eight characters, and names shorter than that.
        QTemporaryDir dir;
        const QString root = test::folder(dir.path());
        // Names compare as if in capitals, and names equal that way go by character code, so
        // "Lab.bin" precedes "lab.bin". "LabyrinthZ" precedes "Labyrinth_" because Z is 90 and the
        // underscore 95; compared in small letters, z is 122 and the two would swap.
        // "labyrinth1.bin" precedes "Labyrinth10.bin" because the dot is 46 and the 0 is 48.
        const QStringList order = { u"Lab.bin"_qs, u"lab.bin"_qs, u"LABYRINTH1.bin"_qs, u"labyrinth1.bin"_qs,
            u"Labyrinth10.bin"_qs, u"labyrinth2.bin"_qs, u"LabyrinthZ.bin"_qs, u"Labyrinth_.bin"_qs };
        for (const QString &name : order)
            test::writeFile(root + name, "x");
        const auto listed = listFolder(root, u"*.bin"_qs);
        QVERIFY2(listed.ok(), qPrintable(listed.message()));
        QCOMPARE(*listed, order);
        // Starts from the exact reverse, so that sortListing() is tested apart from the order in
        // which a folder is read.
        QStringList sorted = QStringList { order.crbegin(), order.crend() };
        sortListing(sorted);
        QCOMPARE(sorted, order);
    }

    // By character code, also past U+FFFF: "\U0001F600" (a surrogate pair in UTF-16) comes
    // after U+FF41, and both after the plain letters.
    void orderByCharacterCodePastTheFirstPlane()
    {
        QTemporaryDir dir;
        const QString root = test::folder(dir.path());
        // U+1F600 is stored as D83D DE00. Compared by UTF-16 units, D83D is below FF41 and the
        // last two names would swap.
        const QStringList order = { u"z.bin"_qs, u"\u00e9.bin"_qs, u"\uff41.bin"_qs, u"\U0001F600.bin"_qs };
        for (const QString &name : order)
            test::writeFile(root + name, "x");
        const auto listed = listFolder(root, u"*.bin"_qs);
        QVERIFY2(listed.ok(), qPrintable(listed.message()));
        QCOMPARE(*listed, order);
    }

    void resolving_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolved");
        for (const QString &where : { u"local"_qs, u"card"_qs }) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", qPrintable(where), name);
            };
            // An exact name wins, although "A.bin" stands earlier in the listing.
            row("as written") << where << u"a.bin"_qs << u"a.bin"_qs;
            // "A.BIN" fits both "A.bin" and "a.bin", neither exactly, so the first in listing
            // order is taken.
            row("first of two in listing order") << where << u"A.BIN"_qs << u"A.bin"_qs;
            row("a folder") << where << u"SUB"_qs << u"Sub"_qs;
            row("a link to a folder") << where << u"TOFOLDER.BIN"_qs << u"toFolder.bin"_qs;
            // Unlike in a listing, links that cannot be followed are still found by name, here and
            // in the next row.
            row("a link loop") << where << u"LOOP.BIN"_qs << u"loop.bin"_qs;
            row("a link that leads nowhere") << where << u"Dangling.bin"_qs << u"dangling.bin"_qs;
            // ".hidden.bin" is there, yet the name comes back as it was asked for, just as one
            // that fits nothing does.
            row("hidden names are not found") << where << u".HIDDEN.BIN"_qs << u".HIDDEN.BIN"_qs;
            row("none") << where << u"none"_qs << u"none"_qs;
        }
    }
    void resolving()
    {
        QFETCH(QString, where);
        QFETCH(QString, name);
        QFETCH(QString, resolved);
        if (where == u"card")
            VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString folder = folderOf(where);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(resolveIgnoringCase(folder, name), folder + resolved);
    }

    // The card's own names (MENU.VXM, the four folders) are found as resolveIgnoringCase()
    // finds a name: spelt exactly so, else the first of the letter-case twins in listing
    // order, whatever order the folder lists them in.
    void cardNamesFoundAsResolved_data() { resolving_data(); }
    void cardNamesFoundAsResolved()
    {
        QFETCH(QString, where);
        QFETCH(QString, name);
        QFETCH(QString, resolved);
        QString expected = resolved;
        // The burn's lookup hides no name: the hidden ones are its own files.
        if (name.startsWith(u'.'))
            expected = name.toLower();
        if (where == u"card")
            VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString folder = folderOf(where);
        QVERIFY(!folder.isEmpty());
        const auto entries = DirectoryEntries::read(folder, LinkRule::Keep);
        QVERIFY2(entries, qPrintable(entries.message()));
        const DirectoryEntries::Entry *found = findEntry(*entries, name);
        QCOMPARE(found ? QFile::decodeName(found->name.toByteArray()) : name, expected);
    }

    void foldersThatCannotBeListed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The closing slash makes the system follow the link, and so run into the loop. An empty
        // message in the rows below means that the listing succeeds with no names.
        QTest::newRow("a link loop")
            << u"loop.bin/"_qs
            << u"Could not list the folder \"%1loop.bin/\": Too many levels of symbolic "
               u"links."_qs;
        // Not there at all: an empty folder, as before.
        QTest::newRow("a link that leads nowhere") << u"dangling.bin/"_qs << QString();
        QTest::newRow("missing") << u"gone/"_qs << QString();
        QTest::newRow("a file") << u"x.txt/"_qs << QString();
    }
    void foldersThatCannotBeListed()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const auto listed = listFolder(m_local + name, u"*.*"_qs);
        if (message.isEmpty()) {
            QVERIFY2(listed.ok(), qPrintable(listed.message()));
            QCOMPARE(*listed, QStringList());
        } else {
            QVERIFY(!listed.ok());
            QCOMPARE(listed.message(), message.arg(m_local));
        }
    }

    void burnSaysWhyModulesCannotBeListed()
    {
        // "banking" a link to itself: the burn stopped to say so, nothing written, rather
        // than "Burn complete." with an empty BANKING.
        QTemporaryDir dir;
        const QString root = test::folder(dir.path());
        const QString program = root + u"prog/"_qs;
        const QString card = root + u"card/"_qs;
        test::writeFile(program + u"startup/st.str"_qs, "startup");
        QVERIFY(QDir().mkpath(card));
        // Here the path has no closing slash, since it names the link itself.
        QCOMPARE(::symlink("banking", QFile::encodeName(program + u"banking"_qs).constData()), 0);
        GameTable table;
        table.Games.append(test::entry(u"One"_qs));
        const BurnResult result = burnDefinition(table, card, program);
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        QCOMPARE(result.message,
            u"Could not list the folder \"%1banking/\": Too many levels of symbolic links."_qs.arg(program));
        // Hidden entries are asked for as well, so a leftover dot file on the card would also fail
        // the test.
        QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestListing)
#include "tst_listing.moc"
