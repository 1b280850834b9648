// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardImage.h"
#include "support/FaultInjection.h"
#include "support/TestArchives.h"
#include "support/TestRun.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/CardRecord.h"
#include "core/burn/operations/Burn.h"
#include "core/common/FolderListing.h"
#include "core/common/Paths.h"
#include "core/definition/DefinitionFile.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vexmire;

namespace {

// Every entry below the folder, links and special files as what they are, never opened:
// relative path -> bytes, "<folder>", "<link to ...>" or "<special>".
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    // A sorted map, so two snapshots compare equal whatever order the file system lists its
    // entries in.
    QMap<QString, QByteArray> tree;
    // Hidden brings in the dot names such as ".vexmire-aside", and System the pipes, sockets and
    // dangling links that QDir otherwise leaves out. Without FollowSymlinks the walk does not
    // descend into linked folders, so a link to the user's folder stays one entry.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // lstat() describes the link itself, where stat() would describe its target and fail on a
        // dangling link. The type has to be known before any reading, because opening a FIFO
        // without a writer would block the test.
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            tree.insert(relative, "<gone>");
        else if (S_ISLNK(info.st_mode))
            tree.insert(relative, "<link to " + QFile::encodeName(it.fileInfo().symLinkTarget()) + '>');
        else if (S_ISDIR(info.st_mode))
            tree.insert(relative, "<folder>");
        else if (S_ISREG(info.st_mode))
            tree.insert(relative, test::readFile(path));
        else
            tree.insert(relative, "<special>");
    }
    return tree;
}

// Puts at a card's mark ("<what> record", "<what> aside" or "<what> marker") what a folder
// of the user's own might hold there: "empty", "junk", a "fifo", a "link" (to a whole record
// or marker in `elsewhere`, or to that folder); or a stopped burn's whole "marker", or a
// "newer" version's marker or record.
bool plantMark(const QString &folder, const QString &planted, const QString &elsewhere)
{
    // The first word is what to plant and the rest is where: "link record" gives what "link" and
    // mark "record", and "marker marker" a whole marker at the marker's own place.
    const QString what = planted.section(u' ', 0, 0);
    const QString mark = planted.section(u' ', 1);
    // Any mark other than "record" and "aside" ends up at the marker's path, which lies inside the
    // aside folder.
    const QString at = mark == u"record" ? folder + CardRecord::fileName()
        : mark == u"aside"               ? folder + u".vexmire-aside"_qs
                                         : folder + u".vexmire-aside/burning"_qs;
    const QByteArray whole = mark == u"record" ? CardRecord().bytes() : QByteArray("vexmire-burn 1\n");
    // The marker needs its parent folder first. mkpath() also succeeds when the folder is already
    // there.
    if (mark == u"marker" && !QDir().mkpath(folder + u".vexmire-aside"_qs))
        return false;
    // An empty aside is a folder with nothing in it, while an empty record or marker is a file of
    // zero bytes, written further down.
    if (what == u"empty" && mark == u"aside")
        return QDir().mkpath(at);
    // The same kind of header as a real mark but with the number 7, so it is recognisable as a
    // mark whose content this version does not know.
    const QByteArray newer = mark == u"record" ? QByteArray("vexmire-record 7\nwhatever it holds\n")
                                               : QByteArray("vexmire-burn 7\n");
    // The four kinds that are plain files differ just in their bytes. "empty" is the fallback of
    // the chain and writes nothing into the file.
    if (what == u"empty" || what == u"junk" || what == u"marker" || what == u"newer") {
        const QByteArray junk("#!/bin/sh\n");
        test::writeFile(at,
            what == u"junk"         ? junk
                : what == u"marker" ? whole
                : what == u"newer"  ? newer
                                    : QByteArray());
        // Looks at the disk, so a mark that could not be written fails the caller's check instead
        // of leaving a row that tests nothing.
        return QFileInfo(at).isFile();
    }
    if (what == u"fifo")
        return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0;
    // What remains is "link". A record or marker link leads to a whole, valid file outside the
    // card, so a burn that followed it would take the folder for a card; an aside link leads to
    // the folder itself. An unknown word returns false.
    test::writeFile(elsewhere + u"whole"_qs, whole);
    return what == u"link" && QFile::link(mark == u"aside" ? elsewhere : elsewhere + u"whole"_qs, at);
}

// Leaves a socket entry in the file system: bind() creates it, and closing the descriptor does not
// remove it, so no process has to keep listening.
bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed so that the name copied in below stays terminated; the length check leaves at least
    // one byte of sun_path for that.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Replaces what stands at the path, also under another letter case, with the kind of entry.
bool replaceWith(const QString &path, const QString &kind, const QString &linkTarget = QString())
{
    // First clears the place and then creates the new entry, since link(), mkfifo(), mknod() and
    // bind() all fail on a name that exists. The parent folder must already be there.
    const QFileInfo at(path);
    // Compares the names of the parent's entries instead of asking for the path itself, as a
    // case-sensitive file system would keep both spellings: planting "menu.vxm" has to take away
    // "MENU.VXM", or the card would hold two menu files.
    for (const QFileInfo &old :
        QDir(at.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (old.fileName().compare(at.fileName(), Qt::CaseInsensitive) != 0)
            continue;
        // isDir() follows links, so a link to a folder answers true as well. The second test sends
        // it to QFile::remove(), which deletes the link and leaves the contents of the folder
        // behind it alone.
        if (old.isDir() && !old.isSymLink())
            QDir(old.filePath()).removeRecursively();
        else
            QFile::remove(old.filePath());
    }
    const QByteArray native = QFile::encodeName(path);
    if (kind == u"link")
        return QFile::link(linkTarget, path);
    if (kind == u"fifo")
        return ::mkfifo(native.constData(), 0666) == 0;
    if (kind == u"folder")
        return QDir().mkpath(path);
    // Opening for writing creates the file, and the temporary closes it at once, empty.
    if (kind == u"file")
        return QFile(path).open(QIODevice::WriteOnly);
    if (kind == u"socket")
        return makeSocket(path);
    // Creating a device node takes root, which the test checks before it asks for this kind.
    if (kind == u"device")
        return ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // An unknown kind fails the caller's QVERIFY2, so a misspelt row is not taken for a pass.
    return false;
}

} // namespace

// Every refusal of the burn's checks, one row each: the message names what is wrong, and
// neither the card nor the user's files that its links lead to change, byte for byte.
class TestBurnRefusals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows share one table entry, "One", with modules F8 and ST. With the ROM name "ONE" its
    // targets are GAMES/ONE.BIN, MANUALS/ONE.TXT, BANKING/F8.bnk and STARTUP/st.str, and those are
    // the paths the rows make odd.
    void refusedBeforeAnythingIsTouched_data()
    {
        // How the card (or the table) is made odd: "<kind> at <path>" replaces the path
        // below the card with a link ("link:<target>"), a FIFO, a folder, a file, a socket or
        // a device; other codes are handled by name.
        QTest::addColumn<QString>("how");
        // The ROM name of entry 1. It decides the names of the image and the manual on the card,
        // so a row that plants something at a target must use the matching name.
        QTest::addColumn<QString>("romName");
        // "%D" the card, "%S" the sources folder, "%U" a folder of the user's files; all
        // three end with the separator.
        QTest::addColumn<QString>("message");
        // arg() replaces numbered places such as %1 and leaves "%D", "%S" and "%U" alone. Those
        // are filled in by the test function, once the fixture's folders are known.
        const QString link = u"%1 is a symbolic link, and the burn writes nothing through links."_qs;
        const QString notFile = u"\"%1\" is %2, and the burn needs a file of that name."_qs;
        const QString burnTo = u"Could not burn to \"%D\": "_qs;
        // Uses the one path both for planting and for the message, so the message is expected to
        // name the entry in the spelling found on the card, "menu.vxm" and not "MENU.VXM".
        auto linkRow = [&](const char *row, const QString &how, const QString &path) {
            QTest::newRow(row) << how << u"ONE"_qs << burnTo + link.arg(u"\"%D"_qs + path + u'"');
        };
        linkRow("MENU.VXM a link to the user's file", u"link:%Uletter.doc at MENU.VXM"_qs, u"MENU.VXM"_qs);
        linkRow("MENU.VXM a dangling link", u"link:/nowhere/menu at MENU.VXM"_qs, u"MENU.VXM"_qs);
        linkRow("menu.vxm in small letters a link", u"link:%Uletter.doc at menu.vxm"_qs, u"menu.vxm"_qs);
        linkRow("GAMES a link to the user's folder", u"link:%U at GAMES"_qs, u"GAMES"_qs);
        linkRow("MANUALS a dangling link", u"link:/nowhere at MANUALS"_qs, u"MANUALS"_qs);
        // The relative target resolves to the link itself. Following it fails with a loop error,
        // so the check has to recognise the link without resolving it.
        linkRow("BANKING a link to itself", u"link:BANKING at BANKING"_qs, u"BANKING"_qs);
        linkRow("target a link to the user's file", u"link:%Uletter.doc at GAMES/ONE.BIN"_qs,
            u"GAMES/ONE.BIN"_qs);
        linkRow("target a link to a device", u"link:/dev/null at GAMES/ONE.BIN"_qs, u"GAMES/ONE.BIN"_qs);
        linkRow("target a dangling link", u"link:/nowhere/x at MANUALS/ONE.TXT"_qs, u"MANUALS/ONE.TXT"_qs);
        linkRow("target in other letter case a link", u"link:%Uletter.doc at GAMES/one.bin"_qs,
            u"GAMES/one.bin"_qs);
        linkRow("module target a link", u"link:%Uletter.doc at BANKING/F8.bnk"_qs, u"BANKING/F8.bnk"_qs);
        // With an empty ROM name just the extension is left, giving the hidden file ".BIN".
        // Written out because linkRow() fixes the ROM name to "ONE".
        QTest::newRow("empty ROM name, hidden target a link")
            << u"link:%Uletter.doc at GAMES/.BIN"_qs << QString()
            << burnTo + link.arg(u"\"%DGAMES/.BIN\""_qs);

        const std::pair<const char *, QString> specials[]
            = { { "fifo", u"a named pipe"_qs }, { "socket", u"a socket"_qs }, { "device", u"a device"_qs } };
        for (const auto &[kind, words] : specials) {
            // One target of each sort: the menu file, an image, a manual and a startup module.
            for (const QString &target :
                { u"MENU.VXM"_qs, u"GAMES/ONE.BIN"_qs, u"MANUALS/ONE.TXT"_qs, u"STARTUP/st.str"_qs }) {
                QTest::addRow("%s at %s", kind, qPrintable(target)) << u"%1 at %2"_qs.arg(QLatin1String(kind),
                    target) << u"ONE"_qs << burnTo + notFile.arg(u"%D"_qs + target, words);
            }
            // Where a folder belongs, the same odd entry is refused with "needs a folder" instead
            // of "needs a file".
            QTest::addRow("%s at GAMES", kind)
                << u"%1 at GAMES"_qs.arg(QLatin1String(kind)) << u"ONE"_qs
                << burnTo + u"\"%DGAMES\" is %1, and the burn needs a folder of that name."_qs.arg(words);
        }
        QTest::newRow("folder at a game's target")
            << u"folder at GAMES/ONE.BIN"_qs << u"ONE"_qs
            << burnTo + notFile.arg(u"%DGAMES/ONE.BIN"_qs, u"a folder"_qs);
        QTest::newRow("folder at a module's target")
            << u"folder at BANKING/NOEXT"_qs << u"ONE"_qs
            << burnTo + notFile.arg(u"%DBANKING/NOEXT"_qs, u"a folder"_qs);
        QTest::newRow("folder at MENU.VXM") << u"folder at MENU.VXM"_qs << u"ONE"_qs
                                            << burnTo + notFile.arg(u"%DMENU.VXM"_qs, u"a folder"_qs);
        // The reverse of the rows before it: an ordinary file where the burn needs a folder.
        QTest::newRow("file at MANUALS")
            << u"file at MANUALS"_qs << u"ONE"_qs
            << burnTo + u"\"%DMANUALS\" is a file, and the burn needs a folder of that name."_qs;

        // Made with a read-only mount and not with permission bits, because root may write in
        // spite of those. Hence the system's text "Read-only file system" and not "Permission
        // denied".
        QTest::newRow("read-only card") << u"read-only card"_qs << u"ONE"_qs
                                        << burnTo + u"\"%D\" cannot be written: Read-only file system."_qs;
        // The card's root stays writable here, so checking the root alone would let this row
        // through and the burn would fail half-way.
        QTest::newRow("read-only GAMES")
            << u"read-only GAMES"_qs << u"ONE"_qs
            << burnTo + u"\"%DGAMES\" cannot be written: Read-only file system."_qs;

        const QString name
            = u"The ROM name \"%1\" of entry 1 (\"One\") cannot name a file on the card: %2."_qs;
        // "plain" matches no branch of the test function, so the card stays ordinary and the ROM
        // name is the one thing wrong. The name is expected unchanged in the message.
        auto nameRow = [&](const char *row, const QString &romName, const QString &problem) {
            QTest::newRow(row) << u"plain"_qs << romName << name.arg(romName, problem);
        };
        // The second letter, U+00D3, is part of Windows-1252, while the first and the last are
        // not. The message names the first that does not fit.
        nameRow("letters outside Windows-1252", u"\u0141\u00d3D\u0179"_qs,
            u"it holds \"\u0141\", which the menu file cannot hold"_qs);
        // An "E" followed by a separate accent looks like one letter but is two characters. The
        // message gives the mark as a code point, since on its own it would be drawn over the
        // quotation mark beside it.
        nameRow("a combining accent", u"E\u0301TE"_qs,
            u"it holds the combining mark U+0301, which the menu file cannot hold (type the accented letter "
            u"as "
            u"one character)"_qs);
        // This character takes two UTF-16 units in a QString. The message must show it whole;
        // checking unit by unit would print half of a pair.
        nameRow("a character beyond the BMP", u"A\U0001F600"_qs,
            u"it holds \"\U0001F600\", which the menu file cannot hold"_qs);
        nameRow("a leading dot", u".HIDDEN"_qs,
            u"it begins with \".\", which hides the file from later burns"_qs);
        // "." also begins with a dot, so this row fixes which of the two reasons is given: that it
        // names a folder.
        nameRow("just a dot", u"."_qs, u"it names a folder"_qs);
        // The character stands between two letters, so the refusal comes from the character itself
        // and not from its place at the start or the end.
        for (const QString &c : { u"\""_qs, u"*"_qs, u"<"_qs, u">"_qs, u"|"_qs })
            QTest::addRow("forbidden %s", qPrintable(c))
                << u"plain"_qs << u"A"_qs + c + u"B"_qs
                << name.arg(u"A"_qs + c + u"B"_qs, u"it holds \"%1\""_qs.arg(c));
        // "nul.txt" shows that the part before the first dot counts and that letter case does not.
        // The message quotes just that part, "nul", as it was typed.
        for (const QString &device : { u"PRN"_qs, u"AUX"_qs, u"NUL"_qs, u"nul.txt"_qs })
            QTest::addRow("device name %s", qPrintable(device))
                << u"plain"_qs << device
                << name.arg(device, u"\"%1\" is a device name on Windows"_qs.arg(device.section(u'.', 0, 0)));
        // Raw, these characters would clear the terminal that shows the message, so it must print
        // "\x1B" as text. nameRow() does not fit, as it expects the name unchanged.
        QTest::newRow("escape character, shown escaped")
            << u"plain"_qs << u"A\u001B[2J"_qs
            << name.arg(u"A\\x1B[2J"_qs, u"it holds a control character"_qs);

        QTest::newRow("missing manual")
            << u"missing manual"_qs << u"ONE"_qs
            << u"Could not read \"%Sgone.txt\": No such file or directory. It is the "
               u"manual of entry 1 (\"One\")."_qs;
        // "ONE" and "one" differ just in letter case, which is one name on a FAT card. The message
        // still shows both spellings.
        QTest::newRow("two manuals under one name")
            << u"two manuals"_qs << u"ONE"_qs
            << u"Entry 1 (\"One\") and entry 2 (\"Two\") would store different manuals under one name in "
               u"\"MANUALS\" (\"ONE.TXT\" and \"one.TXT\"). Give one of them another ROM name."_qs;
        // Exactly 4 GiB is the smallest size that is too large: FAT keeps a file's length in 32
        // bits, so its largest file is one byte shorter.
        QTest::newRow("4 GiB image onto FAT through fusefat")
            << u"fusefat, 4 GiB image"_qs << u"ONE"_qs
            << u"\"%Sbig.bin\" is 4.00 GiB, and the FAT file system of \"%D\" holds no file of 4 GiB or "
               u"more. It "
               u"is the ROM image of entry 1 (\"One\")."_qs;
        // Its unpacked size, from the archive's directory; no 5 GiB are written to learn it.
        QTest::newRow("5 GiB archive member onto FAT through fusefat")
            << u"fusefat, 5 GiB member"_qs << u"ONE"_qs
            << u"\"%Sbig.zip/Big.bin\" is 5.00 GiB, and the FAT file system of \"%D\" holds no file of 4 GiB "
               u"or "
               u"more. It is the ROM image of entry 1 (\"One\")."_qs;
    }
    // Builds a card with old content, applies the row's oddity, takes snapshots, burns, and then
    // expects a refusal with the exact message and unchanged snapshots. The snapshots come after
    // the oddity, so whatever was planted has to survive as well.
    void refusedBeforeAnythingIsTouched()
    {
        QFETCH(QString, how);
        QFETCH(QString, romName);
        QFETCH(QString, message);
        test::BurnFixture fx;
        // Beside the card and not in it, so a write through a planted link shows up in this
        // folder's snapshot and not in the card's.
        const QString user = fx.root() + u"user/"_qs;
        test::writeFile(user + u"letter.doc"_qs, "the user's letter");
        test::writeFile(user + u"photos/1.jpg"_qs, "the user's photo");
        std::unique_ptr<test::MountedCard> card;
        // The fixture's plain folder serves as the card unless a row needs a real FAT file system,
        // in which case the mounted one takes its place.
        QString d = fx.card();
        if (how.startsWith(u"fusefat"_qs)) {
            // An empty text means the facility is there; any other text is the reason why it is
            // not.
            VEXMIRE_REQUIRE_FACILITY(test::MountedCard::missingFor(test::MountedCard::Kind::Fat32Fusefat));
            card = std::make_unique<test::MountedCard>(
                test::MountedCard::Kind::Fat32Fusefat, fx.root(), 40 << 20);
            QVERIFY2(card->isMounted(), qPrintable(card->problem()));
            d = card->root();
        }
        // Something old in the root and in each of the four folders, so that a deletion, a rewrite
        // or a move anywhere on the card changes the snapshot.
        test::writeFile(d + u"MENU.VXM"_qs, "old menu");
        test::writeFile(d + u"BANKING/OLD.BNK"_qs, "old module");
        test::writeFile(d + u"STARTUP/OLD.STR"_qs, "old module");
        test::writeFile(d + u"GAMES/OLD.BIN"_qs, "old image");
        test::writeFile(d + u"MANUALS/OLD.TXT"_qs, "old manual");
        test::writeFile(d + u"photo.jpg"_qs, "the user's file on the card");

        GameTable table;
        table.Games.append(test::entry(u"One"_qs, fx.source(u"one.bin"_qs, "image"),
            fx.source(u"one.txt"_qs, "manual"), romName, u"F8"_qs, u"ST"_qs));
        // Declared out here so that the mount outlasts the branch that makes it and still holds
        // during the burn. As a later local it is also destroyed before the card and the fixture
        // beneath it.
        std::unique_ptr<test::ReadOnlyBind> readOnly;
        // For "link:%Uletter.doc at GAMES/ONE.BIN" this is 17: the kind is "link", the target
        // "%Uletter.doc" becomes a path in the user's folder, and skipping the 4 characters of "
        // at " leaves "GAMES/ONE.BIN". Kinds without a colon get an empty target.
        const qsizetype at = how.indexOf(u" at "_qs);
        if (at > 0) {
            const QString kind = how.left(at).section(u':', 0, 0);
            const QString target = how.left(at).section(u':', 1).replace(u"%U"_qs, user);
            // Asked before replaceWith(), which removes the old entry first and would then fail at
            // mknod() for an ordinary user.
            if (kind == u"device")
                VEXMIRE_REQUIRE_FACILITY(
                    ::geteuid() == 0 ? QString() : u"Making a device file needs root."_qs);
            QVERIFY2(replaceWith(d + how.mid(at + 4), kind, target), qPrintable(how));
        } else if (how.startsWith(u"read-only"_qs)) {
            VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
            // "read-only GAMES" covers that one folder, "read-only card" the whole card.
            readOnly = std::make_unique<test::ReadOnlyBind>(how.endsWith(u"GAMES"_qs) ? d + u"GAMES"_qs : d);
            QVERIFY2(readOnly->isMounted() && readOnly->problem().isEmpty(), qPrintable(readOnly->problem()));
        } else if (how == u"missing manual") {
            table.Games[0].ManualFileName.store(fx.sources() + u"gone.txt"_qs);
        } else if (how == u"two manuals") {
            // With no image in either entry the two manuals are what is left to clash. Their texts
            // differ, "manual" and "other manual", so storing one file for both would lose one of
            // them.
            table.Games[0].ROMFileName.store(QString());
            table.Games.append(test::entry(u"Two"_qs, QString(), fx.source(u"two.txt"_qs, "other manual"),
                u"one"_qs, u"F8"_qs, u"ST"_qs));
        } else if (how.contains(u"5 GiB member"_qs)) {
            // Must be asked before the "4 GiB" branch's setup is considered for other rows; the
            // path then continues from the archive to its member, "big.zip/Big.bin", as if the
            // archive were a folder.
            test::makeSparseZip(fx.sources() + u"big.zip"_qs, u"Big.bin"_qs, qint64(5) << 30);
            table.Games[0].ROMFileName.store(fx.sources() + u"big.zip/Big.bin"_qs);
        } else if (how.contains(u"4 GiB"_qs)) {
            QFile big(fx.sources() + u"big.bin"_qs);
            // resize() sets the length without writing data, so the image usually takes next to no
            // disk space. The qint64 matters: 4 << 30 does not fit into an int.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(4) << 30));
            table.Games[0].ROMFileName.store(big.fileName());
        }
        // Taken after the oddity is in place and before the burn, so that the comparison shows
        // what the burn did and not what the setup did.
        const auto cardBefore = treeOf(d);
        const auto userBefore = treeOf(user);

        const BurnResult result = burnDefinition(table, d, fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        // The whole text is compared, not a part of it, so a second complaint or a wrong path
        // fails the row too.
        QCOMPARE(result.message,
            message.replace(u"%D"_qs, d).replace(u"%S"_qs, fx.sources()).replace(u"%U"_qs, user));
        QCOMPARE(treeOf(d), cardBefore);
        QCOMPARE(treeOf(user), userBefore);
    }

    // What guards the user's own files: a destination that does not look like a card (no
    // menu file, files in its folders), the definition inside the card's folders, a
    // destination inside the program folder, module entries that are no files. Through
    // vexmire-cli; each refused row leaves the card, the definition and the program folder as
    // they were, byte for byte.
    void guardsOfTheUsersFiles_data()
    {
        // Names the situation for the test function to build. The text is parsed there by prefix
        // and by " at ", " in " and ", ", so those separators carry meaning.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("args"); // "%F" the definition, "%D" the destination
        QTest::addColumn<int>("exitCode");
        // "%D" the destination, "%F" the definition, "%P" the program folder.
        QTest::addColumn<QString>("err");
        const QStringList burn { u"burn"_qs, u"%F"_qs, u"%D"_qs };
        const QStringList update { u"update"_qs, u"%F"_qs, u"%D"_qs };
        // Three names are spelled out and the rest counted: of letter.doc, list.xls, notes.txt and
        // photo.jpg the last becomes "1 more". %1 takes "burn" or "update".
        const QString holds = u"holds no menu file, but its folders hold 4 files that the %1 would delete: "
                              u"\"Games/letter.doc\", \"Games/list.xls\", \"Games/notes.txt\" and 1 more"_qs;
        QTest::newRow("user files in Games")
            << u"user files"_qs << burn << 1
            << u"Could not burn to \"%D\": it "_qs + holds.arg(u"burn"_qs) + u". --force burns anyway."_qs;
        QTest::newRow("user files in Games, update")
            << u"user files"_qs << update << 1
            << u"Could not update \"%D\": it "_qs + holds.arg(u"update"_qs) + u". --force updates anyway."_qs;
        // A dry run gives the same warning but exits with 0 and without the "Could not" opening,
        // since nothing was attempted.
        QTest::newRow("user files in Games, dry run")
            << u"user files"_qs << (burn + QStringList(u"--dry-run"_qs)) << 0
            << u"\"%D\" "_qs + holds.arg(u"burn"_qs) + u". --force burns anyway."_qs;
        // With --force the run is silent as well as successful: an empty err column demands that
        // nothing at all is printed there.
        QTest::newRow("user files in Games, --force")
            << u"user files"_qs << (burn + QStringList(u"--force"_qs)) << 0 << QString();
        QTest::newRow("user files in Games, update --force")
            << u"user files"_qs << QStringList({ u"update"_qs, u"--force"_qs, u"%F"_qs, u"%D"_qs }) << 0
            << QString();
        // Every file counted once: all named when there are three, a file the update keeps
        // not at all.
        QTest::newRow("three user files in Games")
            << u"user files:3"_qs << burn << 1
            << u"Could not burn to \"%D\": it holds no menu file, but its folders hold 3 files that the burn "
               u"would "
               u"delete: \"Games/letter.doc\", \"Games/list.xls\" and \"Games/notes.txt\". --force burns anyway."_qs;
        // Games/ONE.BIN already holds the bytes the update would write, so the update keeps it and
        // counts 1 file. The burn of the next row deletes it like the others and counts 2.
        QTest::newRow("a user file and a right copy in Games, update")
            << u"user file and a right copy"_qs << update << 1
            << u"Could not update \"%D\": it holds no menu file, but its folders hold 1 file that the update "
               u"would "
               u"delete: \"Games/letter.doc\". --force updates anyway."_qs;
        QTest::newRow("a user file and a right copy in Games, burn")
            << u"user file and a right copy"_qs << burn << 1
            << u"Could not burn to \"%D\": it holds no menu file, but its folders hold 2 files that the burn "
               u"would "
               u"delete: \"Games/letter.doc\" and \"Games/ONE.BIN\". --force burns anyway."_qs;
        QTest::newRow("fresh card, empty folders") << u"fresh"_qs << burn << 0 << QString();
        QTest::newRow("burned before") << u"burned before"_qs << burn << 0 << QString();
        QTest::newRow("menu file in small letters") << u"menu.vxm"_qs << burn << 0 << QString();
        // No menu file here: the record alone has to identify the card, or Games/OLD.BIN would
        // make the update refuse.
        QTest::newRow("a record of an earlier burn") << u"record"_qs << update << 0 << QString();
        // Only what a burn leaves marks a card: a planted name, empty, foreign, a pipe or a
        // link (even to a whole record or marker elsewhere), lets no user's file go.
        for (const QString &planted :
            { u"empty record"_qs, u"junk record"_qs, u"fifo record"_qs, u"link record"_qs, u"empty aside"_qs,
                u"empty marker"_qs, u"junk marker"_qs, u"fifo marker"_qs, u"link marker"_qs }) {
            // The update says why it did not use the record before it refuses.
            const QString why = !planted.endsWith(u"record"_qs) ? QString()
                : planted.startsWith(u"fifo"_qs)
                ? u"Could not read \"%D.vexmire-record\": It is not a regular file."_qs
                : u"The card's record \"%D.vexmire-record\" was not used: it is %1."_qs.arg(
                    planted.startsWith(u"link"_qs) ? u"a symbolic link"_qs : u"damaged"_qs);
            // With a planted record two lines are expected: why the record was not used, then the
            // refusal. For the aside folder and the marker the refusal stands alone.
            QTest::addRow("user files in Games, %s", qPrintable(planted))
                << u"user files, "_qs + planted << update << 1
                << (why.isEmpty() ? QString()
                                  : why + u" The files on the card were compared by reading them back.\n"_qs)
                    + u"Could not update \"%D\": it "_qs + holds.arg(u"update"_qs)
                    + u". --force updates anyway."_qs;
        }
        for (const QString &planted : { u"fifo aside"_qs, u"link aside"_qs })
            QTest::addRow("user files in Games, %s, dry run", qPrintable(planted))
                << u"user files, "_qs + planted << (burn + QStringList(u"--dry-run"_qs)) << 0
                << u"\"%D\" "_qs + holds.arg(u"burn"_qs) + u". --force burns anyway."_qs;
        // The same four user files as in the refused rows. A whole marker in its own place is
        // enough to show a card, so the update goes ahead without a word.
        QTest::newRow("user files in Games, a stopped burn's marker")
            << u"user files, marker marker"_qs << update << 0 << QString();
        // A later version's marks are a card's all the same.
        QTest::newRow("user files in Games, a newer version's marker")
            << u"user files, newer marker"_qs << update << 0 << QString();
        // Such a record identifies the card but cannot be used for comparing, so the update reads
        // the files back, says so and still succeeds.
        QTest::newRow("user files in Games, a newer version's record")
            << u"user files, newer record"_qs << update << 0
            << u"The card's record \"%D.vexmire-record\" was not used: it was written by a newer version of "
               u"the "
               u"program. The files on the card were compared by reading them back."_qs;
        // A burn stopped after it set a source aside, before it wrote the menu file.
        QTest::newRow("an aside folder of a stopped burn")
            << u"left aside"_qs << update << 0
            << u"A burn that stopped part-way had moved 1 file of the card into \"%D.vexmire-aside\": it is "
               u"back "
               u"where it was."_qs;

        const QString inside
            = u"The definition \"%F\" lies in the card's \"%1\" folder, which the burn empties; move it out first."_qs;
        // "Games" and "manuals" are spelled unlike the burn's own "GAMES" and "MANUALS": letter
        // case must not hide a definition from this check, and the message keeps the spelling on
        // the card.
        for (const QString &folder : { u"BANKING"_qs, u"STARTUP"_qs, u"Games"_qs, u"manuals"_qs }) {
            QTest::addRow("definition in %s", qPrintable(folder))
                << u"definition in "_qs + folder << burn << 1 << inside.arg(folder);
            // --force gives up files on the card, but not the definition that is being burned.
            QTest::addRow("definition in %s, update --force", qPrintable(folder)) << u"definition in "_qs
                    + folder << (update + QStringList(u"--force"_qs)) << 1 << inside.arg(folder);
        }
        // Unlike the warning about user files, this one stops a dry run too, with exit code 1.
        QTest::newRow("definition in Games, dry run")
            << u"definition in Games"_qs << (burn + QStringList(u"--dry-run"_qs)) << 1
            << inside.arg(u"Games"_qs);

        const QString program = u"You cannot burn to the same folder as the program."_qs;
        QTest::newRow("the program folder's banking") << u"into %Pbanking"_qs << burn << 1 << program;
        // None of these folders exist yet, so the check has to work from the part of the path that
        // does. Creating them would change the program folder's snapshot.
        QTest::newRow("deeper, not there yet") << u"into %Pstartup/new/card"_qs << update << 1 << program;
        // "%p" is the program folder's path in capitals, which on a case-sensitive file system
        // leads nowhere. The path is refused all the same.
        QTest::newRow("in other letter case") << u"into %pSTARTUP"_qs << burn << 1 << program;
        QTest::newRow("through a link") << u"into link to %Pbanking"_qs << burn << 1 << program;
        // A bind mount shows the same folder under a second path with no link in between, so
        // resolving links does not reveal that the two are one.
        QTest::newRow("through a bind mount") << u"into bind of %P, banking"_qs << burn << 1 << program;
        QTest::newRow("through a bind mount, --force")
            << u"into bind of %P, startup"_qs << (burn + QStringList(u"--force"_qs)) << 1 << program;
        // Nothing follows the comma, so the mount point itself is the destination.
        QTest::newRow("a bind mount of banking") << u"into bind of %Pbanking, "_qs << burn << 1 << program;
        QTest::newRow("below a bind mount of startup")
            << u"into bind of %Pstartup, new/card"_qs << (update + QStringList(u"--force"_qs)) << 1
            << program;

        // The opposite nesting: not the card in the program folder but the program folder in a
        // card folder that the burn empties, which would delete the modules it copies from.
        const QString programInside
            = u"The program folder \"%P\" lies in the card's \"%1\" folder, which the burn empties; move it out first."_qs;
        QTest::newRow("program folder is the card's BANKING")
            << u"program in BANKING/"_qs << burn << 1 << programInside.arg(u"BANKING"_qs);
        QTest::newRow("program folder below the card's Games, update --force")
            << u"program in Games/old/prog/"_qs << (update + QStringList(u"--force"_qs)) << 1
            << programInside.arg(u"Games"_qs);
        // The program folder is given by a link outside the card. It has to be recognised where it
        // really lies, while the message names it by the path that was given.
        QTest::newRow("program folder below the card's Games, named through a link")
            << u"program linked in Games/old/prog/"_qs << burn << 1 << programInside.arg(u"Games"_qs);
        QTest::newRow("program folder in the card's manuals, dry run")
            << u"program in manuals/"_qs << (burn + QStringList(u"--dry-run"_qs)) << 1
            << programInside.arg(u"manuals"_qs);

        const QString module = u"Could not copy \"%Pbanking/%1\": It is %2."_qs;
        QTest::newRow("named pipe in banking")
            << u"fifo at banking/pipe.bnk"_qs << burn << 1
            << module.arg(u"pipe.bnk"_qs, u"a named pipe, and the burn copies only files"_qs);
        QTest::newRow("socket in banking")
            << u"socket at banking/sock.bnk"_qs << burn << 1
            << module.arg(u"sock.bnk"_qs, u"a socket, and the burn copies only files"_qs);
        // /dev/zero has no end, so a burn that opened it like a file would copy until the card was
        // full.
        QTest::newRow("link to a device in banking")
            << u"link:/dev/zero at banking/zero.bnk"_qs << burn << 1
            << module.arg(u"zero.bnk"_qs, u"a symbolic link to a device, and the burn copies only files"_qs);
        // The shared text says "banking"; the replacement after arg() turns it into the startup
        // folder this row is about.
        QTest::newRow("dangling link in startup")
            << u"link:/nowhere/x at startup/gone.str"_qs << burn << 1
            << module
                   .arg(u"gone.str"_qs,
                       u"a symbolic link that leads to nothing that can be read (No such file or directory)"_qs)
                   .replace(u"%Pbanking"_qs, u"%Pstartup"_qs);
        // The counterpart of the refused rows: a link that leads to an ordinary file is fine as a
        // source, and the file's text is what arrives on the card.
        QTest::newRow("link to a file in banking is copied")
            << u"link:%Uletter.doc at banking/linked.bnk"_qs << burn << 0 << QString();
    }
    // Builds the situation that the setup text names, writes the definition, takes snapshots and
    // runs vexmire-cli as its own process. Refusals and dry runs end with the unchanged card; the
    // other rows go on to check what was burned.
    void guardsOfTheUsersFiles()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        test::BurnFixture fx;
        const QString user = fx.root() + u"user/"_qs;
        test::writeFile(user + u"letter.doc"_qs, "the user's letter");
        QString d = fx.card();
        // Outside the card and the program folder unless a row moves it. It is written further
        // down, when its final place is known.
        QString definition = fx.root() + u"def/games.vxn"_qs;
        // Kept until the end of the test, because the destination path leads through this mount
        // while the program runs.
        std::unique_ptr<test::FolderBind> bind;
        QString program = fx.program();
        if (setup.startsWith(u"user files"_qs)) {
            const QStringList names { u"letter.doc"_qs, u"notes.txt"_qs, u"list.xls"_qs, u"photo.jpg"_qs };
            // ":3" leaves out photo.jpg. The files are created in another order than the message
            // lists them, so the message has to sort the names itself.
            for (const QString &name : names.mid(0, setup.endsWith(u":3"_qs) ? 3 : 4))
                test::writeFile(d + u"Games/"_qs + name, "the user's " + name.toUtf8());
            // "user files, fifo record" leaves "fifo record" after the comma; "user files" and
            // "user files:3" leave nothing, and no mark is planted. Links lead into the user's
            // folder.
            if (const QString planted = setup.section(u", "_qs, 1); !planted.isEmpty())
                QVERIFY2(plantMark(d, planted, user), qPrintable(planted));
        } else if (setup.startsWith(u"program in "_qs) || setup.startsWith(u"program linked in "_qs)) {
            // The menu file identifies the card, so the guard for unknown folders stays quiet and
            // the program folder's place is what gets refused.
            test::writeFile(d + u"MENU.VXM"_qs, "old menu");
            // "program in Games/old/prog/" leaves "Games/old/prog/". The setups keep the closing
            // separator because the file names below are appended directly.
            program = d + setup.section(u" in "_qs, 1);
            test::writeFile(program + u"vxmmasterlist.txt"_qs, "Pit\tpit\t\tF8\tst\n");
            test::writeFile(program + u"banking/F8.bnk"_qs, "bank f8");
            test::writeFile(program + u"startup/st.str"_qs, "startup st");
            if (setup.startsWith(u"program linked in "_qs)) {
                // cleanPath() takes the closing separator off the link's target. From here on the
                // program is called by the link's path, which is also what the message must show.
                QVERIFY(QFile::link(QDir::cleanPath(program), fx.root() + u"program link"_qs));
                program = fx.root() + u"program link/"_qs;
            }
        } else if (setup == u"left aside") {
            // The state after a burn stopped between setting a file aside and finishing: the list
            // says that number 1 came from Games/mine.bin, and the file "1" holds its bytes.
            test::writeFile(d + u"Games/OLD.BIN"_qs, "an old image");
            test::writeFile(d + u".vexmire-aside/moved.list"_qs, "1\tGames/mine.bin\n");
            test::writeFile(d + u".vexmire-aside/1"_qs, "the user's image");
        } else if (setup == u"user file and a right copy") {
            test::writeFile(d + u"Games/letter.doc"_qs, "the user's letter");
            // The same bytes as the source image of entry 1 made below, which is what makes this
            // copy a right one.
            test::writeFile(d + u"Games/ONE.BIN"_qs, "image");
        } else if (setup == u"fresh") {
            for (const QString &name : { u"BANKING"_qs, u"Games"_qs })
                QVERIFY(QDir().mkpath(d + name));
        } else if (setup == u"burned before" || setup == u"menu.vxm" || setup == u"record") {
            test::writeFile(d + u"Games/OLD.BIN"_qs, "an old image");
            // "burned before" is cut to "burned", which becomes "MENU.VXM"; "menu.vxm" passes
            // through unchanged and so gives a menu file in small letters.
            if (setup != u"record")
                test::writeFile(
                    d + setup.section(u' ', 0, 0).replace(u"burned"_qs, u"MENU.VXM"_qs), "old menu");
            else
                test::writeFile(d + CardRecord::fileName(), CardRecord().bytes()); // an earlier burn's, empty
        } else if (setup.startsWith(u"definition in "_qs)) {
            test::writeFile(d + u"MENU.VXM"_qs, "old menu");
            // 14 is the length of "definition in ", so the folder's name is left, in the row's own
            // letter case.
            definition = d + setup.mid(14) + u"/games.vxn"_qs;
        } else if (setup.startsWith(u"into "_qs)) {
            // Drops "into " and then fills in the program folder, "%P" as it is and "%p" in
            // capitals; replace() tells the two apart by case.
            QString at
                = setup.mid(5).replace(u"%P"_qs, fx.program()).replace(u"%p"_qs, fx.program().toUpper());
            if (at.startsWith(u"link to "_qs)) {
                QVERIFY(QFile::link(at.mid(8), fx.root() + u"alias"_qs));
                at = fx.root() + u"alias"_qs;
            } else if (at.startsWith(u"bind of "_qs)) {
                VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
                // "bind of <program>, startup" splits at the comma: the first part is mounted at
                // "bound", and the second is looked up below it, giving "bound/startup" as the
                // destination.
                bind = std::make_unique<test::FolderBind>(
                    at.mid(8).section(u", "_qs, 0, 0), fx.root() + u"bound"_qs);
                QVERIFY2(bind->isMounted(), qPrintable(bind->problem()));
                at = fx.root() + u"bound/"_qs + at.section(u", "_qs, 1);
            }
            d = at;
        } else {
            // The remaining setups have the "<kind> at <path>" form, but here the path lies below
            // the program folder, not the card. A setup that fits no form fails here instead of
            // passing untested.
            const qsizetype on = setup.indexOf(u" at "_qs);
            QVERIFY(on > 0);
            const QString kind = setup.left(on).section(u':', 0, 0);
            const QString target = setup.left(on).section(u':', 1).replace(u"%U"_qs, user);
            QVERIFY2(replaceWith(fx.program() + setup.mid(on + 4), kind, target), qPrintable(setup));
        }
        GameTable table;
        table.Games.append(test::entry(u"One"_qs, fx.source(u"one.bin"_qs, "image"), QString(), u"ONE"_qs));
        QVERIFY(QDir().mkpath(QFileInfo(definition).path()));
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // Taken after the definition is written, as it may lie inside the card and then belongs to
        // the card's snapshot.
        const auto cardBefore = treeOf(d);
        const auto definitionBefore = test::readFile(definition);
        const auto programBefore = treeOf(program);
        for (QString &arg : args)
            arg.replace(u"%F"_qs, definition).replace(u"%D"_qs, d);

        const auto run = test::runProgram(
            test::binFolder() + u"vexmire-cli"_qs, QStringList { u"--program-folder"_qs, program } + args);
        const bool dryRun = args.contains(u"--dry-run"_qs);
        // Compared whole, with the line end the program adds. The destination is expected with a
        // closing separator even where the row passed it without one, as the "into" rows do.
        QCOMPARE(QString::fromUtf8(run.err),
            err.isEmpty() ? QString()
                          : err.replace(u"%D"_qs, withTrailingSeparator(d))
                                .replace(u"%F"_qs, definition)
                                .replace(u"%P"_qs, program)
                    + u'\n');
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(test::readFile(definition), definitionBefore);
        // Checked after successful burns too: the program folder is a source and no run may change
        // it.
        QCOMPARE(treeOf(program), programBefore);
        if (exitCode != 0 || dryRun) {
            QCOMPARE(treeOf(d), cardBefore);
            // The dry runs that succeed all have the user's files in Games, so their output must
            // list letter.doc as a deletion by its full path.
            if (dryRun && exitCode == 0)
                QVERIFY(run.out.contains("delete\t" + QFile::encodeName(d) + "Games/letter.doc\n"));
            return;
        }
        // Looked up without regard to letter case, because a card may keep its old spelling,
        // "menu.vxm" or "Games". The size tells the new menu from the 8 bytes of "old menu".
        QCOMPARE(test::readFile(resolveIgnoringCase(d, u"MENU.VXM"_qs)).size(), 64);
        QCOMPARE(test::readFile(resolveIgnoringCase(d, u"GAMES"_qs) + u"/ONE.BIN"_qs), QByteArray("image"));
        if (setup.endsWith(u"linked.bnk"_qs))
            QCOMPARE(test::readFile(d + u"BANKING/linked.bnk"_qs), QByteArray("the user's letter"));
    }

    // Of many sources, looked at several at once, the refusal names the first that cannot
    // be read, in the order of the entries, whichever was looked at first.
    void firstUnreadableOfManySourcesIsNamed_data()
    {
        // Counted from 0, as is the "named" column, while messages count entries from 1.
        QTest::addColumn<QList<int>>("gone"); // entries whose image is missing
        QTest::addColumn<int>("named");
        // The later entry stands first in the list, so the expected 150 follows from the order of
        // the table and not from the order of removal.
        QTest::newRow("an early one and a late one") << QList<int>({ 1000, 150 }) << 150;
        QTest::newRow("one among the last") << QList<int>({ 1190 }) << 1190;
        QTest::newRow("the first and the last") << QList<int>({ 1199, 0 }) << 0;
    }
    void firstUnreadableOfManySourcesIsNamed()
    {
        QFETCH(QList<int>, gone);
        QFETCH(int, named);
        test::BurnFixture fx;
        GameTable table;
        for (int k = 0; k < 1200; ++k) {
            const QString name = QStringLiteral("G%1").arg(k);
            table.Games.append(test::entry(name, fx.source(name + u".bin"_qs, "image"), QString(), name));
        }
        for (const int k : gone)
            QVERIFY(QFile::remove(fx.sources() + QStringLiteral("G%1.bin").arg(k)));
        const BurnResult result = burnDefinition(table, fx.card(), fx.program());
        QCOMPARE(result.outcome, BurnResult::Outcome::Refused);
        // For 150 this reads G150.bin, entry 151 ("G150"). One arg() call fills both places marked
        // %2.
        QCOMPARE(result.message,
            QStringLiteral("Could not read \"%1G%2.bin\": No such file or directory. It is the ROM image of "
                           "entry %3 (\"G%2\").")
                .arg(fx.sources())
                .arg(named)
                .arg(named + 1));
        // The fixture's card starts empty, so even a folder made before the sources were checked
        // would show here.
        QVERIFY(treeOf(fx.card()).isEmpty());
    }

    // The permission case of an unwritable card folder, as a user whom permissions bind:
    // the command line run as "nobody" is refused before it changes anything.
    void unwritableFolderAsAnUnprivilegedUser()
    {
        VEXMIRE_REQUIRE_FACILITY(test::unprivilegedProblem());
        test::BurnFixture fx;
        const QString d = fx.card();
        test::writeFile(d + u"MENU.VXM"_qs, "old menu");
        test::writeFile(d + u"GAMES/OLD.BIN"_qs, "old image");
        GameTable table;
        table.Games.append(test::entry(u"One"_qs, fx.source(u"one.bin"_qs, "image"), QString(), u"ONE"_qs));
        const QString definition = fx.root() + u"def.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        // Comes before GAMES is narrowed below, since opening things up afterwards could give back
        // the write access this test takes away.
        test::openToEveryone(fx.root());
        // The card writable for all but its GAMES, which no one may write (as root, the run
        // is as "nobody"; as an ordinary user, as the owner of GAMES).
        QVERIFY(QFile::setPermissions(d, QFileDevice::Permissions(0x7777)));
        // Reading and searching stay allowed, so the folder can still be listed and compared;
        // writing is the one thing the run has to stumble over.
        const QFileDevice::Permissions readAndSearch
            = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(d + u"GAMES"_qs, readAndSearch));
        // An ordinary user cannot delete files from a folder without write permission, so it has
        // to come back before the fixture is cleared away. The guard also runs when a failed
        // comparison leaves the function early.
        const auto writableAgain = qScopeGuard(
            [&] { QFile::setPermissions(d + u"GAMES"_qs, readAndSearch | QFileDevice::WriteOwner); });
        const auto before = treeOf(d);
        const auto run = test::runUnprivileged(test::binFolder() + u"vexmire-cli"_qs,
            { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, d }, fx.root());
        QCOMPARE(run.exitCode, 1);
        // One arg() fills both places marked %1. "Permission denied" sets this case apart from the
        // read-only mounts, which report the file system.
        QCOMPARE(QString::fromUtf8(run.err),
            u"Could not burn to \"%1\": \"%1GAMES\" cannot be written: Permission denied.\n"_qs.arg(d));
        QCOMPARE(treeOf(d), before);
    }
};

// The .moc include after it holds the meta-object code of the Q_OBJECT class declared in this
// .cpp; without it the program does not link.
VEXMIRE_TEST_GUILESS_MAIN(TestBurnRefusals)
#include "tst_burn_refusals.moc"
