// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a full definition (5000 entries, 255-character paths) in the definition window, and
// Up / Down / Delete on it. Each step is timed up to the list being painted again, so the
// figure is what a user waits for; the goal is one 60 Hz frame (16 ms).
//
// Then the program started afresh, in a process of its own, with none, with the full
// definition and with one as a folder's Add all makes it: from the process's start (the
// parent's clock just before it starts it) to the first paint that shows the definition,
// and the resident memory then. Goal: at most 1.3 times the empty frame's time, at most
// 5 MiB more.
//
//   bench_definition_window [rounds]     (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"

#include "core/definition/DefinitionFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <ctime>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// The number is padded to five digits and the rest filled with x, so that every path is unique and
// exactly 255 characters long. With a 16-character folder, k = 42 and ".bin": 16 + 6 for "00042-"
// leaves 255 - 22 - 4 = 229 filler characters. Folder, number and suffix must fit in 255 together,
// as there is no truncation.
QString longPath(const QString &folder, int k, const QString &suffix)
{
    QString path = folder + QStringLiteral("%1-").arg(k, 5, 10, QLatin1Char('0'));
    path += QString(255 - path.size() - suffix.size(), u'x');
    return path + suffix;
}

// What Add all makes of a folder of 5000 images: a name and a path, no manual.
GameTable folderTable()
{
    GameTable table;
    table.Games.reserve(GameTable::Capacity);
    for (int k = 0; k < GameTable::Capacity; ++k) {
        const QString name = QStringLiteral("Game %1 (USA)").arg(k, 4, 10, QLatin1Char('0'));
        GameEntry entry;
        entry.MenuEntry.store(name);
        entry.ROMFileName.store(QStringLiteral("/media/ann/roms/") + name + QStringLiteral(".bin"));
        entry.ManualFileName.store(QString());
        entry.ROMName.store(QStringLiteral("G%1").arg(k, 7, 10, QLatin1Char('0')));
        entry.Bankswitching.store(QStringLiteral("F8"));
        entry.Startup.store(QString());
        table.Games.append(entry);
    }
    return table;
}

// Fills the table to GameTable::Capacity, so the window is measured at its largest list. The names
// carry the entry's number, which keeps the entries distinct.
GameTable fullTable()
{
    GameTable table;
    table.Games.reserve(GameTable::Capacity);
    for (int k = 0; k < GameTable::Capacity; ++k) {
        GameEntry entry;
        entry.MenuEntry.store(
            QStringLiteral("Game number %1 of the big definition").arg(k, 4, 10, QLatin1Char('0')));
        entry.ROMFileName.store(longPath(QStringLiteral("/media/ann/roms/"), k, QStringLiteral(".bin")));
        entry.ManualFileName.store(
            longPath(QStringLiteral("/media/ann/manuals/"), k, QStringLiteral(".txt")));
        // A G and seven digits, eight characters for each entry: k = 42 gives G0000042.
        entry.ROMName.store(QStringLiteral("G%1").arg(k, 7, 10, QLatin1Char('0')));
        entry.Bankswitching.store(QStringLiteral("F8"));
        entry.Startup.store(QStringLiteral("std"));
        table.Games.append(entry);
    }
    return table;
}

// Processes the pending layout and paint events, so a step counts until it is on screen.
void settle(QWidget *window)
{
    window->repaint();
    QApplication::processEvents();
}

// One measured step and its times in milliseconds, one per round, kept in round order.
struct Figures
{
    QString name;
    std::vector<double> ms;
};

// Sorts a copy, so the caller's times keep their order. For an even count the median is the upper
// of the two middle values: with 20 runs, index 10, the eleventh fastest. At least one run is
// needed, which the lower bound on rounds in main ensures.
void print(QTextStream &out, const Figures &figures)
{
    std::vector<double> sorted = figures.ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.at(sorted.size() / 2);
    out << QStringLiteral("%1  median %2 ms  max %3 ms  (%4 runs)%5\n")
               .arg(figures.name, -34)
               .arg(median, 7, 'f', 2)
               .arg(sorted.back(), 7, 'f', 2)
               .arg(sorted.size())
               .arg(sorted.back() > 16.0 ? QStringLiteral("  over one frame") : QString());
    out.flush();
}

// Runs the step once and returns its wall time in milliseconds. Painting counts only if the step
// itself calls settle before it returns.
template <typename Step> double timed(Step step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The resident memory of this process, in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The monotonic clock, which parent and child share, in nanoseconds.
qint64 monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The child: the frame, with the definition's window when one is named, up to its first
// paint; prints the milliseconds since the parent started it and the resident KiB.
int firstPaint(int argc, char *argv[])
{
    const qint64 startedAt = QByteArray(argv[2]).toLongLong();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Module1::reset();
    Module1::AppFolder = folder.path() + u'/';
    DialogSeam::setScripted(true);
    // As the program starts: the frame shown, then the definition named to it opened.
    frmMain frame;
    frame.show();
    if (argc > 3 && !frame.openDefinitionWindow(QString::fromLocal8Bit(argv[3])))
        return 1;
    settle(&frame);
    const double ms = double(monotonicNs() - startedAt) / 1e6;
    std::printf("%.3f %lld\n", ms, residentKiB());
    return 0;
}

struct Started
{
    std::vector<double> ms;
    std::vector<double> kib;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double fastestOf(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

bool startOnce(const QString &self, const QString &definition, Started &into)
{
    QProcess child;
    QStringList arguments { QStringLiteral("first-paint"), QString() };
    if (!definition.isEmpty())
        arguments.append(definition);
    arguments[1] = QString::number(monotonicNs());
    child.start(self, arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return false;
    into.ms.push_back(fields.at(0).toDouble());
    into.kib.push_back(fields.at(1).toDouble());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && qstrcmp(argv[1], "first-paint") == 0)
        return firstPaint(argc, argv);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTextStream out(stdout);

    QTemporaryDir folder;
    Module1::reset();
    Module1::AppFolder = folder.path() + u'/';
    DialogSeam::setScripted(true);
    DialogSeam::reset();

    const QString path = folder.filePath(QStringLiteral("big.vxn"));
    const QString folderPath = folder.filePath(QStringLiteral("folder.vxn"));
    for (const auto &[file, table] : { std::pair { path, fullTable() }, std::pair { folderPath, folderTable() } }) {
        if (const Status written = writeDefinitionFile(file, table); !written) {
            std::fprintf(stderr, "%s\n", qPrintable(written.message()));
            return 1;
        }
    }
    out << QStringLiteral("Definition of %1 entries, %2 bytes, platform %3\n")
               .arg(GameTable::Capacity)
               .arg(QFileInfo(path).size())
               .arg(QApplication::platformName());

    frmMain frame;
    frame.show();
    settle(&frame);

    Figures read { QStringLiteral("read the file (core only)"), {} };
    Figures open { QStringLiteral("open and show the window"), {} };
    Figures refresh { QStringLiteral("RefreshGameList"), {} };
    Figures up { QStringLiteral("Up (middle line)"), {} };
    Figures down { QStringLiteral("Down (middle line)"), {} };
    Figures del { QStringLiteral("Delete (middle line)"), {} };

    for (int round = 0; round < rounds; ++round) {
        {
            std::optional<Expected<DefinitionRead>> kept; // freed after the clock stops
            read.ms.push_back(timed([&] { kept.emplace(readDefinitionFile(path)); }));
        }

        frmVXMDefinition *window = nullptr;
        open.ms.push_back(timed([&] {
            window = frame.openDefinitionWindow(path);
            settle(&frame);
        }));
        if (!window || window->table().GameCount() != GameTable::Capacity) {
            std::fprintf(stderr, "the definition did not open whole\n");
            return 1;
        }
        refresh.ms.push_back(timed([&] {
            window->RefreshGameList();
            settle(window);
        }));

        const int middle = GameTable::Capacity / 2;
        const auto select = [&](int line) {
            window->setPendingSelection(line);
            window->RefreshGameList();
            settle(window);
        };
        select(middle);
        up.ms.push_back(timed([&] {
            window->cmdUp->click();
            settle(window);
        }));
        down.ms.push_back(timed([&] {
            window->cmdDown->click();
            settle(window);
        }));
        if (window->selectedIndex() != middle) {
            std::fprintf(stderr, "Up and Down did not keep the moved entry selected\n");
            return 1;
        }
        del.ms.push_back(timed([&] {
            window->cmdDelete->click();
            settle(window);
        }));
        if (window->table().GameCount() != GameTable::Capacity - 1) {
            std::fprintf(stderr, "Delete did not remove one entry\n");
            return 1;
        }

        QWidget *sub = window->parentWidget();
        sub->close();
        QApplication::processEvents();
    }

    for (const Figures *figures : { &read, &open, &refresh, &up, &down, &del })
        print(out, *figures);
    frame.close();

    // Each start in a process of its own, the kinds taking turns. Full fields are the most a
    // definition holds (every path 255 characters); a folder's Add all is the common case.
    Started empty;
    Started full;
    Started added;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < rounds; ++round) {
        if (!startOnce(self, QString(), empty) || !startOnce(self, path, full)
            || !startOnce(self, folderPath, added)) {
            std::fprintf(stderr, "a start to the first paint failed\n");
            return 1;
        }
    }
    const auto line = [&](const QString &what, const Started &started) {
        out << QStringLiteral("start to first paint, %1 median %2 ms fastest %3 ms, %4 MiB resident\n")
                   .arg(what, -36)
                   .arg(medianOf(started.ms), 7, 'f', 2)
                   .arg(fastestOf(started.ms), 7, 'f', 2)
                   .arg(medianOf(started.kib) / 1024, 0, 'f', 2);
        if (&started == &empty)
            return;
        out << QStringLiteral("  %1 (fastest %2) times the empty frame's time (goal: at most 1.3), %3 MiB more (goal: at most 5)\n")
                   .arg(medianOf(started.ms) / medianOf(empty.ms), 0, 'f', 2)
                   .arg(fastestOf(started.ms) / fastestOf(empty.ms), 0, 'f', 2)
                   .arg((medianOf(started.kib) - medianOf(empty.kib)) / 1024, 0, 'f', 2);
    };
    line(QStringLiteral("empty frame"), empty);
    line(QStringLiteral("5000 games, full fields"), full);
    line(QStringLiteral("5000 games as Add all makes them"), added);
    return 0;
}
