// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/RecentDefinitions.h"
#include "gui/app/RecentMenu.h"
#include "gui/app/frmMain.h"
#include "gui/burn/frmBurnTo.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"
#include "gui/definition/frmVXMDefinition.h"
#include "gui/identify/frmText.h"

#include "core/definition/DefinitionFile.h"

#include "support/FaultInjection.h"
#include "support/LyingCard.h"
#include "support/ShellFixture.h"
#include "support/ShellWindows.h"
#include "support/TestArchives.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace vexmire;
using namespace vexmire::gui;

namespace {

// One large image on a card that takes about three seconds to write it and as long to read
// it back: plenty of time for progress and for a Cancel within the file.
constexpr qint64 BigSize = 6 << 20;
constexpr qint64 SlowRate = 2 << 20;

// The new image, or the old one on the card, which differs only in its last byte: a
// comparison reads all of it.
QByteArray bigImage(char which)
{
    QByteArray bytes(BigSize, 'n');
    for (qint64 at = 0; at < BigSize; at += 4096)
        bytes[at] = char(at >> 12);
    if (which == 'o')
        bytes[BigSize - 1] = 'o';
    return bytes;
}

// What the progress dialog showed at one moment.
struct Sample
{
    QString label;
    int value = 0;
    int maximum = 0;
    bool destinationShown = false; // a destination dialog was visible at the same time

    QString firstLine() const { return label.section(u'\n', 0, 0); }
};

// Looks at the progress dialog whenever events are processed (as the modal dialog does while
// the work goes on), and presses its Cancel button once `cancelWhen` says so.
class ProgressWatch
{
public:
    std::function<bool(const Sample &)> cancelWhen;
    QList<Sample> samples;
    bool cancelPressed = false;
    Sample atCancel;

    ProgressWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    // The values shown while the first line started with `what`, each one differing from the last.
    QList<int> valuesWhile(const QString &what) const
    {
        QList<int> values;
        for (const Sample &sample : samples) {
            if (sample.firstLine().startsWith(what) && (values.isEmpty() || values.last() != sample.value))
                values.append(sample.value);
        }
        return values;
    }

private:
    void look()
    {
        QProgressDialog *dialog = nullptr;
        bool destination = false;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(widget); progress && progress->isVisible())
                dialog = progress;
            if (qobject_cast<frmBurnTo *>(widget) && widget->isVisible())
                destination = true;
        }
        if (!dialog)
            return;
        const Sample sample { dialog->labelText(), dialog->value(), dialog->maximum(), destination };
        samples.append(sample);
        if (!cancelPressed && cancelWhen && cancelWhen(sample)) {
            cancelPressed = true;
            atCancel = sample;
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            QVERIFY(buttons.size() == 1);
            buttons.first()->click();
        }
    }

    QTimer m_timer;
};

bool strictlyRising(const QList<int> &values)
{
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (values.at(i) <= values.at(i - 1))
            return false;
    }
    return true;
}

// Calls `shown` as a progress dialog first shows, in the call that shows it.
class ProgressShowFilter : public QObject
{
public:
    explicit ProgressShowFilter(std::function<void()> shown)
        : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ProgressShowFilter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched) && !m_seen) {
            m_seen = true;
            m_shown();
        }
        return false;
    }

private:
    std::function<void()> m_shown;
    bool m_seen = false;
};

// Lets a stopped card go on after ten seconds should the test still be waiting on it: a
// window that waits for the card then goes on, and is found to have waited (fired()).
class CardWatchdog
{
public:
    explicit CardWatchdog(test::LyingCard &card)
        : m_thread([this, &card] {
            std::unique_lock lock(m_mutex);
            if (!m_told.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
                card.answerAgain();
                m_fired = true;
            }
        })
    { }
    ~CardWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_told.notify_all();
        m_thread.join();
    }
    CardWatchdog(const CardWatchdog &) = delete;
    CardWatchdog &operator=(const CardWatchdog &) = delete;

    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_told;
    bool m_done = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

// Asks the window to paint again every few milliseconds for as long as it lives, and counts
// the paints it gets before the watchdog lets the card go on: none while the window's thread
// waits on the card.
class PaintCount : public QObject
{
public:
    PaintCount(QWidget &window, const CardWatchdog &watchdog)
        : m_window(window)
        , m_watchdog(watchdog)
    {
        m_window.installEventFilter(this);
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_window.update(); });
        m_timer.start();
    }
    ~PaintCount() override { m_window.removeEventFilter(this); }

    int whileStopped() const { return m_paints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_watchdog.fired())
            ++m_paints;
        return false;
    }

private:
    QWidget &m_window;
    const CardWatchdog &m_watchdog;
    QTimer m_timer;
    int m_paints = 0;
};

} // namespace

// The card commands of the windows on a slow card: the progress moves by bytes within one
// large file, and Cancel stops within it.
class TestProgressGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_frame;
    frmVXMDefinition *m_window = nullptr;

    QString root() const { return test::folder(m_dir->path()); }
    QString bigSource() const { return root() + u"roms/big.bin"_qs; }

    // Chooses the menu item and accepts the destination dialog with the card.
    bool runOn(QAction *item, const QString &card)
    {
        return test::withDestinationDialog([item] { item->trigger(); },
            [&card](frmBurnTo &dialog) {
                dialog.cboBurnLocation->lineEdit()->clear();
                QTest::keyClicks(dialog.cboBurnLocation->lineEdit(), card);
                dialog.cmdOK->click();
            });
    }

    bool reportShown() const
    {
        for (QMdiSubWindow *sub : m_frame->mdiArea()->subWindowList()) {
            if (qobject_cast<frmText *>(sub->widget()))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { test::keepUserSettingsApart(); }

    void init()
    {
        test::resetShell();
        DialogSeam::showProgressDialogs(true);
        m_dir = std::make_unique<QTemporaryDir>();
        Module1::AppFolder = root() + u"program/"_qs;
        test::writeFile(Module1::AppFolder + u"banking/F8.bnk"_qs, "f8");
        test::writeFile(Module1::AppFolder + u"startup/ST.str"_qs, "st");
        test::writeFile(bigSource(), bigImage('n'));
        m_frame = std::make_unique<frmMain>();
        m_frame->show();
        m_window = test::openWindowWith(*m_frame, u"Untitled"_qs,
            { { test::entry(u"Big"_qs, bigSource(), QString(), u"BIG"_qs, u"F8"_qs, u"ST"_qs) } });
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_frame.reset();
        VEXMIRE_VERIFY_NO_WINDOW_LEFT();
        DialogSeam::showProgressDialogs(false);
        m_dir.reset();
    }

    // A mounted volume whose driver does not answer (its daemon stopped): the destination
    // dialog shows at once all the same, and lists that volume as not answering once it has
    // waited for it a while. The machine's drives are read only once the dialog has shown
    // (a dialog that waits for them waits ten seconds, then reads them and is too late);
    // should the reading stall the window, the card goes on after ten seconds and the dialog
    // is found to have come too late.
    void destinationDialogShowsWhileADriveDoesNotAnswer()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::LyingCard card(root() + u"stuck/"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        card.stopAnswering();
        std::mutex mutex;
        std::condition_variable told;
        bool shown = false;
        bool done = false;
        std::atomic<bool> resumed = false;
        std::atomic<bool> read = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!told.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
                card.answerAgain();
                resumed = true;
            }
        });
        const auto stopWatching = qScopeGuard([&] {
            {
                const std::lock_guard lock(mutex);
                done = true;
            }
            told.notify_all();
            watchdog.join();
            frmBurnTo::setDriveSource({});
        });
        frmBurnTo::setDriveSource([&] {
            {
                std::unique_lock lock(mutex);
                told.wait_for(lock, std::chrono::seconds(10), [&] { return shown; });
            }
            QList<Drive> drives = machineDrives();
            read = true;
            return drives;
        });

        bool shownInTime = false;
        QStringList listed;
        QVERIFY(test::withDestinationDialog([this] { m_frame->mnuBurn->trigger(); },
            [&](frmBurnTo &dialog) {
                shownInTime = !resumed && !read;
                {
                    const std::lock_guard lock(mutex);
                    shown = true;
                }
                told.notify_all();
                QTRY_VERIFY_WITH_TIMEOUT(dialog.drivesListed(), 15000);
                for (int i = 0; i < dialog.cboBurnLocation->count(); ++i)
                    listed.append(dialog.cboBurnLocation->itemText(i));
                dialog.cmdCancel->click();
            }));
        QVERIFY(shownInTime);
        QVERIFY2(listed.contains(card.root() + u" (not answering)"_qs), qPrintable(listed.join(u", "_qs)));
        QVERIFY2(listed.contains(u"/"_qs), qPrintable(listed.join(u", "_qs)));
    }

    // OK on a location whose drive does not answer: the dialog says so and stays open, the
    // window painting meanwhile; should it wait for the drive, the card goes on after ten
    // seconds and the location is accepted, which the test finds.
    void okOnADriveThatDoesNotAnswerSaysSo()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::LyingCard card(root() + u"stuck/"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        card.stopAnswering();
        std::mutex mutex;
        std::condition_variable told;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!told.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
                card.answerAgain();
        });
        const auto stopWatching = qScopeGuard([&] {
            {
                const std::lock_guard lock(mutex);
                done = true;
            }
            told.notify_all();
            watchdog.join();
        });
        const QString location = card.root() + u"GAMES/"_qs;
        bool stayedOpen = false;
        QVERIFY(test::withDestinationDialog([this] { m_frame->mnuBurn->trigger(); },
            [&](frmBurnTo &dialog) {
                dialog.cboBurnLocation->lineEdit()->setText(location);
                dialog.cmdOK->click();
                stayedOpen = dialog.isVisible();
                dialog.cmdCancel->click();
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not look at \"%1\": its drive does not answer."_qs.arg(location) });
    }

    // A definition on a card that stops answering, opened each way a definition opens: the
    // window goes on painting, and the open gives up after two seconds, naming the file, and
    // opens no window. Should the read hold the window's thread, the watchdog lets the card
    // go on after ten seconds, and the file opens.
    void openingFromADriveThatDoesNotAnswerSaysSo_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : { "Open", "Open recent", "command line", "dropped on the frame",
                 "dropped on a definition window" })
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void openingFromADriveThatDoesNotAnswerSaysSo()
    {
        QFETCH(QString, how);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString work = root() + u"stuck/"_qs;
        QVERIFY(QDir().mkpath(work + u"backing"_qs));
        test::writeDefinitionOf(work + u"backing/games.vxn"_qs, { u"Game A"_qs });
        test::LyingCard card(work);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString file = card.root() + u"games.vxn"_qs;
        RecentDefinitions::add(file);
        m_frame->mnuOpenRecent->refresh();
        const qsizetype windows = m_frame->mdiArea()->subWindowList().size();

        card.stopAnswering();
        CardWatchdog watchdog(card);
        {
            PaintCount paints(*m_frame, watchdog);
            if (how == u"Open") {
                DialogSeam::pushFileName(file);
                m_frame->mnuOpen->trigger();
            } else if (how == u"Open recent") {
                m_frame->mnuOpenRecent->actions().constFirst()->trigger();
            } else if (how == u"command line") {
                QVERIFY(!m_frame->openDefinitionWindow(file));
            } else {
                QWidget *target = how == u"dropped on the frame" ? m_frame->mdiArea()->viewport() : m_window;
                QVERIFY(test::dropFiles(target, test::fileUrls({ file })));
            }
            QVERIFY(!watchdog.fired());
            QVERIFY(paints.whileStopped() > 0);
        }
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not read \"%1\": its drive does not answer."_qs.arg(file) });
        QCOMPARE(m_frame->mdiArea()->subWindowList().size(), windows);
        // Not known to be gone: it stays in the list.
        QCOMPARE(RecentDefinitions::paths().first(), file);
    }

    // Save and Save as onto a card that stops answering: the window goes on painting, the
    // save gives up after two seconds, naming the file, and the window keeps its changes,
    // name and mark. Once the card answers again the write that waited lands, and the next
    // save goes ahead. Should the write hold the window's thread, the watchdog lets the card
    // go on after ten seconds, and the save succeeds.
    void savingToADriveThatDoesNotAnswerKeepsTheChanges_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save over the file opened from the card") << false;
        QTest::newRow("Save as onto the card") << true;
    }
    void savingToADriveThatDoesNotAnswerKeepsTheChanges()
    {
        QFETCH(bool, saveAs);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString work = root() + u"stuck/"_qs;
        QVERIFY(QDir().mkpath(work + u"backing"_qs));
        const QByteArray before
            = test::readFile(test::writeDefinitionOf(work + u"backing/games.vxn"_qs, { u"Game A"_qs }));
        test::LyingCard card(work);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        const QString file = card.root() + (saveAs ? u"new.vxn"_qs : u"games.vxn"_qs);
        const QString stored = card.backing() + (saveAs ? u"new.vxn"_qs : u"games.vxn"_qs);
        frmVXMDefinition *window
            = saveAs ? m_window : m_frame->openDefinitionWindow(card.root() + u"games.vxn"_qs);
        QVERIFY(window);
        const QString name = window->DefinitionName();
        window->table() = test::tableOf({ u"Game A"_qs, u"Game B"_qs });
        window->tableChanged();
        const QString caption = window->windowTitle();
        QVERIFY(caption.endsWith(u" *"_qs));

        card.stopAnswering();
        {
            CardWatchdog watchdog(card);
            PaintCount paints(*m_frame, watchdog);
            if (saveAs)
                DialogSeam::pushFileName(file);
            (saveAs ? m_frame->mnuSaveAs : m_frame->mnuSave)->trigger();
            QVERIFY(!watchdog.fired());
            QVERIFY(paints.whileStopped() > 0);
        }
        QCOMPARE(DialogSeam::messages(),
            QStringList { u"Could not write \"%1\": its drive does not answer."_qs.arg(file) });
        QVERIFY(window->isModified());
        QCOMPARE(window->DefinitionName(), name);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(test::readFile(stored), saveAs ? QByteArray() : before);

        card.answerAgain();
        const QByteArray shown = serializeDefinition(window->table());
        QTRY_COMPARE_WITH_TIMEOUT(test::readFile(stored), shown, 10000);
        if (saveAs)
            DialogSeam::pushFileName(file);
        QVERIFY(window->Save(
            saveAs ? frmVXMDefinition::SaveMode::AskForName : frmVXMDefinition::SaveMode::AskWhenUntitled));
        QVERIFY(!window->isModified());
        QCOMPARE(window->DefinitionName(), file);
        QCOMPARE(test::readFile(stored), shown);
        QCOMPARE(DialogSeam::messages().size(), 1);
    }

    // The card commands look at the card and change it beside the window's thread: a card
    // that stops answering as the work starts leaves the window free, whose own timer lets
    // the card go on. Should the work hold the window, that timer cannot run, and a watchdog
    // lets the card go on after ten seconds instead.
    void cardWorkLeavesTheWindowFree_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("burn") << u"burn"_qs;
        QTest::newRow("update") << u"update"_qs;
        QTest::newRow("check card") << u"check"_qs;
    }
    void cardWorkLeavesTheWindowFree()
    {
        QFETCH(QString, command);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::writeFile(root() + u"free/backing/GAMES/OLD.BIN"_qs, "old");
        test::writeFile(root() + u"free/backing/MENU.VXM"_qs, QByteArray(64, ' '));
        test::LyingCard card(root() + u"free/"_qs);
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        std::atomic<bool> resumed = false;
        std::atomic<bool> byWatchdog = false;
        std::mutex mutex;
        std::condition_variable told;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!told.wait_for(lock, std::chrono::seconds(10), [&] { return done; }) && !resumed.exchange(true)) {
                card.answerAgain();
                byWatchdog = true;
            }
        });
        const auto stopWatching = qScopeGuard([&] {
            {
                const std::lock_guard lock(mutex);
                done = true;
            }
            told.notify_all();
            watchdog.join();
        });
        QTimer letGo;
        letGo.setSingleShot(true);
        letGo.setInterval(300);
        QObject::connect(&letGo, &QTimer::timeout, [&] {
            if (!resumed.exchange(true))
                card.answerAgain();
        });

        QAction *item = command == u"burn" ? m_frame->mnuBurn
            : command == u"update"         ? m_frame->mnuUpdate
                                           : m_frame->mnuCheckCard;
        QVERIFY(test::withDestinationDialog([item] { item->trigger(); },
            [&](frmBurnTo &dialog) {
                dialog.cboBurnLocation->lineEdit()->setText(card.root());
                dialog.cmdOK->click();
                // Accepted: the work starts once the dialog has gone.
                card.stopAnswering();
                letGo.start();
            }));
        QVERIFY(resumed);
        QVERIFY(!byWatchdog);
        if (command == u"check")
            QVERIFY(reportShown());
        else
            QCOMPARE(DialogSeam::messages().size(), 1);
    }

    // A burn onto a card that holds old files: its dialog is up before the card is touched,
    // the first deletion included (the card lists what changed it, in order).
    void progressDialogIsUpBeforeTheFirstDeletion()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString work = root() + u"old/"_qs;
        for (int k = 0; k < 50; ++k)
            test::writeFile(work + u"backing/GAMES/OLD%1.BIN"_qs.arg(k), "old");
        test::writeFile(work + u"backing/MENU.VXM"_qs, QByteArray(64, ' '));
        test::LyingCard card(work, test::LyingCard::Throttle { SlowRate, 0 });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        bool shown = false;
        QStringList beforeShown;
        ProgressShowFilter filter([&] {
            shown = true;
            beforeShown = card.operations();
        });
        QVERIFY(runOn(m_frame->mnuBurn, card.root()));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });
        QVERIFY(shown);
        QVERIFY2(beforeShown.isEmpty(), qPrintable(beforeShown.join(u", "_qs)));
        QVERIFY(card.operations().contains(u"unlink\tGAMES/OLD0.BIN"_qs));
    }

    // The bar rises again and again while the one large file is copied, and again while it
    // is read back; the text says the bytes, and after two seconds the rate and time left.
    // The destination dialog is gone before the first byte moves.
    void progressMovesWithinOneFile()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        test::LyingCard card(root() + u"slow/"_qs, test::LyingCard::Throttle { SlowRate, SlowRate });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));
        ProgressWatch watch;
        QVERIFY(runOn(m_frame->mnuBurn, card.root()));
        QCOMPARE(DialogSeam::messages(), QStringList { u"Burn complete."_qs });

        const QList<int> copying = watch.valuesWhile(u"Copying \"big.bin\""_qs);
        QVERIFY2(copying.size() >= 4, qPrintable(QString::number(copying.size())));
        QVERIFY(strictlyRising(copying));
        const QList<int> checking = watch.valuesWhile(u"Checking \"BIG.BIN\""_qs);
        QVERIFY2(checking.size() >= 4, qPrintable(QString::number(checking.size())));
        QVERIFY(strictlyRising(checking));

        const QRegularExpression bytes(
            uR"(^[0-9.]+ (B|kB|MB) of 6\.3 MB(, [0-9.]+ (kB|MB)/s, about \d+ s left)?$)"_qs);
        bool rateShown = false;
        for (const Sample &sample : std::as_const(watch.samples)) {
            if (!sample.firstLine().startsWith(u"Copying \"big.bin\""_qs))
                continue;
            QVERIFY(!sample.destinationShown);
            const QString second = sample.label.section(u'\n', 1);
            QVERIFY2(bytes.match(second).hasMatch(), qPrintable(sample.label));
            rateShown = rateShown || second.contains(u"/s, about"_qs);
        }
        QVERIFY(rateShown);
        QCOMPARE(test::readFile(card.backing() + u"GAMES/BIG.BIN"_qs), bigImage('n'));
    }

    // Cancel pressed within the large file stops there: long before the file could have been
    // written whole (the card counts the bytes it took), or read back whole.
    void cancelStopsWithinTheFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("slowWrites");
        QTest::addColumn<bool>("oldOnCard"); // the card holds the old BIG.BIN
        QTest::addColumn<QString>("message"); // %1: the card; empty: none
        QTest::addColumn<char>("left"); // what BIG.BIN holds then: 'n' new, 'o' old, '-' nothing

        const QString incomplete = u"The %2 was cancelled: \"%1\" is incomplete."_qs;
        const QString unchecked
            = u"The %1 is complete, but its check was cancelled: the card was not read back to prove it."_qs;
        QTest::newRow("burn, copying") << u"burn"_qs << u"Copying \"big.bin\""_qs << true << false
                                       << incomplete.arg(u"%1"_qs, u"burn"_qs) << '-';
        QTest::newRow("burn, checking")
            << u"burn"_qs << u"Checking \"BIG.BIN\""_qs << false << false << unchecked.arg(u"burn"_qs) << 'n';
        QTest::newRow("update, comparing") << u"update"_qs << u"Comparing \"BIG.BIN\""_qs << false << true
                                           << u"The update was cancelled before it wrote anything."_qs << 'o';
        QTest::newRow("update, copying") << u"update"_qs << u"Copying \"big.bin\""_qs << true << false
                                         << incomplete.arg(u"%1"_qs, u"update"_qs) << '-';
        QTest::newRow("update, checking") << u"update"_qs << u"Checking \"BIG.BIN\""_qs << false << false
                                          << unchecked.arg(u"update"_qs) << 'n';
        QTest::newRow("check card") << u"check"_qs << u"Comparing \"BIG.BIN\""_qs << false << true
                                    << QString() << 'o';
    }
    void cancelStopsWithinTheFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, during);
        QFETCH(bool, slowWrites);
        QFETCH(bool, oldOnCard);
        QFETCH(QString, message);
        QFETCH(char, left);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        const QString work = root() + u"slow/"_qs;
        if (oldOnCard)
            test::writeFile(work + u"backing/GAMES/BIG.BIN"_qs, bigImage('o'));
        test::LyingCard card(
            work, test::LyingCard::Throttle { slowWrites ? SlowRate : 0, slowWrites ? 0 : SlowRate });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));

        ProgressWatch watch;
        watch.cancelWhen
            = [&](const Sample &sample) { return sample.firstLine().startsWith(during) && sample.value > 0; };
        QAction *item = command == u"burn" ? m_frame->mnuBurn
            : command == u"update"         ? m_frame->mnuUpdate
                                           : m_frame->mnuCheckCard;
        QVERIFY(runOn(item, card.root()));
        QVERIFY(watch.cancelPressed);
        QStringList messages;
        if (!message.isEmpty())
            messages.append(message.contains(u"%1"_qs) ? message.arg(card.root()) : message);
        QCOMPARE(DialogSeam::messages(), messages);
        QVERIFY(!reportShown());

        const QString big = card.backing() + u"GAMES/BIG.BIN"_qs;
        if (!slowWrites) {
            const qint64 read = card.countsOf(u"GAMES/BIG.BIN"_qs).bytesRead;
            QVERIFY2(read > 0 && read < BigSize / 2, qPrintable(QString::number(read)));
        }
        if (left == '-') {
            QVERIFY(!QFileInfo::exists(big));
            const qint64 written = card.countsOf(u"GAMES/BIG.BIN"_qs).bytesWritten;
            QVERIFY2(written > 0 && written < BigSize / 2, qPrintable(QString::number(written)));
        } else {
            QCOMPARE(test::readFile(big), bigImage(left));
        }
        // The bar stood below its end when Cancel was pressed.
        QVERIFY2(watch.atCancel.value < watch.atCancel.maximum, qPrintable(watch.atCancel.label));
    }

    // Add all over a folder of archives on a slow card: the bar counts the archives read
    // ("n of total"), rising as their directories are read; Cancel there stops the reading,
    // the last archives never read, and adds nothing.
    void addAllCountsTheArchives_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to its end") << false;
        QTest::newRow("cancelled") << true;
    }
    void addAllCountsTheArchives()
    {
        QFETCH(bool, cancel);
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        VEXMIRE_REQUIRE_FACILITY(test::LyingCard::missing());
        VEXMIRE_REQUIRE_FACILITY(test::missingArchiveTools());
        constexpr int Archives = 40;
        const QString work = root() + u"slow/"_qs;
        QByteArray masterList;
        // Made beside the card's daemon: no page of them is cached, every read reaches the card.
        // Two images in each, so that the bar over the archives is told from the one over the images.
        for (int k = 0; k < Archives; ++k) {
            test::makeArchive(work + u"backing/roms/game%1.zip"_qs.arg(k, 2, 10, QChar(u'0')),
                test::ArchiveKind::ZipStored,
                { { u"g%1.bin"_qs.arg(k), test::memberBytes(1000, k) },
                    { u"h%1.bin"_qs.arg(k), test::memberBytes(1000, k + Archives) } });
            masterList += u"Game %1\tg%1\t\tF8\tST\r\nOther %1\th%1\t\tF8\tST\r\n"_qs.arg(k).toLatin1();
        }
        test::writeFile(Module1::AppFolder + u"vxmmasterlist.txt"_qs, masterList);
        test::LyingCard card(work, test::LyingCard::Throttle { 0, 32 << 10 });
        QVERIFY2(card.isMounted(), qPrintable(card.problem()));

        ProgressWatch watch;
        if (cancel)
            watch.cancelWhen = [](const Sample &sample) { return sample.value >= Archives / 2; };
        const int before = m_window->table().GameCount();
        DialogSeam::pushFileName(card.root() + u"roms/game00.zip"_qs);
        m_window->cmdAddAll->click();

        QList<int> values;
        for (const Sample &sample : std::as_const(watch.samples)) {
            if (!sample.firstLine().startsWith(u"Adding the games of"_qs) || sample.maximum != Archives)
                continue;
            QVERIFY2(sample.firstLine().endsWith(u" of %1)"_qs.arg(Archives)), qPrintable(sample.label));
            if (values.isEmpty() || values.last() != sample.value)
                values.append(sample.value);
        }
        QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
        QVERIFY(strictlyRising(values));
        QCOMPARE(watch.cancelPressed, cancel);
        const int last = Archives - 1;
        if (cancel) {
            QCOMPARE(m_window->table().GameCount(), before);
            QCOMPARE(card.countsOf(u"roms/game%1.zip"_qs.arg(last)).reads, 0);
        } else {
            QCOMPARE(m_window->table().GameCount(), before + 2 * Archives);
            QVERIFY(card.countsOf(u"roms/game%1.zip"_qs.arg(last)).reads > 0);
        }
    }
};

VEXMIRE_TEST_MAIN(TestProgressGui)
#include "tst_progress_gui.moc"
