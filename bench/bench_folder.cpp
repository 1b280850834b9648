// Scan and add all of a folder of 5,000 ROM images against a master list of 10,000 lines,
// beside one listing of the folder plus one read of the master list in the same run. The
// folder commands read the master list once, so they should stay within twice that.
#include "core/identify/AddAll.h"
#include "core/identify/MasterList.h"
#include "core/identify/RomFolder.h"
#include "core/identify/ScanReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexmire;

namespace {

constexpr int Images = 5000;
constexpr int MasterListLines = 10000;
constexpr int Rounds = 15;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Median of the rounds, in milliseconds.
template<typename Work>
double medianMs(Work work)
{
    std::vector<double> times;
    for (int k = 0; k < Rounds; ++k) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + u"/program/"_qs;
    const QString roms = dir.path() + u"/roms/"_qs;
    if (!QDir().mkpath(appFolder) || !QDir().mkpath(roms))
        return 1;

    // Keys GAME0, GAME2, ... GAME19998: every image with an even number is recognised.
    QByteArray list;
    for (int k = 0; k < MasterListLines; ++k)
        list += QStringLiteral("Game number %1\tGAME%1\tnote\tSCHEME%2\tSTART%2\r\n")
                    .arg(2 * k)
                    .arg(k % 7)
                    .toLatin1();
    if (!writeFile(appFolder + MasterListSource::fileName(), list))
        return 1;
    for (int k = 0; k < Images; ++k) {
        if (!writeFile(roms + QStringLiteral("Game%1.bin").arg(k), QByteArray()))
            return 1;
    }

    qsizetype sink = 0;
    bool failed = false;
    auto readList = [&] {
        MasterListSource source;
        const auto load = source.load(appFolder);
        failed = failed || !load || !load->notice.isEmpty();
        return load ? load->list : std::make_shared<const MasterList>();
    };
    qsizetype steps = 0;
    const ProgressCallback progress = [&steps](const ProgressStep &) {
        ++steps;
        return true;
    };

    const double listing = medianMs([&] {
        const auto files = ListRomFiles(roms);
        sink += files ? files->size() : 0;
    });
    const double reading = medianMs([&] { sink += readList()->lineCount(); });
    int recognised = 0;
    const double scan = medianMs([&] {
        const auto outcome = ScanFolder(roms, *readList(), progress);
        failed = failed || !outcome;
        recognised = outcome ? outcome->report.RecognisedCount : -1;
    });
    int added = 0;
    const double addAll = medianMs([&] {
        GameTable table;
        const auto result = AddAllGames(table, roms, *readList(), progress);
        failed = failed || !result;
        added = table.GameCount();
    });

    QTextStream out(stdout);
    out << Images << " images, master list of " << MasterListLines << " lines (" << list.size()
        << " bytes); median of " << Rounds << " rounds\n";
    out << "listing of the folder:              " << listing << " ms\n";
    out << "one read of the master list:        " << reading << " ms\n";
    out << "listing + read:                     " << listing + reading << " ms\n";
    out << "scan (read, list, identify, report): " << scan << " ms  ratio " << scan / (listing + reading)
        << "\n";
    out << "add all (read, list, identify, add): " << addAll << " ms  ratio " << addAll / (listing + reading)
        << "\n";
    out << "recognised " << recognised << ", added " << added << ", progress steps " << steps << " (" << sink
        << ")\n";
    if (failed || recognised != Images / 2 || added != Images / 2) {
        out << "error: unexpected result\n";
        return 1;
    }
    return 0;
}
