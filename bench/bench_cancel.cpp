// SPDX-License-Identifier: GPL-3.0-or-later
// How soon a card command ends once it is told to stop, on a slow card: the tests' FUSE
// card (tests/support/lying_card.py) throttled to 4 MiB/s, one image of 32 MiB, stopped
// once 1 MiB of it has passed:
//
//     bench_cancel [ROUNDS]
//
//   - Cancel (what the window's Cancel button does: the progress callback answers false from
//     then on), raised by another thread, during the copy and during the read-back;
//   - SIGINT to vexmire-cli burn, during the copy and during the read-back;
//   - beside them, SIGINT to `cp` copying the same image to the same card, and to `cat`
//     reading it back from the card: the system's own tools doing the same work.
// Each figure: from the stop to the end of the command, fastest and median of the rounds.
// Needs root (a mount namespace of its own), /dev/fuse and python3-fusepy.
#include "support/LyingCard.h"
#include "support/TestRun.h"

#include "core/burn/operations/Burn.h"
#include "core/definition/DefinitionFile.h"

#include "BenchSpawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexmire;

namespace {

constexpr qint64 ImageSize = 32 << 20;
constexpr qint64 Rate = 4 << 20;
constexpr qint64 StopAfter = 1 << 20;

struct Figures
{
    std::vector<double> ms;
    void report(const char *what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-58s fastest %7.1f ms, median %7.1f ms (%zu rounds)\n", what, sorted.front(),
            sorted[sorted.size() / 2], sorted.size());
        std::fflush(stdout);
    }
};

qint64 nowNs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// Waits until the card has taken (or given) `bytes` of the image.
void waitForBytes(const test::LyingCard &card, const QString &file, bool reading)
{
    for (;;) {
        const test::LyingCard::FileCounts counts = card.countsOf(file);
        if ((reading ? counts.bytesRead : counts.bytesWritten) >= StopAfter)
            return;
        ::usleep(5000);
    }
}

using bench::spawnQuietly;

// Drops the card file's pages, so that the next read reaches the card.
void dropPages(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

struct Setup
{
    QString root;
    QString program;
    QString image;
    QString definition;
    GameTable table;
};

// Starts a process, signals it once the card has moved StopAfter bytes of `file`, and
// returns the milliseconds from the signal to its end.
double signalled(const test::LyingCard &card, const QStringList &command, const QString &workFolder,
    const QString &file, bool reading)
{
    const pid_t pid = spawnQuietly(command, workFolder);
    if (pid < 0)
        return -1;
    waitForBytes(card, file, reading);
    const qint64 stopped = nowNs();
    ::kill(pid, SIGINT);
    ::waitpid(pid, nullptr, 0);
    return double(nowNs() - stopped) / 1e6;
}

// Runs the burn in this thread and raises Cancel from another once the card has moved
// StopAfter bytes of `file`; the milliseconds from the Cancel to the burn's end.
double cancelled(const Setup &setup, const test::LyingCard &card, const QString &file, bool reading)
{
    std::atomic<bool> stop = false;
    std::atomic<qint64> stoppedAt = 0;
    std::thread watcher([&] {
        waitForBytes(card, file, reading);
        stoppedAt = nowNs();
        stop = true;
    });
    const ProgressCallback progress = [&stop](const ProgressStep &) { return !stop; };
    const BurnResult result = burnDefinition(setup.table, card.root(), setup.program, progress);
    const qint64 ended = nowNs();
    watcher.join();
    if (result.outcome != BurnResult::Outcome::Cancelled
        && result.outcome != BurnResult::Outcome::Unchecked) {
        std::fprintf(stderr, "not cancelled: %s\n", qPrintable(result.message));
        return -1;
    }
    return double(ended - stoppedAt) / 1e6;
}

bool prepare(Setup &setup, const QString &root)
{
    setup.root = root;
    setup.program = root + QStringLiteral("program/");
    setup.image = root + QStringLiteral("roms/big.bin");
    setup.definition = root + QStringLiteral("big.vxn");
    QDir().mkpath(setup.program + QStringLiteral("banking"));
    QDir().mkpath(root + QStringLiteral("roms"));
    QFile module(setup.program + QStringLiteral("banking/F8.bnk"));
    if (!module.open(QIODevice::WriteOnly) || module.write("f8") != 2)
        return false;
    module.close();
    QFile image(setup.image);
    if (!image.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes(ImageSize, 'b');
    for (qint64 at = 0; at < ImageSize; at += 4096)
        bytes[at] = char(at >> 12);
    if (image.write(bytes) != bytes.size() || !image.flush())
        return false;
    GameEntry entry;
    entry.MenuEntry.store(QStringLiteral("Big"));
    entry.ROMFileName.store(setup.image);
    entry.ROMName.store(QStringLiteral("BIG"));
    entry.Bankswitching.store(QStringLiteral("F8"));
    setup.table.Games.append(entry);
    return writeDefinitionFile(setup.definition, setup.table).ok();
}

} // namespace

int main(int argc, char *argv[])
{
    test::prepareTestRun(true);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QString missing = test::LyingCard::missing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_cancel-XXXXXX"));
    Setup setup;
    if (!work.isValid() || !prepare(setup, work.path() + u'/'))
        return 1;
    const QString cli = QStringLiteral(VEXMIRE_CLI);
    test::LyingCard card(setup.root + QStringLiteral("card/"));
    if (!card.isMounted()) {
        std::fprintf(stderr, "%s\n", qPrintable(card.problem()));
        return 1;
    }
    const QString big = QStringLiteral("GAMES/BIG.BIN");
    const QStringList burn { cli, QStringLiteral("--program-folder"), setup.program, QStringLiteral("burn"),
        setup.definition, card.root() };
    std::printf(
        "bench_cancel: one image of %lld MiB on the test card at %lld MiB/s, stopped after %lld MiB\n",
        ImageSize >> 20, Rate >> 20, StopAfter >> 20);

    Figures cancelCopy, cancelCheck, cliCopy, cliCheck, cpCopy, catRead;
    const test::LyingCard::Throttle slowWrites { Rate, 0 };
    const test::LyingCard::Throttle slowReads { 0, Rate };
    for (int round = 0; round < rounds; ++round) {
        // Copying: the card writes slowly. A burn first, so that the card holds the image to
        // read back in the rounds below.
        if (!card.setThrottle(slowWrites))
            return 1;
        card.resetCounts();
        cancelCopy.ms.push_back(cancelled(setup, card, big, false));
        card.resetCounts();
        cliCopy.ms.push_back(signalled(card, burn, setup.root, big, false));
        card.resetCounts();
        cpCopy.ms.push_back(signalled(card,
            { QStringLiteral("cp"), setup.image, card.root() + QStringLiteral("GAMES/CP.BIN") }, setup.root,
            QStringLiteral("GAMES/CP.BIN"), false));
        QFile::remove(card.root() + QStringLiteral("GAMES/CP.BIN"));

        // Checking: the card reads slowly.
        if (!card.setThrottle(slowReads))
            return 1;
        card.resetCounts();
        cancelCheck.ms.push_back(cancelled(setup, card, big, true));
        card.resetCounts();
        cliCheck.ms.push_back(signalled(card, burn, setup.root, big, true));
        dropPages(card.root() + big);
        card.resetCounts();
        catRead.ms.push_back(
            signalled(card, { QStringLiteral("cat"), card.root() + big }, setup.root, big, true));
    }
    cancelCopy.report("Cancel while copying, to the burn's end");
    cliCopy.report("SIGINT to vexmire-cli burn while copying, to its exit");
    cpCopy.report("SIGINT to cp of the same image to the card, to its exit");
    cancelCheck.report("Cancel while reading back, to the burn's end");
    cliCheck.report("SIGINT to vexmire-cli burn while reading back, to its exit");
    catRead.report("SIGINT to cat of the card's image, to its exit");
    std::printf("  goal: at most 500 ms from Cancel, 1000 ms from SIGINT\n");
    return 0;
}
