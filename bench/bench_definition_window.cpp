// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a full definition (5000 entries, 255-character paths) in the definition window, and
// Up / Down / Delete on it. Each step is timed up to the list being painted again, so the
// figure is what a user waits for; the goal is one 60 Hz frame (16 ms).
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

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

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the QApplication, whose constructor picks the platform plugin. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so there is a figure to sort for
    // every step.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QTextStream out(stdout);

    QTemporaryDir folder;
    Module1::reset();
    Module1::AppFolder = folder.path() + u'/';
    DialogSeam::setScripted(true);
    DialogSeam::reset();

    const QString path = folder.filePath(QStringLiteral("big.vxn"));
    if (const Status written = writeDefinitionFile(path, fullTable()); !written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.message()));
        return 1;
    }
    out << QStringLiteral("Definition of %1 entries, %2 bytes, platform %3\n")
               .arg(GameTable::Capacity)
               .arg(QFileInfo(path).size())
               .arg(QApplication::platformName());

    // One main window serves all rounds; only the definition window inside it is opened and closed
    // again each time.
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
        // A partly read definition would give flattering times for everything below, so the run
        // stops here instead.
        if (!window || window->table().GameCount() != GameTable::Capacity) {
            std::fprintf(stderr, "the definition did not open whole\n");
            return 1;
        }
        // Rebuilding the list without any edit, as a baseline to hold the Up, Down and Delete
        // figures against.
        refresh.ms.push_back(timed([&] {
            window->RefreshGameList();
            settle(window);
        }));

        const int middle = GameTable::Capacity / 2;
        // Puts the selection on a line outside the clock. The pending selection is set before the
        // refresh, so that the rebuilt list comes up with it.
        const auto select = [&](int line) {
            window->setPendingSelection(line);
            window->RefreshGameList();
            settle(window);
        };
        select(middle);
        // Up takes the entry from index 2500 to 2499 and Down, which starts from the selection Up
        // leaves, brings it back to 2500. The order matters: the check below expects the middle
        // line again, and Delete then works on it.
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
        // One entry fewer, 4999 of 5000, shows that the click really deleted something. The next
        // round opens the file again and needs the full count, so the deletion must stay in this
        // window's table.
        if (window->table().GameCount() != GameTable::Capacity - 1) {
            std::fprintf(stderr, "Delete did not remove one entry\n");
            return 1;
        }

        // The form sits inside a sub-window of the main window, and closing that removes both from
        // view before the next round opens its own.
        QWidget *sub = window->parentWidget();
        sub->close();
        QApplication::processEvents();
    }

    for (const Figures *figures : { &read, &open, &refresh, &up, &down, &del })
        print(out, *figures);
    frame.close();
    return 0;
}
