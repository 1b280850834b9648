// SPDX-License-Identifier: GPL-3.0-or-later
// Scan and add all of a folder of 5,000 ROM images against a master list of 10,000 lines,
// side by side in one run with what the system itself needs for the same data:
//  - in the process: the scan (master list read, folder listed, every image identified,
//    the report) against getdents64 of the folder plus one read() of the master list;
//  - as processes: `vexmire-cli scan` against `ls -f` of the folder plus `cat` of the master
//    list. vexmire-cli's own start-up (the same command on an empty folder and an empty
//    master list) is taken off, so that the figure is the work the data costs.
// Each figure is the fastest of the rounds (the machine is shared, and slower rounds are
// other people's load), with the median beside it to show the noise. Exits 1 when the
// commands give an unexpected result, never because of a figure.
#include "core/identify/AddAll.h"
#include "core/identify/MasterList.h"
#include "core/identify/RomFolder.h"
#include "core/identify/ScanReport.h"

#include "BenchSpawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexmire;

namespace {

constexpr int Images = 5000;
constexpr int MasterListLines = 10000;

int rounds()
{
    const int asked = qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROUNDS");
    return asked > 0 ? asked : 25;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Figure
{
    double fastest = 0;
    double median = 0;
};

// Milliseconds over the rounds. The works compared are measured in turn within each round,
// so that a burst of load elsewhere falls on all of them alike.
class Rounds
{
public:
    template <typename Work> void add(int which, Work work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        m_times.resize(std::max<std::size_t>(m_times.size(), std::size_t(which) + 1));
        m_times[std::size_t(which)].push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    Figure figure(int which) const
    {
        std::vector<double> times = m_times.at(std::size_t(which));
        std::sort(times.begin(), times.end());
        return { times.front(), times[times.size() / 2] };
    }

private:
    std::vector<std::vector<double>> m_times;
};

// The system's own listing: the folder's entries, as ls -f reads them.
qsizetype getdentsOfFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    alignas(8) static char buffer[64 * 1024];
    qsizetype bytes = 0;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) {
            bytes = got < 0 ? -1 : bytes;
            break;
        }
        bytes += got;
    }
    ::close(fd);
    return bytes;
}

// One read() of the whole file into a buffer of its size.
qsizetype readOnce(const QByteArray &path, qsizetype size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    static std::vector<char> buffer;
    buffer.resize(std::size_t(size) + 1);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return got;
}

// Runs a program with its output to /dev/null and waits for it; false when it failed.
bool runProcess(const QStringList &command)
{
    const pid_t pid = bench::spawnQuietly(command);
    if (pid < 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + u"/program/"_qs;
    const QString roms = dir.path() + u"/roms/"_qs;
    const QString emptyAppFolder = dir.path() + u"/empty-program/"_qs;
    const QString emptyRoms = dir.path() + u"/empty-roms/"_qs;
    for (const QString &folder : { appFolder, roms, emptyAppFolder, emptyRoms }) {
        if (!QDir().mkpath(folder))
            return 1;
    }

    // Keys GAME0, GAME2, ... GAME19998: every image with an even number is recognised.
    QByteArray list;
    for (int k = 0; k < MasterListLines; ++k)
        list += QStringLiteral("Game number %1\tGAME%1\tnote\tSCHEME%2\tSTART%2\r\n")
                    .arg(2 * k)
                    .arg(k % 7)
                    .toLatin1();
    const QString listPath = appFolder + MasterListSource::fileName();
    if (!writeFile(listPath, list) || !writeFile(emptyAppFolder + MasterListSource::fileName(), QByteArray()))
        return 1;
    for (int k = 0; k < Images; ++k) {
        if (!writeFile(roms + QStringLiteral("Game%1.bin").arg(k), QByteArray()))
            return 1;
    }

    const QString cli = QStringLiteral(VEXMIRE_CLI);
    const QString ls = tool(u"ls"_qs);
    const QString cat = tool(u"cat"_qs);
    if (!QFile::exists(cli) || ls.isEmpty() || cat.isEmpty()) {
        QTextStream(stderr) << "error: needs " << cli << ", ls and cat\n";
        return 1;
    }

    bool failed = false;
    auto readList = [&] {
        MasterListSource source;
        const auto load = source.load(appFolder);
        failed = failed || !load || !load->notice.isEmpty();
        return load ? load->list : std::make_shared<const MasterList>();
    };
    const QByteArray romsBytes = QFile::encodeName(roms);
    const QByteArray listBytes = QFile::encodeName(listPath);
    enum { Getdents, Read, Listing, Parse, Scan, AddAll, Cli, CliStartUp, Ls, Cat };
    Rounds measured;
    int recognised = -1;
    int added = -1;
    qsizetype sink = 0;
    for (int round = 0; round < rounds(); ++round) {
        measured.add(Getdents, [&] { failed = getdentsOfFolder(romsBytes) <= 0 || failed; });
        measured.add(Read, [&] { failed = readOnce(listBytes, list.size()) != list.size() || failed; });
        measured.add(Listing, [&] {
            const auto files = ListRomFiles(roms);
            sink += files ? files->size() : 0;
        });
        measured.add(Parse, [&] { sink += readList()->lineCount(); });
        measured.add(Scan, [&] {
            const auto outcome = ScanFolder(roms, *readList());
            failed = failed || !outcome;
            recognised = outcome ? outcome->report.RecognisedCount : -1;
        });
        measured.add(AddAll, [&] {
            GameTable table;
            const auto result = AddAllGames(table, roms, *readList());
            failed = failed || !result;
            added = table.GameCount();
        });
        measured.add(Cli, [&] {
            failed = !runProcess({ cli, u"--program-folder"_qs, appFolder, u"scan"_qs, roms }) || failed;
        });
        measured.add(CliStartUp, [&] {
            failed = !runProcess({ cli, u"--program-folder"_qs, emptyAppFolder, u"scan"_qs, emptyRoms })
                || failed;
        });
        measured.add(Ls, [&] { failed = !runProcess({ ls, u"-f"_qs, roms }) || failed; });
        measured.add(Cat, [&] { failed = !runProcess({ cat, listPath }) || failed; });
    }

    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << Images << " images, master list of " << MasterListLines << " lines (" << list.size() << " bytes); "
        << rounds() << " rounds; milliseconds, fastest (median)\n";
    auto show = [&](const char *what, int which) {
        const Figure f = measured.figure(which);
        out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0) << f.fastest << " (" << f.median
            << ")\n";
        return f;
    };
    out << "in the process\n";
    const Figure getdents = show("  getdents64 of the folder", Getdents);
    const Figure read = show("  one read() of the master list", Read);
    show("  listing of the folder (ListRomFiles)", Listing);
    show("  master list read and parsed", Parse);
    const Figure scan = show("  scan (read, list, identify, report)", Scan);
    const Figure addAll = show("  add all (read, list, identify, add)", AddAll);
    const double systemFastest = getdents.fastest + read.fastest;
    const double systemMedian = getdents.median + read.median;
    out << "  scan / (getdents64 + read):     " << scan.fastest / systemFastest << " ("
        << scan.median / systemMedian << ")\n";
    out << "  add all / (getdents64 + read):  " << addAll.fastest / systemFastest << " ("
        << addAll.median / systemMedian << ")\n";

    out << "as processes\n";
    const Figure whole = show("  vexmire-cli scan", Cli);
    const Figure startUp = show("  vexmire-cli scan, empty folder and list", CliStartUp);
    const Figure lsFigure = show("  ls -f of the folder", Ls);
    const Figure catFigure = show("  cat of the master list", Cat);
    const double beyondFastest = whole.fastest - startUp.fastest;
    const double beyondMedian = whole.median - startUp.median;
    out << "  vexmire-cli beyond its start-up:  " << beyondFastest << " (" << beyondMedian << ")\n";
    out << "  beyond start-up / (ls -f + cat):  " << beyondFastest / (lsFigure.fastest + catFigure.fastest)
        << " (" << beyondMedian / (lsFigure.median + catFigure.median) << ")  limit 1.5\n";

    out << "recognised " << recognised << ", added " << added << " (" << sink << ")\n";
    if (failed || recognised != Images / 2 || added != Images / 2) {
        out << "error: unexpected result\n";
        return 1;
    }
    return 0;
}
