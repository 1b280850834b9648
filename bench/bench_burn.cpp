// SPDX-License-Identifier: GPL-3.0-or-later
// The burn of 5000 ROM images of 32 KiB and 100 module files, each figure side by side with
// the system's own tools doing the same work in the same run:
//
//     bench_burn [full] [FOLDER]   the full burn without read-back, against `cp -r` of the
//                                  same files followed by `sync`. Goal: at most 1.05.
//     bench_burn progress [FOLDER]  the full burn with its read-back, once with the progress
//                                  reported (worded by ProgressMeter as the dialog and the
//                                  terminal do, every 100 ms) and once without, beside `cp -r`
//                                  and `sync`. Goal: progress costs at most 1 %.
//     bench_burn verify [FOLDER]   the read-back alone, against `cat` of the card's files
//                                  once their pages are dropped. Goal: at most 1.2.
//     bench_burn update [FOLDER]   an update after 10 of the 5000 images changed, against
//                                  `rsync -rt --delete` of the same change followed by `sync`
//                                  (goal: at most 1.0) and a full burn of the same definition,
//                                  read back (goal: at most 0.5 on a local disk, 0.1 on a FUSE
//                                  card); and an update of the unchanged card against `ls -lR`
//                                  of its four folders (goal: at most 1.5).
//     bench_burn update --exfat-fuse   the same onto an exFAT card image on a loop device,
//                                  mounted through exfat-fuse in a mount namespace of its
//                                  own (root, exfatprogs, exfat-fuse, losetup).
//     bench_burn update --fusefat  the same onto a FAT32 image through fusefat (root,
//                                  dosfstools, fusefat); one round, since its writes are slow
//                                  (cp -r of 500 images takes 40 s there, and it grows faster
//                                  than the count: set VEXMIRE_BENCH_ROMS to measure fewer).
//
// FOLDER: where sources and cards go (default: the system's temporary folder); point it at
// a mounted card to measure that file system. Each figure is the median of several rounds,
// with the fastest and slowest given so that the noise of a busy machine shows.
#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardUpdate.h"
#include "core/burn/operations/CardVerify.h"
#include "core/common/ProgressMeter.h"

#include "BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vexmire;

namespace {

// VEXMIRE_BENCH_ROMS sets another count, for a card too slow to take 5000 within hours.
const int RomCount = qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROMS") > 0
    ? qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROMS")
    : 5000;
constexpr int RomSize = 32 << 10;
constexpr int ModulesPerFolder = 50;
constexpr int ChangedForUpdate = 10;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Distinct contents, so that no file system can share blocks between them.
QByteArray contentFor(int index, int size)
{
    QByteArray bytes(size, char(index & 0xFF));
    for (int at = 0; at + 8 <= size; at += 4096)
        std::memcpy(bytes.data() + at, &index, sizeof index);
    return bytes;
}

bool run(const QString &program, const QStringList &arguments, const QString &outputFile = QString())
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(arguments.join(u' ')),
            process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool sync()
{
    return run(QStringLiteral("sync"), {});
}

using bench::Figures;
using bench::timed;

void report(const char *what, const Figures &figures)
{
    std::printf("  %-52s median %8.1f ms  (fastest %.1f, slowest %.1f, %zu rounds)\n", what, figures.median(),
        figures.fastest(), figures.slowest(), figures.ms.size());
}

using bench::ratio;

// Every file below the folder.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// The setup of a read with the cache dropped: the files' pages go (they are clean after a sync).
void dropPages(const QStringList &files)
{
    for (const QString &file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

struct Bench
{
    QString root;
    QString roms;
    QString program;
    GameTable table;

    bool prepare(const QString &base)
    {
        root = base;
        roms = root + QStringLiteral("roms/");
        program = root + QStringLiteral("program/");
        QDir().mkpath(roms);
        QDir().mkpath(program + QStringLiteral("banking"));
        QDir().mkpath(program + QStringLiteral("startup"));
        for (int k = 0; k < RomCount; ++k) {
            const QString name = QStringLiteral("G%1").arg(k, 4, 10, QChar(u'0'));
            const QString path = roms + name + QStringLiteral(".bin");
            if (!writeFile(path, contentFor(k, RomSize)))
                return false;
            GameEntry entry;
            entry.MenuEntry.store(QStringLiteral("Game number %1").arg(k));
            entry.ROMFileName.store(path);
            entry.ROMName.store(name);
            entry.Bankswitching.store(QStringLiteral("F8"));
            entry.Startup.store(QStringLiteral("ST"));
            table.Games.append(entry);
        }
        for (int k = 0; k < ModulesPerFolder; ++k) {
            if (!writeFile(program + QStringLiteral("banking/B%1.bnk").arg(k), contentFor(100000 + k, 4096))
                || !writeFile(
                    program + QStringLiteral("startup/S%1.str").arg(k), contentFor(200000 + k, 2048)))
                return false;
        }
        return sync();
    }

    bool burn(const QString &card, bool verify, CardWork work = CardWork::Burn,
        const ProgressCallback &progress = {}) const
    {
        BurnOptions options;
        options.verify = verify;
        const BurnResult result = workOnCard(work, table, card, program, progress, options);
        if (!result.complete())
            std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return result.complete();
    }
};

// What a burn copies, copied by cp -r and then synced: the system's side of each figure.
bool copyWithCp(const Bench &bench, const QString &copyTo)
{
    return run(QStringLiteral("cp"),
               { QStringLiteral("-r"), bench.roms.chopped(1), bench.program + QStringLiteral("banking"),
                   bench.program + QStringLiteral("startup"), copyTo })
        && sync();
}

int fullBurn(Bench &bench, int rounds)
{
    Figures burns;
    Figures copies;
    for (int round = 0; round < rounds; ++round) {
        const QString burnTo = bench.root + QStringLiteral("burn%1/").arg(round);
        const QString copyTo = bench.root + QStringLiteral("copy%1/").arg(round);
        QDir().mkpath(burnTo);
        QDir().mkpath(copyTo);
        auto burn = [&] { return timed(burns, [&] { return bench.burn(burnTo, false); }); };
        auto copy = [&] {
            return timed(copies, [&] { return copyWithCp(bench, copyTo); });
        };
        // Alternating which goes first, so that neither always meets the other's writeback.
        const bool done = round % 2 == 0 ? burn() && sync() && copy() : copy() && burn();
        if (!done)
            return 1;
        QDir(burnTo).removeRecursively();
        QDir(copyTo).removeRecursively();
        sync();
    }
    report("burn --no-verify (checks, menu, folders, copies, flush)", burns);
    report("cp -r of the same files, then sync", copies);
    ratio("ratio burn / copy", burns, copies, 1.05);
    return 0;
}

// What the GUI and the CLI do with each report: the words, made when they are shown (about
// every 100 ms), and the answer.
struct WordedProgress
{
    ProgressMeter meter;
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 calls = 0;
    qint64 worded = 0;
    qint64 insideNs = 0; // spent in the callback itself

    ProgressCallback callback()
    {
        clock.start();
        return [this](const ProgressStep &step) {
            const qint64 entered = clock.nsecsElapsed();
            ++calls;
            const qint64 now = entered / 1000000;
            if (shownAt < 0 || now - shownAt >= 100) {
                shownAt = now;
                worded += meter.lines(step, now).join(u'\n').size();
            }
            insideNs += clock.nsecsElapsed() - entered;
            return true;
        };
    }
};

// The processor time of this process (all its threads) that `work` takes, in milliseconds.
bool cpuTimed(Figures &figures, const std::function<bool()> &work)
{
    auto cpuMs = [] {
        struct rusage usage = {};
        ::getrusage(RUSAGE_SELF, &usage);
        return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double before = cpuMs();
    const bool done = work();
    figures.ms.push_back(cpuMs() - before);
    return done;
}

int progressCost(Bench &bench, int rounds)
{
    Figures quiet;
    Figures reported;
    Figures quietCpu;
    Figures reportedCpu;
    Figures copies;
    Figures inside;
    qint64 calls = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString quietTo = bench.root + QStringLiteral("quiet%1/").arg(round);
        const QString reportedTo = bench.root + QStringLiteral("reported%1/").arg(round);
        const QString copyTo = bench.root + QStringLiteral("copy%1/").arg(round);
        for (const QString &folder : { quietTo, reportedTo, copyTo })
            QDir().mkpath(folder);
        WordedProgress progress;
        const ProgressCallback callback = progress.callback();
        auto withoutProgress = [&] {
            return cpuTimed(
                quietCpu, [&] { return timed(quiet, [&] { return bench.burn(quietTo, true); }); });
        };
        auto withProgress = [&] {
            return cpuTimed(reportedCpu, [&] {
                return timed(
                    reported, [&] { return bench.burn(reportedTo, true, CardWork::Burn, callback); });
            });
        };
        auto copy = [&] {
            return timed(copies, [&] { return copyWithCp(bench, copyTo); });
        };
        // Which burn goes first alternates, so that neither always meets the other's writeback.
        const bool done = round % 2 == 0 ? withoutProgress() && sync() && withProgress() && sync() && copy()
                                         : withProgress() && sync() && withoutProgress() && sync() && copy();
        if (!done)
            return 1;
        calls = progress.calls;
        inside.ms.push_back(double(progress.insideNs) / 1e6);
        for (const QString &folder : { quietTo, reportedTo, copyTo })
            QDir(folder).removeRecursively();
        sync();
    }
    std::printf("  %lld progress reports a burn\n", qlonglong(calls));
    report("burn with read-back, no progress reported", quiet);
    report("burn with read-back, progress reported and worded", reported);
    report("cp -r of the same files, then sync (no read-back)", copies);
    report("processor time of the burn, no progress reported", quietCpu);
    report("processor time of the burn, progress reported", reportedCpu);
    report("time spent in the progress callback, a burn", inside);
    std::printf(
        "  progress costs %+.1f %% of the medians' time, %+.1f %% of the fastest (goal: at most 1 %%)\n",
        (reported.median() / quiet.median() - 1) * 100, (reported.fastest() / quiet.fastest() - 1) * 100);
    // Round by round, the two burns ran one after the other: their difference drifts less
    // with the load of the machine than either.
    Figures paired;
    for (size_t k = 0; k < quiet.ms.size(); ++k)
        paired.ms.push_back((reported.ms[k] / quiet.ms[k] - 1) * 100);
    std::printf("  median of the rounds' differences: %+.1f %% (fastest round %+.1f %%, slowest %+.1f %%)\n",
        paired.median(), paired.fastest(), paired.slowest());
    std::printf(
        "  processor time: %+.1f %% of medians, %+.1f %% of the fastest; in the callback: %.2f %% of the "
        "median burn\n",
        (reportedCpu.median() / quietCpu.median() - 1) * 100,
        (reportedCpu.fastest() / quietCpu.fastest() - 1) * 100, inside.median() / quiet.median() * 100);
    return 0;
}

int verifyAlone(Bench &bench, int rounds)
{
    const QString card = bench.root + QStringLiteral("card/");
    QDir().mkpath(card);
    if (!bench.burn(card, false) || !sync())
        return 1;
    QList<PlacedFile> placed;
    placed.append({ card + QStringLiteral("MENU.VXM"), QString(), QByteArray() });
    {
        QFile menu(card + QStringLiteral("MENU.VXM"));
        if (!menu.open(QIODevice::ReadOnly))
            return 1;
        placed.first().bytes = menu.readAll();
    }
    for (const GameEntry &entry : bench.table.Games)
        placed.append({ card + QStringLiteral("GAMES/") + entry.ROMName.trimmed() + QStringLiteral(".BIN"),
            entry.ROMFileName.trimmed(), QByteArray() });
    for (const char *folder : { "banking", "startup" }) {
        const QString from = bench.program + QString::fromLatin1(folder) + u'/';
        const QString to = card + QString::fromLatin1(folder).toUpper() + u'/';
        for (const QString &name : QDir(from).entryList(QDir::Files))
            placed.append({ to + name, from + name, QByteArray() });
    }
    const QStringList cardFiles = filesBelow(card);

    Figures verifies;
    Figures reads;
    for (int round = 0; round < rounds; ++round) {
        auto verify = [&] {
            dropPages(cardFiles);
            return timed(verifies,
                [&] { return verifyPlacedFiles(placed).outcome == VerifyResult::Outcome::Matches; });
        };
        auto read = [&] {
            dropPages(cardFiles);
            return timed(reads, [&] {
                return run(QStringLiteral("find"),
                    { card, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"),
                        QStringLiteral("cat"), QStringLiteral("{}"), QStringLiteral("+") },
                    QStringLiteral("/dev/null"));
            });
        };
        if (!(round % 2 == 0 ? verify() && read() : read() && verify()))
            return 1;
    }
    std::printf("  %lld files on the card\n", qlonglong(cardFiles.size()));
    report("read-back of every placed file (and its source)", verifies);
    report("cat of the card's files, their pages dropped first", reads);
    ratio("ratio read-back / cat", verifies, reads, 1.2);
    return 0;
}

// What a burn leaves on the card, as hard links to the sources (under the card's names) and a
// copy of the menu file: what `rsync -rt --delete` is given to bring a copy of the card up to
// date. A source rewritten in place is rewritten here too.
bool layOutForRsync(const Bench &bench, const QString &card, const QString &layout)
{
    if (!QDir(layout).removeRecursively() || !QDir().mkpath(layout + QStringLiteral("GAMES"))
        || !QDir().mkpath(layout + QStringLiteral("MANUALS")))
        return false;
    for (const GameEntry &entry : bench.table.Games) {
        const QString target
            = layout + QStringLiteral("GAMES/") + entry.ROMName.trimmed() + QStringLiteral(".BIN");
        if (::link(QFile::encodeName(entry.ROMFileName.trimmed()).constData(),
                QFile::encodeName(target).constData())
            != 0)
            return false;
    }
    for (const char *folder : { "banking", "startup" }) {
        const QString from = bench.program + QString::fromLatin1(folder) + u'/';
        const QString to = layout + QString::fromLatin1(folder).toUpper() + u'/';
        QDir().mkpath(to);
        for (const QString &name : QDir(from).entryList(QDir::Files)) {
            if (::link(QFile::encodeName(from + name).constData(), QFile::encodeName(to + name).constData())
                != 0)
                return false;
        }
    }
    return QFile::copy(card + QStringLiteral("MENU.VXM"), layout + QStringLiteral("MENU.VXM"));
}

bool rsyncTo(const QString &layout, const QString &copy)
{
    return run(QStringLiteral("rsync"), { QStringLiteral("-rt"), QStringLiteral("--delete"), layout, copy })
        && sync();
}

bool listCard(const QString &card)
{
    return run(QStringLiteral("ls"),
        { QStringLiteral("-lR"), card + QStringLiteral("BANKING"), card + QStringLiteral("STARTUP"),
            card + QStringLiteral("GAMES"), card + QStringLiteral("MANUALS") },
        QStringLiteral("/dev/null"));
}

// `local` is a folder on the local disk for what rsync is given.
int updateAfterTen(Bench &bench, const QString &local, int rounds, double burnGoal)
{
    const QString card = bench.root + QStringLiteral("card/");
    const QString copy = bench.root + QStringLiteral("rsynced/");
    const QString layout = local + QStringLiteral("layout/");
    QDir().mkpath(card);
    QDir().mkpath(copy);
    // Burned again once laid out: the layout's hard links changed the sources' change times,
    // which the card's record notes, and the first update would otherwise read every file.
    if (!bench.burn(card, true) || !layOutForRsync(bench, card, layout) || !rsyncTo(layout, copy)
        || !bench.burn(card, true))
        return 1;
    Figures updates;
    Figures rsyncs;
    Figures unchanged;
    Figures listings;
    Figures burns;
    for (int round = 0; round < rounds; ++round) {
        // Ten images change (other bytes, the same size) before each update.
        for (int k = 0; k < ChangedForUpdate; ++k) {
            const int index = (round * 97 + k * 491) % RomCount;
            if (!writeFile(bench.table.Games.at(index).ROMFileName.trimmed(),
                    contentFor(index + 1000000 * (round + 1), RomSize)))
                return 1;
        }
        sync();
        // Alternating which goes first, so that neither always meets the other's writeback;
        // each after a pause longer than a FUSE driver keeps names and attributes cached (one
        // second), so that neither finds what the other looked at.
        auto cold = [](Figures &figures, const std::function<bool()> &work) {
            QThread::msleep(1100);
            return timed(figures, work);
        };
        auto update = [&] { return cold(updates, [&] { return bench.burn(card, true, CardWork::Update); }); };
        auto rsync = [&] { return cold(rsyncs, [&] { return rsyncTo(layout, copy); }); };
        auto same = [&] { return cold(unchanged, [&] { return bench.burn(card, true, CardWork::Update); }); };
        auto list = [&] { return cold(listings, [&] { return listCard(card); }); };
        const bool first = round % 2 == 0;
        if (!(first ? update() && rsync() : rsync() && update())
            || !(first ? same() && list() : list() && same()))
            return 1;
        if (!timed(burns, [&] { return bench.burn(card, true); }))
            return 1;
        sync();
    }
    const QByteArray what
        = QStringLiteral("update after %1 of %2 images changed").arg(ChangedForUpdate).arg(RomCount).toUtf8();
    report(what.constData(), updates);
    report("rsync -rt --delete of the same change, then sync", rsyncs);
    report("update of the unchanged card", unchanged);
    report("ls -lR of the card's four folders", listings);
    report("full burn of the same definition, read back", burns);
    ratio("ratio update / rsync", updates, rsyncs, 1.0);
    ratio("ratio update / full burn", updates, burns, burnGoal);
    ratio("ratio unchanged update / ls -lR", unchanged, listings, 1.5);
    return 0;
}

// An exFAT card image on a loop device, mounted through exfat-fuse where only this process
// and its children see it; unmounted and detached when it goes.
class FuseCard
{
public:
    enum class Kind { ExfatFuse, Fusefat };

    bool mount(const QString &work, Kind kind)
    {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "No mount namespace of our own: %s\n", std::strerror(errno));
            return false;
        }
        m_image = work + QStringLiteral("card.img");
        m_mountPoint = work + QStringLiteral("mnt");
        QDir().mkpath(m_mountPoint);
        QProcess losetup;
        if (!run(QStringLiteral("truncate"), { QStringLiteral("-s"), QStringLiteral("640M"), m_image }))
            return false;
        if (kind == Kind::Fusefat) {
            if (!run(QStringLiteral("mkfs.fat"), { QStringLiteral("-F"), QStringLiteral("32"), m_image })
                || !run(QStringLiteral("fusefat"),
                    { QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint }))
                return false;
            m_mounted = true;
            return true;
        }
        if (!run(QStringLiteral("mkfs.exfat"), { m_image }))
            return false;
        losetup.start(
            QStringLiteral("losetup"), { QStringLiteral("--find"), QStringLiteral("--show"), m_image });
        if (!losetup.waitForFinished(-1) || losetup.exitCode() != 0)
            return false;
        m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (!run(QStringLiteral("mount.exfat-fuse"), { m_loop, m_mountPoint }))
            return false;
        m_mounted = true;
        return true;
    }
    ~FuseCard()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), { m_mountPoint });
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), { QStringLiteral("-d"), m_loop });
    }
    QString root() const { return m_mountPoint + u'/'; }

private:
    QString m_image;
    QString m_mountPoint;
    QString m_loop;
    bool m_mounted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString mode = QStringLiteral("full");
    if (!args.isEmpty()
        && (args.first() == u"full" || args.first() == u"verify" || args.first() == u"update"
            || args.first() == u"progress"))
        mode = args.takeFirst();
    const bool exfatFuse = args.removeAll(QStringLiteral("--exfat-fuse")) > 0;
    const bool fusefat = args.removeAll(QStringLiteral("--fusefat")) > 0;
    const QString base = !args.isEmpty() ? args.first() : QDir::tempPath();
    QTemporaryDir work(base + QStringLiteral("/bench_burn-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "Cannot create a folder in %s\n", qPrintable(base));
        return 1;
    }
    Bench bench;
    FuseCard fuseCard;
    if (exfatFuse || fusefat) {
        if (!fuseCard.mount(
                work.path() + u'/', fusefat ? FuseCard::Kind::Fusefat : FuseCard::Kind::ExfatFuse))
            return 1;
        // Sources stay on the local disk; the card is the FUSE mount.
    }
    if (!bench.prepare(work.path() + u'/'))
        return 1;
    std::printf("bench_burn %s: %d ROM images of %d KiB and %d module files, in %s%s\n", qPrintable(mode),
        RomCount, RomSize >> 10, 2 * ModulesPerFolder, qPrintable(base),
        exfatFuse     ? " (card: exFAT through exfat-fuse on a loop device)"
            : fusefat ? " (card: FAT32 through fusefat)"
                      : "");
    std::fflush(stdout);
    if (mode == u"verify")
        return verifyAlone(bench, 7);
    if (mode == u"progress")
        return progressCost(bench,
            qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROUNDS") > 0
                ? qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROUNDS")
                : 7);
    if (mode == u"update") {
        if (exfatFuse || fusefat) {
            Bench onCard = bench;
            onCard.root = fuseCard.root();
            return updateAfterTen(onCard, work.path() + u'/', fusefat ? 1 : 3, 0.1);
        }
        return updateAfterTen(bench, work.path() + u'/', 5, 0.5);
    }
    return fullBurn(bench, 7);
}
