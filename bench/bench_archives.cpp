// SPDX-License-Identifier: GPL-3.0-or-later
// ROM images inside archives, side by side in one run with Python's zipfile doing the same:
//  - the scan of a folder of 5,000 one-member ZIP archives (every archive's directory read,
//    every member identified, the report) against one Python process that lists the members
//    of the same archives with zipfile, its loop timed by itself (the interpreter's start-up
//    left out). Goal: at most 1.0.
//  - a burn from those archives (checks, menu, folders, each member unpacked into its card
//    file, flush; no read-back) against one Python process that unpacks each member with
//    zipfile into its card file (its loop as it times it), then `sync`. Goal: at most 1.2.
//    Both write onto the same local disk. The burn with its read-back
//    is shown beside.
// Median and fastest of the rounds (VEXMIRE_BENCH_ROUNDS, default 5); the works alternate
// which goes first. Exits 1 when a work fails or gives an unexpected result, never because of
// a figure.
#include "core/burn/operations/Burn.h"
#include "core/identify/AddAll.h"
#include "core/identify/MasterList.h"
#include "core/identify/ScanReport.h"

#include "BenchFigures.h"
#include "BenchSpawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vexmire;

namespace {

constexpr int Archives = 5000;
constexpr int MemberSize = 16 << 10;

using bench::rounds;

using bench::run;

using bench::Figures;
using bench::timed;

// Runs a script that prints a count and the milliseconds of its loop; adds them to `figures`.
bool runTimedScript(Figures &figures, const char *script, const QStringList &arguments, QByteArray &count)
{
    QByteArray out;
    if (!run(u"python3"_qs, QStringList { u"-c"_qs, QString::fromLatin1(script) } + arguments, &out))
        return false;
    const QList<QByteArray> parts = out.trimmed().split(' ');
    bool number = false;
    const double ms = parts.value(1).toDouble(&number);
    if (parts.size() != 2 || !number)
        return false;
    count = parts.first();
    figures.ms.push_back(ms);
    return true;
}

void report(const char *what, const Figures &figures)
{
    std::printf("  %-58s median %8.1f ms  (fastest %.1f, %zu rounds)\n", what, figures.median(),
        figures.fastest(), figures.ms.size());
}

using bench::ratio;

// Both scripts time their own loop (perf_counter) and print it, so that the interpreter's
// start-up is left out.
const char *ListScript = R"(import os, sys, time, zipfile
folder = sys.argv[1]
start = time.perf_counter()
count = 0
for name in sorted(os.listdir(folder)):
    if name.lower().endswith('.zip'):
        with zipfile.ZipFile(os.path.join(folder, name)) as archive:
            for member in archive.infolist():
                if member.filename.lower().endswith('.bin'):
                    count += member.file_size >= 0
print(count, (time.perf_counter() - start) * 1000)
)";

const char *UnpackScript = R"(import os, sys, time, zipfile
folder, card = sys.argv[1], sys.argv[2]
start = time.perf_counter()
games = os.path.join(card, 'GAMES')
os.makedirs(games, exist_ok=True)
for name in sorted(os.listdir(folder)):
    if name.lower().endswith('.zip'):
        with zipfile.ZipFile(os.path.join(folder, name)) as archive:
            for member in archive.infolist():
                stem = os.path.basename(member.filename).split('.')[0].upper()
                with archive.open(member) as source, open(os.path.join(games, stem + '.BIN'), 'wb') as target:
                    while True:
                        chunk = source.read(1 << 20)
                        if not chunk:
                            break
                        target.write(chunk)
print(0, (time.perf_counter() - start) * 1000)
)";

// The archives, each of one member of distinct bytes, and a master list that knows them all.
bool makeArchives(const QString &roms, const QString &program)
{
    QByteArray list;
    for (int k = 0; k < Archives; ++k)
        list += QStringLiteral("Game %1\tG%1\t\tF8\tST\r\n").arg(k).toLatin1();
    QFile listFile(program + MasterListSource::fileName());
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size())
        return false;
    listFile.close();
    QDir().mkpath(program + u"banking"_qs);
    QDir().mkpath(program + u"startup"_qs);
    // Made by Python's own zipfile (deflate), so that both read what a common tool writes.
    const QString script = uR"(import os, random, sys, zipfile
folder = sys.argv[1]
rng = random.Random(22)
for k in range(%1):
    with zipfile.ZipFile(os.path.join(folder, 'Game %d (World).zip' % k), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('G%d.bin' % k, bytes(rng.getrandbits(8) for _ in range(%2 // 4)) * 4)
)"_qs.arg(Archives)
                               .arg(MemberSize);
    return run(u"python3"_qs, { u"-c"_qs, script, roms });
}

// The scan beside the zipfile listing; false when a work failed or disagreed.
bool benchScan(const QString &roms, const MasterList &masterList)
{
    Figures scans, lists;
    for (int round = 0; round < rounds() * 3; ++round) {
        int recognised = -1;
        QByteArray listed;
        const auto scan = [&] {
            return timed(scans, [&] {
                const auto outcome = ScanFolder(roms, masterList);
                recognised = outcome ? outcome->report.RecognisedCount : -1;
                return outcome.ok();
            });
        };
        const auto list = [&] { return runTimedScript(lists, ListScript, { roms }, listed); };
        if (!(round % 2 ? scan() && list() : list() && scan()))
            return false;
        if (recognised != Archives || listed.trimmed() != QByteArray::number(Archives)) {
            std::fprintf(
                stderr, "error: the scan recognised %d, Python listed %s\n", recognised, listed.constData());
            return false;
        }
    }
    std::printf("Scan of %d one-member ZIP archives:\n", Archives);
    report("scan (directories read, members identified, report)", scans);
    report("python3 zipfile loop listing the same archives", lists);
    ratio("ratio scan / zipfile", scans, lists, 1.0);

    return true;
}

// The burn beside the zipfile unpacking; false when a work failed or disagreed.
bool benchBurn(const QString &root, const QString &roms, const QString &program, const MasterList &masterList)
{
    GameTable table;
    const auto added = AddAllGames(table, roms, masterList);
    if (!added || added->added != Archives)
        return false;
    Figures burns, verified, unpacks;
    for (int round = 0; round < rounds(); ++round) {
        const QString burnTo = root + u"/burn/"_qs;
        const QString unpackTo = root + u"/unpack/"_qs;
        QDir().mkpath(burnTo);
        QDir().mkpath(unpackTo);
        BurnOptions noVerify;
        noVerify.verify = false;
        const auto burn = [&] {
            return timed(
                burns, [&] { return burnDefinition(table, burnTo, program, {}, noVerify).complete(); });
        };
        // The loop as Python times it, then the sync after it.
        const auto unpack = [&] {
            QByteArray ignored;
            Figures syncs;
            if (!runTimedScript(unpacks, UnpackScript, { roms, unpackTo }, ignored)
                || !timed(syncs, [] { return run(u"sync"_qs, {}); }))
                return false;
            unpacks.ms.back() += syncs.ms.back();
            return true;
        };
        if (!(round % 2 ? burn() && run(u"sync"_qs, {}) && unpack() : unpack() && burn()))
            return false;
        QDir(burnTo).removeRecursively();
        run(u"sync"_qs, {});
        QDir().mkpath(burnTo);
        if (!timed(verified, [&] { return burnDefinition(table, burnTo, program).complete(); }))
            return false;
        const QString sample = u"GAMES/G%1.BIN"_qs.arg(round);
        QFile a(burnTo + sample);
        QFile b(unpackTo + sample);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) {
            std::fprintf(stderr, "error: the burn and Python unpacked %s differently\n", qPrintable(sample));
            return false;
        }
        QDir(burnTo).removeRecursively();
        QDir(unpackTo).removeRecursively();
        run(u"sync"_qs, {});
    }
    std::printf("Burn from %d one-member ZIP archives (%d KiB a member) onto a local folder:\n", Archives,
        MemberSize >> 10);
    report("burn --no-verify (checks, unpacking into the card files, flush)", burns);
    report("python3 zipfile unpacking into the card files, then sync", unpacks);
    report("burn with its read-back", verified);
    ratio("ratio burn / unpack", burns, unpacks, 1.2);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(u"python3"_qs).isEmpty()) {
        std::fprintf(stderr, "error: needs python3\n");
        return 1;
    }
    QTemporaryDir dir(QDir::currentPath() + u"/bench-archives-XXXXXX"_qs);
    const QString roms = dir.path() + u"/roms/"_qs;
    const QString program = dir.path() + u"/program/"_qs;
    QDir().mkpath(roms);
    QDir().mkpath(program);
    std::printf("Making %d one-member ZIP archives in %s...\n", Archives, qPrintable(dir.path()));
    if (!makeArchives(roms, program))
        return 1;
    MasterListSource source;
    const auto loaded = source.load(program);
    if (!loaded)
        return 1;
    const MasterList &masterList = *loaded->list;

    return benchScan(roms, masterList) && benchBurn(dir.path(), roms, program, masterList) ? 0 : 1;
}
