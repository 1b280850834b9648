// SPDX-License-Identifier: GPL-3.0-or-later
// Identifying one ROM image against a master list of 10,000 lines: cold (the list read and
// parsed for the identification) and with the copy kept in memory.
#include "core/identify/IdentifyRom.h"
#include "core/identify/MasterList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexmire;

namespace {

constexpr int MasterListLines = 10000;
// Applies to the cold and the warm measurement alike.
constexpr int Rounds = 200;

// Builds the list in memory, one tab-separated line per k with the key GAMEk. The scheme and start
// fields repeat every seven lines: the last line, k = 9999, has SCHEME3 and START3, since 9999 % 7
// is 3.
QByteArray masterListBytes()
{
    QByteArray bytes;
    for (int k = 0; k < MasterListLines; ++k) {
        bytes += QStringLiteral("Game number %1 of the list\tGAME%1\tcomment %1\tSCHEME%2\tSTART%2\tx\r\n")
                     .arg(k)
                     .arg(k % 7)
                     .toLatin1();
    }
    return bytes;
}

// Both in microseconds. measure fills them by position, so the order of the fields matters.
struct Figures
{
    double medianUs;
    double minUs;
};

// Times each call on its own, so that the median can set aside a few disturbed rounds. With 200
// sorted times the median is index 100, the upper of the two middle values.
template<typename Work>
Figures measure(Work work)
{
    std::vector<double> times;
    times.reserve(Rounds);
    for (int k = 0; k < Rounds; ++k) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + u'/';
    const QByteArray bytes = masterListBytes();
    QFile file(appFolder + MasterListSource::fileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the master list\n");
        return 1;
    }
    // Closing writes out what QFile still buffers. The loads below read the file separately and
    // could otherwise miss its end, where the wanted key is.
    file.close();

    // The last line's key, so that a reader scanning in file order would read the whole list.
    const QString image = QStringLiteral("/roms/game%1.bin").arg(MasterListLines - 1);
    // Gathers the results of both measurements; one miss leaves it false for good.
    bool recognised = true;

    // A new source in each round has no parsed list to reuse. The system may still hold the file's
    // pages, so cold refers to the parsing and not to the disk.
    const Figures cold = measure([&] {
        MasterListSource source;
        const auto load = source.load(appFolder);
        GameEntry entry;
        IdentifyRom(image, entry, *load->list);
        recognised = recognised && isRecognised(entry);
    });

    // Loaded once before the clock starts, so that the first warm round does not pay for the
    // parsing.
    MasterListSource kept;
    (void)kept.load(appFolder);
    // load is still called in each round, so the figure includes what the source does before
    // handing out its kept list.
    const Figures warm = measure([&] {
        const auto load = kept.load(appFolder);
        GameEntry entry;
        IdentifyRom(image, entry, *load->list);
        recognised = recognised && isRecognised(entry);
    });

    QTextStream out(stdout);
    out << "master list: " << MasterListLines << " lines, " << bytes.size() << " bytes; " << Rounds
        << " rounds each\n";
    out << "cold (read, parse, look up):  median " << cold.medianUs << " us, best " << cold.minUs << " us\n";
    out << "kept in memory (stat, look up): median " << warm.medianUs << " us, best " << warm.minUs
        << " us\n";
    // Checked after the figures are printed: they still appear, but the exit status tells that
    // they do not count.
    if (!recognised) {
        out << "error: the image was not recognised\n";
        return 1;
    }
    return 0;
}
