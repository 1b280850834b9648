// The burn of 5000 ROM images of 32 KiB and 100 module files, against `cp -r` of the same
// files to the same file system followed by `sync`, in the same run. Goal: the burn takes
// at most 1.1 times as long as the copy.
//
//     bench_burn [FOLDER]     FOLDER: where sources and destinations go (default: the
//                             system's temporary folder); point it at a mounted card to
//                             measure that file system.
#include "core/burn/Burn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexmire;

namespace {

constexpr int RomCount = 5000;
constexpr int RomSize = 32 << 10;
constexpr int ModulesPerFolder = 50;
constexpr int Rounds = 7;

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

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(
            stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir work(base + QStringLiteral("/bench_burn-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "Cannot create a folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString root = work.path() + u'/';
    const QString roms = root + QStringLiteral("roms/");
    const QString program = root + QStringLiteral("program/");
    QDir().mkpath(roms);
    QDir().mkpath(program + QStringLiteral("banking"));
    QDir().mkpath(program + QStringLiteral("startup"));

    GameTable table;
    for (int k = 0; k < RomCount; ++k) {
        const QString name = QStringLiteral("G%1").arg(k, 4, 10, QChar(u'0'));
        const QString path = roms + name + QStringLiteral(".bin");
        if (!writeFile(path, contentFor(k, RomSize)))
            return 1;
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
            || !writeFile(program + QStringLiteral("startup/S%1.str").arg(k), contentFor(200000 + k, 2048)))
            return 1;
    }
    if (!run(QStringLiteral("sync"), {}))
        return 1;

    std::vector<double> burnTimes;
    std::vector<double> copyTimes;
    for (int round = 0; round < Rounds; ++round) {
        const QString burnTo = root + QStringLiteral("burn%1/").arg(round);
        const QString copyTo = root + QStringLiteral("copy%1/").arg(round);
        QDir().mkpath(burnTo);
        QDir().mkpath(copyTo);

        auto burn = [&] {
            QElapsedTimer timer;
            timer.start();
            const BurnResult burned = burnDefinition(table, burnTo, program);
            burnTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!burned.complete())
                std::fprintf(stderr, "%s\n", qPrintable(burned.message));
            return burned.complete();
        };
        auto copy = [&] {
            QElapsedTimer timer;
            timer.start();
            const bool copied
                = run(QStringLiteral("cp"),
                      { QStringLiteral("-r"), roms.chopped(1), program + QStringLiteral("banking"),
                          program + QStringLiteral("startup"), copyTo })
                && run(QStringLiteral("sync"), {});
            copyTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            return copied;
        };
        // Alternating which goes first, so that neither always meets the other's writeback.
        const bool done
            = round % 2 == 0 ? burn() && run(QStringLiteral("sync"), {}) && copy() : copy() && burn();
        if (!done)
            return 1;

        // Each round writes fresh files: the old ones go, outside the timing.
        QDir(burnTo).removeRecursively();
        QDir(copyTo).removeRecursively();
        run(QStringLiteral("sync"), {});
    }

    const double burn = median(burnTimes);
    const double copy = median(copyTimes);
    std::printf("bench_burn: %d ROM images of %d KiB and %d module files in %s\n", RomCount, RomSize >> 10,
        2 * ModulesPerFolder, qPrintable(base));
    std::printf(
        "  burn (checks, menu file, folders, copies, flush): median %.1f ms of %d rounds\n", burn, Rounds);
    std::printf(
        "  cp -r of the same files, then sync:               median %.1f ms of %d rounds\n", copy, Rounds);
    std::printf("  ratio burn / copy: %.2f (goal: at most 1.10)\n", burn / copy);
    return 0;
}
