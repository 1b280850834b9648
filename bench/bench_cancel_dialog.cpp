// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the progress dialog of a burn closes once its Cancel is pressed during the check,
// where several files are read back at once: the window itself (offscreen), the tests' FUSE
// card (tests/support/lying_card.py) reading at 4 MiB/s, nine images of 4 MiB, Cancel pressed
// once the check has read 2 MiB from the card:
//
//     bench_cancel_dialog [ROUNDS]        (20 unless told)
//
// Each figure: from the press to the dialog's leaving the screen; fastest, median and
// slowest of the rounds, and how many took longer than the half second asked.
// Needs root (a mount namespace of its own), /dev/fuse and python3-fusepy.
#include "support/LyingCard.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

constexpr int Images = 9;
constexpr qint64 ImageSize = 4 << 20;
constexpr qint64 Rate = 4 << 20;
constexpr qint64 CancelAfter = 2 << 20;

qint64 bytesReadFromCard(const test::LyingCard &card)
{
    qint64 bytes = 0;
    const auto counts = card.counts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        bytes += it->bytesRead;
    return bytes;
}

QProgressDialog *shownProgressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// One burn through the window, Cancel pressed during its check; the milliseconds from the
// press to the dialog's leaving the screen, or -1.
double oneRound(frmMain &frame, frmVXMDefinition &window, test::LyingCard &card)
{
    card.resetCounts();
    QElapsedTimer sincePress;
    double closedAfter = -1;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QProgressDialog *dialog = shownProgressDialog();
        if (sincePress.isValid()) {
            if (!dialog && closedAfter < 0)
                closedAfter = double(sincePress.nsecsElapsed()) / 1e6;
            return;
        }
        if (dialog && dialog->labelText().startsWith(QStringLiteral("Checking"))
            && bytesReadFromCard(card) >= CancelAfter) {
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            if (buttons.size() != 1)
                return;
            sincePress.start();
            buttons.first()->click();
        }
    });
    look.start();
    const bool shown = test::withDestinationDialog([&] { window.cmdBurn->click(); },
        [&card](frmBurnTo &dialog) {
            dialog.cboBurnLocation->lineEdit()->setText(card.root());
            dialog.cmdOK->click();
        });
    // The dialog goes with the command, before its message: the message box answered by the
    // seam comes after.
    if (closedAfter < 0 && sincePress.isValid())
        closedAfter = double(sincePress.nsecsElapsed()) / 1e6;
    look.stop();
    (void)frame;
    const QStringList messages = DialogSeam::messages();
    DialogSeam::reset();
    DialogSeam::showProgressDialogs(true);
    if (!shown || !messages.join(u' ').contains(QStringLiteral("its check was cancelled"))) {
        std::fprintf(stderr, "not cancelled in the check: %s\n", qPrintable(messages.join(u' ')));
        return -1;
    }
    return closedAfter;
}

} // namespace

int main(int argc, char *argv[])
{
    test::prepareTestRun(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    const QString missing = test::LyingCard::missing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    test::resetShell();
    DialogSeam::showProgressDialogs(true);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_cancel_dialog-XXXXXX"));
    if (!work.isValid())
        return 1;
    const QString root = work.path() + u'/';
    Module1::AppFolder = root + QStringLiteral("program/");
    test::writeFile(Module1::AppFolder + QStringLiteral("banking/F8.bnk"), "f8");
    test::writeFile(Module1::AppFolder + QStringLiteral("startup/STD.str"), "std");
    GameTable table;
    for (int k = 0; k < Images; ++k) {
        QByteArray bytes(ImageSize, char('a' + k));
        const QString image = root + QStringLiteral("roms/g%1.bin").arg(k);
        test::writeFile(image, bytes);
        table.Games.append(test::entry(QStringLiteral("Game %1").arg(k), image, QString(),
            QStringLiteral("G%1").arg(k), QStringLiteral("F8"), QStringLiteral("STD")));
    }
    test::LyingCard card(root + QStringLiteral("card/"), test::LyingCard::Throttle { 0, Rate });
    if (!card.isMounted()) {
        std::fprintf(stderr, "%s\n", qPrintable(card.problem()));
        return 1;
    }
    frmMain frame;
    frame.show();
    frmVXMDefinition *window = test::openWindowWith(frame, QStringLiteral("Untitled"), table);
    if (!window)
        return 1;
    std::printf("bench_cancel_dialog: %d images of %lld MiB read back from the test card at %lld MiB/s, "
                "Cancel after %lld MiB\n",
        Images, ImageSize >> 20, Rate >> 20, CancelAfter >> 20);
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        const double took = oneRound(frame, *window, card);
        if (took < 0)
            return 1;
        ms.push_back(took);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double m) { return m > 500; });
    std::printf("  Cancel in the check, to the dialog's closing: fastest %.1f ms, median %.1f ms, "
                "slowest %.1f ms (%zu rounds, %td over 500 ms)\n",
        sorted.front(), sorted[sorted.size() / 2], sorted.back(), sorted.size(), over);
    std::printf("  each:");
    for (double m : ms)
        std::printf(" %.0f", m);
    std::printf("\n  goal: at most 500 ms in every round\n");
    window->parentWidget()->close();
    return 0;
}
