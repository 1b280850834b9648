// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaultInjection.h"
#include "support/TestArchives.h"
#include "support/TestRun.h"

#include "../core/tst_burn_fixture.h"

#include "core/burn/card/BurnLock.h"
#include "core/burn/card/CardRecord.h"
#include "core/burn/card/MenuRecord.h"
#include "core/burn/operations/Burn.h"
#include "core/definition/DefinitionFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <optional>
#include <utility>

#include <sys/stat.h>

using namespace vexmire;

namespace {

bool exists(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Games whose images lie in the card's GAMES beside the names the burn gives them (an
// image that is its own target's file stays where it is), so that every burn moves them
// aside, empties GAMES and copies them to their targets. A burn that ends removes them as
// any old file of GAMES: they are laid there again before the next. The card is a small
// volume of its own, so that the burn's flush waits for nothing else on the machine.
struct CardWithSources
{
    CardWithSources(int count, int size)
        : volume(fx.root() + u"card volume"_qs, 64 << 20)
    {
        if (!volume.isMounted())
            return;
        QRandomGenerator random(20261223);
        for (int k = 1; k <= count; ++k) {
            const QString name = QStringLiteral("G%1").arg(k);
            QByteArray bytes(size, Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random.generate());
            images.insert(name + u".BIN"_qs, bytes);
            table.Games.append(test::entry(u"Game "_qs + name, source(name + u".BIN"_qs), QString(), name,
                u"F8"_qs, u"ST"_qs));
        }
        laySources();
        test::writeFile(card() + u"MENU.VXM"_qs, "old menu");
        definition = fx.root() + u"card games.vxn"_qs;
        const Status written = writeDefinitionFile(definition, table);
        Q_ASSERT(written.ok());
    }

    QString card() const { return volume.root(); }
    // Where the image of the target of that name lies.
    QString source(const QString &target) const
    {
        return card() + u"GAMES/"_qs + target.chopped(4) + u".IMG"_qs;
    }
    // Each image that is not at its place (a burn that ended removed it) is laid there again.
    void laySources() const
    {
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            if (!exists(source(it.key())))
                test::writeFile(source(it.key()), it.value());
        }
    }
    QString aside() const { return card() + u".vexmire-aside/"_qs; }

    QStringList cli() const
    {
        return { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, card() };
    }

    // Every image is whole somewhere on the card: in GAMES (at its place or its target), or
    // in the aside folder under a name its list gives. Returns the images found only aside.
    int checkNothingLost(QString &problem) const
    {
        QHash<QByteArray, int> onCard;
        for (const QString &name : test::filesIn(card() + u"GAMES"_qs))
            onCard[test::readFile(card() + u"GAMES/"_qs + name)] += 1;
        int onlyAside = 0;
        const QStringList asideFiles = QDir(aside()).entryList(QDir::Files);
        QSet<QByteArray> aside;
        for (const QString &name : asideFiles) {
            if (name != u"moved.list"_qs && name != u"moved.list.new"_qs && name != u"lock"_qs)
                aside.insert(test::readFile(this->aside() + name));
        }
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            if (onCard.contains(it.value()))
                continue;
            if (aside.contains(it.value())) {
                ++onlyAside;
                continue;
            }
            problem = u"%1 is nowhere whole on the card"_qs.arg(it.key());
            return -1;
        }
        return onlyAside;
    }

    // The numbered files in the aside folder: what a burn would put back.
    int waitingAside() const
    {
        int count = 0;
        for (const QString &name : QDir(aside()).entryList(QDir::Files)) {
            bool number = false;
            name.toInt(&number);
            count += number ? 1 : 0;
        }
        return count;
    }

    test::BurnFixture fx;
    test::ScratchVolume volume;
    GameTable table;
    QString definition;
    QMap<QString, QByteArray> images;
};

// Waits, looking as often as it can, until the condition holds or the burn has ended;
// true when the condition holds with the burn still running.
template <typename Condition> bool whileRunning(QProcess &burn, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (burn.waitForFinished(0) || burn.state() == QProcess::NotRunning || timer.elapsed() > 10000)
            return false;
    }
    return true;
}

// Sends the signal to the burn while it runs. Never to process 0 (a burn that has ended
// already), which would be this test's own process group.
void stop(QProcess &burn, int signal)
{
    const qint64 pid = burn.processId();
    if (pid > 0 && burn.state() != QProcess::NotRunning)
        ::kill(pid_t(pid), signal);
}

QString cliPath()
{
    return test::binFolder() + u"vexmire-cli"_qs;
}

QString putBackNote(const QString &card, int count)
{
    if (count == 1)
        return u"A burn that stopped part-way had moved 1 file of the card into \"%1.vexmire-aside\": it is "
               u"back "
               u"where it was.\n"_qs.arg(card);
    return u"A burn that stopped part-way had moved %1 files of the card into \"%2.vexmire-aside\": they are "
           u"back where they were.\n"_qs.arg(count)
               .arg(card);
}

// Sources that change between updates, each version's bytes kept by its identity, so that
// whatever a record says of a source can be held against the bytes it had then.
struct ChangingSources
{
    explicit ChangingSources(const test::BurnFixture &fixture)
        : fx(fixture)
    { }

    void write(int k)
    {
        QByteArray bytes(16 << 10, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.generate());
        const QString path = fx.source(QStringLiteral("g%1.bin").arg(k), bytes);
        versions[path].append({ sourceIdentityOf(path), bytes });
    }

    // The bytes the source had when it was as the identity says; a source never written
    // here (a module) has the bytes it has now.
    std::optional<QByteArray> bytesOf(const SourceIdentity &identity) const
    {
        const auto found = versions.constFind(identity.path);
        if (found == versions.constEnd())
            return sourceIdentityOf(identity.path) == identity ? std::optional(test::readFile(identity.path))
                                                               : std::nullopt;
        for (const auto &[seen, bytes] : *found) {
            if (seen == identity)
                return bytes;
        }
        return std::nullopt;
    }

    const test::BurnFixture &fx;
    QRandomGenerator random { 2026 };
    QHash<QString, QList<std::pair<SourceIdentity, QByteArray>>> versions;
};

// Empty when the card's record is missing or describes the card as it is: each line's file
// there with its size and time, holding the bytes its source had then.
QString recordProblem(const QString &card, const ChangingSources &sources)
{
    const QString path = card + CardRecord::fileName();
    if (!QFile::exists(path))
        return QString();
    const auto record = CardRecord::fromBytes(test::readFile(path));
    if (!record)
        return u"the record cannot be read: "_qs + record.message();
    for (const RecordLine &line : record->lines()) {
        const CardFileStamp now = cardFileStampOf(QFile::encodeName(card + line.cardPath));
        if (!line.holds(now, line.source))
            return line.cardPath + u" is not as the record says"_qs;
        const auto bytes = sources.bytesOf(line.source);
        if (!bytes)
            return line.cardPath + u": the record names a source never seen"_qs;
        if (test::readFile(card + line.cardPath) != *bytes)
            return line.cardPath + u" does not hold what the record says"_qs;
    }
    return QString();
}

} // namespace

// Burns stopped at any moment, and burns that overlap: no image of the user's is ever only
// in a place no message names, and a card is written by one burn at a time.
class TestBurnInterrupted : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The command line burns a card whose images lie in GAMES and is killed (SIGKILL and
    // SIGTERM) at random moments, again and again, each burn starting on what the one
    // before left. After every kill each image is whole on the card; then one burn runs to
    // the end, says what it put back, and leaves every image at its place, byte for byte.
    void killedAtRandomMoments()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        CardWithSources card(200, 16 << 10);
        QVERIFY2(card.volume.isMounted(), qPrintable(card.volume.problem()));
        QElapsedTimer timer;
        timer.start();
        auto first = test::runProgram(cliPath(), card.cli());
        QCOMPARE(first.exitCode, 0);
        const qint64 burnTime = qMax<qint64>(timer.elapsed(), 20);

        QRandomGenerator random(7);
        int leftAside = 0;
        for (int round = 0; round < 40; ++round) {
            card.laySources();
            QProcess burn;
            burn.start(cliPath(), card.cli());
            QVERIFY(burn.waitForStarted());
            QThread::usleep(random.bounded(quint32(burnTime * 1300)));
            stop(burn, round % 2 ? SIGTERM : SIGKILL);
            QVERIFY(burn.waitForFinished(10000));
            QString problem;
            const int onlyAside = card.checkNothingLost(problem);
            QVERIFY2(onlyAside >= 0, qPrintable(u"Round %1: "_qs.arg(round) + problem));
            leftAside += card.waitingAside() > 0 ? 1 : 0;
        }
        // Some kills must have hit a burn that had moved the images: else this tried nothing.
        QVERIFY2(leftAside > 0, "No kill left images aside; the kills came too early or too late.");

        // A burn that runs to the end puts back what the last kill left, and says how much.
        const int waiting = card.waitingAside();
        card.laySources();
        const auto whole = test::runProgram(cliPath(), card.cli());
        QVERIFY2(whole.exitCode == 0, whole.err.constData());
        QCOMPARE(QString::fromUtf8(whole.err), waiting > 0 ? putBackNote(card.card(), waiting) : QString());
        QVERIFY(!exists(card.aside()));

        // The last kill comes once every image is aside, so that the final burn has them all
        // to put back.
        card.laySources();
        QProcess burn;
        burn.start(cliPath(), card.cli());
        QVERIFY(burn.waitForStarted());
        whileRunning(burn, [&] { return exists(card.aside() + u"200"_qs); });
        stop(burn, SIGKILL);
        QVERIFY(burn.waitForFinished(10000));
        QCOMPARE(card.waitingAside(), 200);

        const auto last = test::runProgram(cliPath(), card.cli());
        QCOMPARE(last.exitCode, 0);
        QCOMPARE(last.out, QByteArray("Burn complete.\n"));
        QCOMPARE(QString::fromUtf8(last.err), putBackNote(card.card(), 200));
        QCOMPARE(test::filesIn(card.card() + u"GAMES"_qs), QStringList(card.images.keys()));
        for (auto it = card.images.cbegin(); it != card.images.cend(); ++it)
            QCOMPARE(test::readFile(card.card() + u"GAMES/"_qs + it.key()), it.value());
        QVERIFY(!exists(card.aside()));
        QCOMPARE(test::readFile(card.card() + u"MENU.VXM"_qs), menuFileBytes(card.table));
    }

    // The same with the images inside an archive that lies in GAMES: after every kill the
    // archive is whole on the card (in GAMES or aside), or the burn had proven the card and
    // it holds every member unpacked; the archive then goes, as any old file of GAMES, and is
    // laid there again for the next round.
    void archiveInGamesKilledAtRandomMoments()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        test::BurnFixture fx;
        test::ScratchVolume volume(fx.root() + u"card volume"_qs, 64 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        const QString card = volume.root();
        const QString archive = card + u"GAMES/collection.zip"_qs;
        QList<test::ArchiveFile> members;
        GameTable table;
        for (int k = 1; k <= 120; ++k) {
            const QString name = QStringLiteral("G%1").arg(k);
            members.append({ u"roms/"_qs + name + u".bin"_qs, test::memberBytes(16 << 10, k) });
            table.Games.append(test::entry(u"Game "_qs + name, archive + u"/roms/"_qs + name + u".bin"_qs,
                QString(), name, u"F8"_qs, u"ST"_qs));
        }
        const QString stash = fx.root() + u"collection.zip"_qs;
        test::makeArchive(stash, test::ArchiveKind::Zip, members);
        const QByteArray archiveBytes = test::readFile(stash);
        const QString definition = fx.root() + u"archive games.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const QStringList arguments { u"--program-folder"_qs, fx.program(), u"burn"_qs, definition, card };
        const auto burnedWhole = [&] {
            for (int k = 0; k < members.size(); ++k) {
                if (test::readFile(card + u"GAMES/G%1.BIN"_qs.arg(k + 1)) != members.at(k).bytes)
                    return false;
            }
            return true;
        };
        const auto archiveWholeAt
            = [&](const QString &path) { return exists(path) && test::readFile(path) == archiveBytes; };

        test::writeFile(archive, archiveBytes);
        test::writeFile(card + u"MENU.VXM"_qs, "old menu"); // burned before
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(test::runProgram(cliPath(), arguments).exitCode, 0);
        const qint64 burnTime = qMax<qint64>(timer.elapsed(), 20);
        QVERIFY(burnedWhole());
        QVERIFY(!exists(archive));

        QRandomGenerator random(22);
        int caughtAside = 0;
        for (int round = 0; round < 40; ++round) {
            if (!exists(archive) && !exists(card + u".vexmire-aside/1"_qs))
                test::writeFile(archive, archiveBytes);
            QProcess burn;
            burn.start(cliPath(), arguments);
            QVERIFY(burn.waitForStarted());
            QThread::usleep(random.bounded(quint32(burnTime * 1300)));
            stop(burn, round % 2 ? SIGTERM : SIGKILL);
            QVERIFY(burn.waitForFinished(10000));
            const bool aside = archiveWholeAt(card + u".vexmire-aside/1"_qs);
            caughtAside += aside ? 1 : 0;
            // A burn stopped after its read-back proved the card may have removed the archive
            // already: then every member is whole on the card.
            QVERIFY2(archiveWholeAt(archive) || aside || burnedWhole(),
                qPrintable(u"Round %1: the archive is nowhere whole on the card"_qs.arg(round)));
        }
        QVERIFY2(caughtAside > 0, "No kill left the archive aside; the kills came too early or too late.");
        qInfo("%d of 40 kills left the archive aside", caughtAside);

        // Killed once the archive is aside: the next burn puts it back and unpacks it.
        if (!exists(archive) && !exists(card + u".vexmire-aside/1"_qs))
            test::writeFile(archive, archiveBytes);
        QProcess burn;
        burn.start(cliPath(), arguments);
        QVERIFY(burn.waitForStarted());
        whileRunning(burn, [&] { return exists(card + u".vexmire-aside/1"_qs); });
        stop(burn, SIGKILL);
        QVERIFY(burn.waitForFinished(10000));
        const auto last = test::runProgram(cliPath(), arguments);
        QCOMPARE(last.out, QByteArray("Burn complete.\n"));
        QCOMPARE(QString::fromUtf8(last.err), putBackNote(card, 1));
        QVERIFY(burnedWhole());
        QVERIFY(!exists(card + u".vexmire-aside"_qs));
    }

    // Updates of a card with a record, each on sources partly rewritten since the one before,
    // killed (SIGKILL) at random moments: a record present after a kill always describes the
    // card as it is (the old one beside a card not yet changed, or the new one beside a
    // finished update). The next update then leaves the card right, and a check agrees.
    void updateKilledWithARecord()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        test::BurnFixture fx;
        test::ScratchVolume volume(fx.root() + u"card volume"_qs, 64 << 20);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        ChangingSources sources(fx);
        GameTable table;
        for (int k = 1; k <= 200; ++k) {
            sources.write(k);
            table.Games.append(
                test::entry(QStringLiteral("Game %1").arg(k), fx.sources() + QStringLiteral("g%1.bin").arg(k),
                    QString(), QStringLiteral("G%1").arg(k), u"F8"_qs));
        }
        const QString definition = fx.root() + u"games.vxn"_qs;
        QVERIFY(writeDefinitionFile(definition, table).ok());
        const QStringList update { u"--program-folder"_qs, fx.program(), u"update"_qs, definition,
            volume.root() };
        QCOMPARE(test::runProgram(cliPath(), update).exitCode, 0);
        auto changeSome = [&] {
            for (int i = 0; i < 20; ++i)
                sources.write(int(sources.random.bounded(1, 201)));
        };
        changeSome();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(test::runProgram(cliPath(), update).exitCode, 0);
        const qint64 updateTime = qMax<qint64>(timer.elapsed(), 20);
        QCOMPARE(recordProblem(volume.root(), sources), QString());

        QRandomGenerator random(11);
        int withoutRecord = 0;
        for (int round = 0; round < 40; ++round) {
            changeSome();
            QProcess running;
            running.start(cliPath(), update);
            QVERIFY(running.waitForStarted());
            QThread::usleep(random.bounded(quint32(updateTime * 1300)));
            stop(running, SIGKILL);
            QVERIFY(running.waitForFinished(10000));
            const QString problem = recordProblem(volume.root(), sources);
            QVERIFY2(problem.isEmpty(), qPrintable(u"Round %1: "_qs.arg(round) + problem));
            withoutRecord += QFile::exists(volume.root() + CardRecord::fileName()) ? 0 : 1;
        }
        // Some kills must have come while the card was being changed: else this tried little.
        QVERIFY2(withoutRecord > 0, "No kill came between the record's removal and its new writing.");

        const auto last = test::runProgram(cliPath(), update);
        QVERIFY2(last.exitCode == 0, last.err.constData());
        QCOMPARE(recordProblem(volume.root(), sources), QString());
        for (int k = 1; k <= 200; ++k)
            QCOMPARE(test::readFile(volume.root() + QStringLiteral("GAMES/G%1.BIN").arg(k)),
                test::readFile(fx.sources() + QStringLiteral("g%1.bin").arg(k)));
        const auto checked = test::runProgram(
            cliPath(), { u"--program-folder"_qs, fx.program(), u"check"_qs, definition, volume.root() });
        QCOMPARE(QString::fromUtf8(checked.out), u"The card matches the definition.\n"_qs);
        QCOMPARE(checked.exitCode, 0);
    }

    // A burn killed while it puts back what an earlier stopped burn left aside: the next
    // burn puts back the rest and says how many, and every image is whole at its place.
    void killedWhilePuttingBack()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        CardWithSources card(1500, 64);
        QVERIFY2(card.volume.isMounted(), qPrintable(card.volume.problem()));
        bool puttingBackCaught = false;
        for (int attempt = 0; attempt < 20 && !puttingBackCaught; ++attempt) {
            // A burn killed once every image is aside.
            card.laySources();
            QProcess burn;
            burn.start(cliPath(), card.cli());
            QVERIFY(burn.waitForStarted());
            whileRunning(burn, [&] { return exists(card.aside() + u"1500"_qs); });
            stop(burn, SIGKILL);
            QVERIFY(burn.waitForFinished(10000));
            if (card.waitingAside() == 0)
                continue;
            // The next one killed once it has put the first back, before it put back the last.
            QProcess recovering;
            recovering.start(cliPath(), card.cli());
            QVERIFY(recovering.waitForStarted());
            whileRunning(recovering, [&] { return !exists(card.aside() + u"1"_qs); });
            stop(recovering, SIGKILL);
            QVERIFY(recovering.waitForFinished(10000));
            QString problem;
            QVERIFY2(card.checkNothingLost(problem) >= 0, qPrintable(problem));
            const int waiting = card.waitingAside();
            puttingBackCaught = waiting > 0 && waiting < 1500 && !exists(card.aside() + u"1"_qs);
        }
        QVERIFY2(puttingBackCaught, "No kill came while a burn was putting files back.");

        const int waiting = card.waitingAside();
        const auto last = test::runProgram(cliPath(), card.cli());
        QCOMPARE(last.exitCode, 0);
        QCOMPARE(QString::fromUtf8(last.err), putBackNote(card.card(), waiting));
        QCOMPARE(test::filesIn(card.card() + u"GAMES"_qs).size(), 1500);
        for (auto it = card.images.cbegin(); it != card.images.cend(); ++it)
            QCOMPARE(test::readFile(card.card() + u"GAMES/"_qs + it.key()), it.value());
        QVERIFY(!exists(card.aside()));
    }

    // Two burns of different definitions started together onto one card: one completes, the
    // other is refused naming the card, and the card holds the completed one alone.
    void twoBurnsAtOnce()
    {
        test::BurnFixture fx;
        QStringList definitions;
        QList<GameTable> tables;
        for (const QString &set : { u"a"_qs, u"b"_qs }) {
            GameTable table;
            for (int k = 1; k <= 40; ++k) {
                const QString name = set.toUpper() + QString::number(k);
                table.Games.append(test::entry(u"Game "_qs + name,
                    fx.source(name + u".bin"_qs, QByteArray(256 << 10, char('a' + k))), QString(), name));
            }
            definitions.append(fx.root() + set + u".vxn"_qs);
            QVERIFY(writeDefinitionFile(definitions.last(), table).ok());
            tables.append(table);
        }
        bool overlapped = false;
        for (int attempt = 0; attempt < 10 && !overlapped; ++attempt) {
            QProcess burns[2];
            for (int i = 0; i < 2; ++i)
                burns[i].start(cliPath(),
                    { u"--program-folder"_qs, fx.program(), u"burn"_qs, definitions[i], fx.card() });
            for (QProcess &burn : burns) {
                QVERIFY2(burn.waitForStarted(), qPrintable(burn.errorString()));
                QVERIFY(burn.waitForFinished(30000));
            }
            const int completed = burns[0].exitCode() == 0 ? 0 : 1;
            const int other = 1 - completed;
            if (burns[other].exitCode() == 0)
                continue; // one ended before the other began: try again
            overlapped = true;
            QCOMPARE(burns[completed].exitCode(), 0);
            QCOMPARE(burns[completed].readAllStandardOutput(), QByteArray("Burn complete.\n"));
            QCOMPARE(burns[other].exitCode(), 1);
            QCOMPARE(QString::fromUtf8(burns[other].readAllStandardError()),
                u"Another burn is writing to %1.\n"_qs.arg(fx.card()));
            QCOMPARE(burns[other].readAllStandardOutput(), QByteArray());
            QCOMPARE(test::readFile(fx.card() + u"MENU.VXM"_qs), menuFileBytes(tables[completed]));
            QStringList games;
            for (const GameEntry &entry : tables[completed].Games)
                games.append(entry.ROMName.trimmed() + u".BIN"_qs);
            std::sort(games.begin(), games.end());
            QStringList onCard = test::filesIn(fx.card() + u"GAMES"_qs);
            std::sort(onCard.begin(), onCard.end());
            QCOMPARE(onCard, games);
        }
        QVERIFY2(overlapped, "The two burns never ran at the same time.");
    }

    // While the lock is held, a burn in this process is refused too, and touches nothing.
    void heldLockRefusesABurn()
    {
        test::BurnFixture fx;
        test::writeFile(fx.card() + u"MENU.VXM"_qs, "old menu");
        const auto before = test::snapshot(fx.card());
        {
            auto lock = BurnLock::take(fx.card());
            QVERIFY2(lock.ok(), qPrintable(lock.message()));
            const BurnResult refused = burnDefinition(GameTable(), fx.card(), fx.program());
            QCOMPARE(refused.outcome, BurnResult::Outcome::Refused);
            QCOMPARE(refused.message, u"Another burn is writing to %1."_qs.arg(fx.card()));
            QCOMPARE(test::snapshot(fx.card()), before);
        }
        QVERIFY(burnDefinition(GameTable(), fx.card(), fx.program()).complete());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestBurnInterrupted)
#include "tst_burn_interrupted.moc"
