// SPDX-License-Identifier: GPL-3.0-or-later
// 2000 ROM images of 16 KiB in one archive, taken by the definition in the reverse of the
// archive's order, shuffled, and in the archive's order, side by side in one run with the
// system's tools doing the same work:
//  - from one ZIP: the burn (checks, each member unpacked into its card file, flush; no
//    read-back) and the card's check, against one Python process that extracts the same
//    members with zipfile in the same order into their card files (its loop as it times it),
//    then `sync`. Goal: at most 1.2. The burn with its read-back is shown beside.
//  - from one solid 7z (`7z a -ms=on`): the same against `7z x` of the archive, then `sync`.
// Median and fastest of the rounds (VEXMIRE_BENCH_ROUNDS, default 5); the works alternate
// which goes first. Exits 1 when a work fails or gives an unexpected result, never because of
// a figure.
#include "core/burn/operations/Burn.h"
#include "core/burn/operations/CardCheck.h"

#include "BenchFigures.h"
#include "BenchSpawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/wait.h>

using namespace vexmire;
using bench::Figures;
using bench::timed;

namespace {

constexpr int Members = 2000;
constexpr int MemberSize = 16 << 10;

using bench::rounds;

using bench::run;

// The program run to its end, its output dropped, as a shell would start it.
bool spawned(const QStringList &arguments)
{
    const pid_t pid = bench::spawnQuietly(arguments);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The script times its own loop (perf_counter) and prints it, so that the interpreter's
// start-up is left out: the members named in the order file, each into its card file.
const char *ExtractScript = R"(import os, sys, time, zipfile
archive, card, order = sys.argv[1], sys.argv[2], sys.argv[3]
names = open(order).read().split()
start = time.perf_counter()
games = os.path.join(card, 'GAMES')
os.makedirs(games, exist_ok=True)
with zipfile.ZipFile(archive) as z:
    for name in names:
        stem = name.split('.')[0].upper()
        with z.open(name) as source, open(os.path.join(games, stem + '.BIN'), 'wb') as target:
            while True:
                chunk = source.read(1 << 20)
                if not chunk:
                    break
                target.write(chunk)
print(len(names), (time.perf_counter() - start) * 1000)
)";

bool runExtractScript(Figures &figures, const QStringList &arguments)
{
    QByteArray out;
    if (!run(u"python3"_qs, QStringList { u"-c"_qs, QString::fromLatin1(ExtractScript) } + arguments, &out))
        return false;
    const QList<QByteArray> parts = out.trimmed().split(' ');
    bool number = false;
    const double ms = parts.value(1).toDouble(&number);
    if (parts.size() != 2 || !number || parts.first() != QByteArray::number(Members))
        return false;
    figures.ms.push_back(ms);
    return true;
}

QString memberName(int k)
{
    return u"g%1.bin"_qs.arg(k, 4, 10, QChar(u'0'));
}

// The members (Python's zipfile, deflated; and 7z, solid, from the same files), and the
// program folder's modules.
bool makeArchives(const QString &root, const QString &program)
{
    const QString staging = root + u"/members/"_qs;
    QDir().mkpath(staging);
    const QString script = uR"(import os, random, sys, zipfile
folder, archive = sys.argv[1], sys.argv[2]
rng = random.Random(22)
with zipfile.ZipFile(archive, 'w', zipfile.ZIP_DEFLATED) as z:
    for k in range(%1):
        name = 'g%04d.bin' % k
        data = bytes(rng.getrandbits(8) for _ in range(%2 // 4)) * 4
        z.writestr(name, data)
        open(os.path.join(folder, name), 'wb').write(data)
)"_qs.arg(Members)
                               .arg(MemberSize);
    if (!run(u"python3"_qs, { u"-c"_qs, script, staging, root + u"/set.zip"_qs }))
        return false;
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(staging);
    sevenZip.start(u"7z"_qs, { u"a"_qs, u"-bd"_qs, u"-y"_qs, u"-ms=on"_qs, root + u"/set.7z"_qs, u"."_qs });
    if (!sevenZip.waitForFinished(-1) || sevenZip.exitCode() != 0)
        return false;
    QFile bank(program + u"banking/F8.bnk"_qs);
    QFile start(program + u"startup/ST.str"_qs);
    QDir().mkpath(program + u"banking"_qs);
    QDir().mkpath(program + u"startup"_qs);
    return bank.open(QIODevice::WriteOnly) && bank.write("bank") == 4 && start.open(QIODevice::WriteOnly)
        && start.write("start") == 5;
}

GameTable tableOf(const QString &archive, const QList<int> &order)
{
    GameTable table;
    for (const int k : order) {
        GameEntry entry;
        const QString name = u"G%1"_qs.arg(k, 4, 10, QChar(u'0'));
        entry.MenuEntry.store(name);
        entry.ROMFileName.store(archive + u'/' + memberName(k));
        entry.ROMName.store(name);
        entry.Bankswitching.store(u"F8"_qs);
        entry.Startup.store(u"ST"_qs);
        table.Games.append(entry);
    }
    return table;
}

void report(const char *what, const Figures &figures)
{
    std::printf("    %-56s median %8.1f ms  (fastest %.1f, %zu rounds)\n", what, figures.median(),
        figures.fastest(), figures.ms.size());
}

void indentedRatio(const char *what, const Figures &ours, const Figures &theirs, double goal)
{
    std::printf("  ");
    bench::ratio(what, ours, theirs, goal);
}

// The burn and the check of one order beside the system's tool; false when a work failed.
// `theirs` does its work into the folder it is given (a card's root).
bool benchOrder(const QString &root, const QString &program, const GameTable &table, const char *theirName,
    const std::function<bool(Figures &, const QString &)> &theirs)
{
    Figures burns, verified, checks, tools;
    const QString burnTo = root + u"/burn/"_qs;
    const QString toolTo = root + u"/tool/"_qs;
    for (int round = 0; round < rounds(); ++round) {
        QDir().mkpath(burnTo);
        QDir().mkpath(toolTo);
        BurnOptions noVerify;
        noVerify.verify = false;
        const auto burn = [&] {
            return timed(burns, [&] {
                const BurnResult done = burnDefinition(table, burnTo, program, {}, noVerify);
                if (!done.complete())
                    std::fprintf(stderr, "error: %s\n", qPrintable(done.message));
                return done.complete();
            });
        };
        const auto tool = [&] {
            Figures syncs;
            if (!theirs(tools, toolTo) || !timed(syncs, [] { return spawned({ u"sync"_qs }); }))
                return false;
            tools.ms.back() += syncs.ms.back();
            return true;
        };
        if (!(round % 2 ? burn() && spawned({ u"sync"_qs }) && tool() : tool() && burn()))
            return false;
        const bool checked = timed(checks, [&] {
            const auto check = checkCard(table, burnTo, program);
            return check && check->matches();
        });
        if (!checked) {
            std::fprintf(stderr, "error: the check of the burned card failed\n");
            return false;
        }
        QDir(burnTo).removeRecursively();
        spawned({ u"sync"_qs });
        QDir().mkpath(burnTo);
        if (!timed(verified, [&] { return burnDefinition(table, burnTo, program).complete(); }))
            return false;
        QDir(burnTo).removeRecursively();
        QDir(toolTo).removeRecursively();
        spawned({ u"sync"_qs });
    }
    report("burn --no-verify (checks, unpacking, flush)", burns);
    report("check of the card (every member compared)", checks);
    report(theirName, tools);
    report("burn with its read-back", verified);
    indentedRatio("ratio burn / tool", burns, tools, 1.2);
    indentedRatio("ratio check / tool", checks, tools, 1.2);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const QString &tool : { u"python3"_qs, u"7z"_qs }) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "error: needs %s\n", qPrintable(tool));
            return 1;
        }
    }
    QTemporaryDir dir(QDir::currentPath() + u"/bench-archive-order-XXXXXX"_qs);
    const QString root = dir.path();
    const QString program = root + u"/program/"_qs;
    std::printf("Making one ZIP and one solid 7z of %d members in %s...\n", Members, qPrintable(root));
    if (!makeArchives(root, program))
        return 1;

    QList<int> archiveOrder;
    for (int k = 0; k < Members; ++k)
        archiveOrder.append(k);
    QList<int> reverse = archiveOrder;
    std::reverse(reverse.begin(), reverse.end());
    QList<int> shuffled = archiveOrder;
    QRandomGenerator shuffle(7);
    std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
    const std::pair<const char *, QList<int>> orders[] = { { "reverse", reverse }, { "shuffled", shuffled },
        { "archive's", archiveOrder } };

    const QString zip = root + u"/set.zip"_qs;
    const QString sevenZip = root + u"/set.7z"_qs;
    for (const auto &[name, order] : orders) {
        const QString orderFile = root + u"/order.txt"_qs;
        QFile names(orderFile);
        QByteArray listed;
        for (const int k : order)
            listed += memberName(k).toLatin1() + '\n';
        if (!names.open(QIODevice::WriteOnly) || names.write(listed) != listed.size())
            return 1;
        names.close();
        std::printf("%d members of one ZIP (%d KiB each), in the %s order:\n", Members, MemberSize >> 10, name);
        if (!benchOrder(root, program, tableOf(zip, order), "python3 zipfile, the same order, then sync",
                [&](Figures &figures, const QString &card) {
                    return runExtractScript(figures, { zip, card, orderFile });
                }))
            return 1;
        std::printf("The same %d members of one solid 7z, in the %s order:\n", Members, name);
        if (!benchOrder(root, program, tableOf(sevenZip, order), "7z x of the archive, then sync",
                [&](Figures &figures, const QString &card) {
                    return timed(figures, [&] {
                        return spawned({ u"7z"_qs, u"x"_qs, u"-y"_qs, u"-o"_qs + card, sevenZip });
                    });
                }))
            return 1;
    }
    return 0;
}
