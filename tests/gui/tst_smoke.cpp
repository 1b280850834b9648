// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real vexmire-commander on a private X server (Xvfb, xcb platform) with a
// definition named on its command line, opens a second one through File > Open recent, uses
// the Window menu and the list's keys through xdotool as a person would, checks the saved
// files and the frame's title, and ends the program by closing the frame.

#include "core/definition/DefinitionFile.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#ifdef VEXMIRE_HAVE_XCB
#include <xcb/xcb.h>
#endif

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;

#ifdef VEXMIRE_HAVE_XCB

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> owned(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// A client connection to the test's X server: just enough to find windows by name, read
// their titles and ask them to close.
class XClient
{
public:
    explicit XClient(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool isConnected() const { return m_root != 0; }

    xcb_atom_t atom(const char *name)
    {
        const auto reply = owned(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        const auto reply = owned(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        if (!reply)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get()));
    }

    QString title(xcb_window_t window)
    {
        const QByteArray name = property(window, atom("_NET_WM_NAME"));
        return QString::fromUtf8(name.isEmpty() ? property(window, XCB_ATOM_WM_NAME) : name);
    }

    // The mapped top-level windows of a program, by the program name in WM_CLASS.
    QList<xcb_window_t> windowsOf(const QByteArray &program)
    {
        QList<xcb_window_t> found;
        const auto tree
            = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto attributes = owned(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            // WM_CLASS holds the instance and the class name, each ended by NUL.
            if (property(children[i], XCB_ATOM_WM_CLASS).split('\0').contains(program))
                found.append(children[i]);
        }
        return found;
    }

    // The window's place on the screen and its size.
    std::optional<QRect> geometry(xcb_window_t window)
    {
        const auto size
            = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        const auto place = owned(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
        if (!size || !place)
            return std::nullopt;
        return QRect(place->dst_x, place->dst_y, size->width, size->height);
    }

    // What a window manager sends when the user clicks the close box.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(
            m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

#endif // VEXMIRE_HAVE_XCB

// Polls until the condition holds or the time is up.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = kWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realProgramOnX()
    {
#ifndef VEXMIRE_HAVE_XCB
        VEXMIRE_REQUIRE_FACILITY(
            u"Built without the xcb headers (Debian package libxcb1-dev): cannot talk to an X server."_s);
#else
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        VEXMIRE_REQUIRE_FACILITY(xvfb.isEmpty()
                ? u"Xvfb is not installed (Debian package xvfb): the smoke test needs a real X server."_s
                : QString());
        const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        VEXMIRE_REQUIRE_FACILITY(xdotool.isEmpty()
                ? u"xdotool is not installed (Debian package xdotool): the smoke test needs it to click."_s
                : QString());
        const QString program = test::binFolder() + u"vexmire-commander"_s;
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString programFolder = dir.filePath(u"program"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"program"_s));
        const QString definition = dir.filePath(u"my games.vxn"_s);
        GameTable table;
        table.Games.append(
            test::entry(u"Skyrace"_s, u"/roms/sky.bin"_s, QString(), u"SKYRACE"_s, u"F8"_s, u"std"_s));
        table.Games.append(test::entry(u"Tunnel Run"_s, u"/roms/tun.bin"_s, QString(), u"TUNNEL"_s, u"E0"_s));
        QVERIFY(writeDefinitionFile(definition, table));
        const QString second = dir.filePath(u"second.vxn"_s);
        GameTable secondTable;
        secondTable.Games.append(test::entry(u"Canyon"_s, u"/roms/canyon.bin"_s));
        QVERIFY(writeDefinitionFile(second, secondTable));
        const QByteArray secondBytes = test::readFile(second);
        // The entry editor opens only where the module folders are.
        QVERIFY(QDir(programFolder).mkdir(u"banking"_s));
        QVERIFY(QDir(programFolder).mkdir(u"startup"_s));
        // File > Open recent offers the second definition from the start.
        {
            QSettings recent(
                dir.filePath(u"config/vexmire-commander/vexmire-commander.conf"_s), QSettings::IniFormat);
            recent.setValue(u"recentDefinitions"_s, QStringList { second });
        }

        // The server picks a free display itself and says which.
        QProcess server;
        server.start(xvfb,
            { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s });
        const auto stopServer = qScopeGuard([&server] {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished(5000);
        });
        QVERIFY2(server.waitForStarted(kWaitMs), qPrintable(server.errorString()));
        QByteArray displayNumber;
        QVERIFY2(waitUntil([&] {
            server.waitForReadyRead(100);
            displayNumber += server.readAllStandardOutput();
            return displayNumber.contains('\n') || server.state() != QProcess::Running;
        }),
            "Xvfb did not say its display");
        QVERIFY2(displayNumber.contains('\n'), server.readAllStandardError().constData());
        const QByteArray display = ':' + displayNumber.trimmed();

        XClient x(display);
        QVERIFY2(x.isConnected(), display.constData());

        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, QString::fromLatin1(display));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"VEXMIRE_PROGRAM_FOLDER"_s, programFolder);
        // The recent definitions go to a settings folder of the test's own.
        environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        environment.remove(u"XAUTHORITY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The name's two words as two arguments: the program joins them with a space.
        const qsizetype space = definition.indexOf(u' ');
        app.start(program, { definition.left(space), definition.mid(space + 1) });
        const auto stopApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        });
        QVERIFY2(app.waitForStarted(kWaitMs), qPrintable(app.errorString()));

        xcb_window_t frame = 0;
        QVERIFY2(waitUntil([&] {
            for (xcb_window_t window : x.windowsOf("vexmire-commander")) {
                if (x.title(window) == u"Vexmire Commander")
                    frame = window;
            }
            return frame != 0 || app.state() == QProcess::NotRunning;
        }),
            "no frame \"Vexmire Commander\" appeared");
        QVERIFY2(frame != 0, "the program ended before showing its frame");
        // The menu entry's StartupWMClass is one of the frame's WM_CLASS names, so that the
        // desktop matches the window to its entry.
        QFile entry(test::dataFolder() + u"../../packaging/org.vexmire.commander.desktop"_s);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray entryText = entry.readAll();
        const qsizetype key = entryText.indexOf("\nStartupWMClass=");
        QVERIFY2(key >= 0, "the desktop entry has no StartupWMClass");
        const QByteArray startupClass = entryText.mid(key + 16).split('\n').first();
        const QByteArray wmClass = x.property(frame, XCB_ATOM_WM_CLASS);
        QVERIFY2(wmClass.split('\0').contains(startupClass),
            qPrintable(u"StartupWMClass=%1, WM_CLASS %2"_s.arg(
                QString::fromUtf8(startupClass), QString::fromUtf8(wmClass).replace(u'\0', u' '))));
        // The frame is the only top-level window: no message box came up.
        QCOMPARE(x.windowsOf("vexmire-commander").size(), 1);

        // The definition windows live inside the frame, where X cannot see them: what the
        // keys did shows in the files saved, and a maximised window's caption in the frame's
        // title.
        const std::optional<QRect> place = x.geometry(frame);
        QVERIFY(place);
        const double dpi = place->width() * 1440.0 / 9285.0;
        const int workspaceTop = place->height() - int(std::lround(7905 * dpi / 1440.0));
        QVERIFY2(workspaceTop > 0 && workspaceTop < 80, qPrintable(QString::number(workspaceTop)));
        const auto xdo = [&](const QStringList &arguments) {
            QProcess run;
            QProcessEnvironment runEnvironment;
            runEnvironment.insert(u"DISPLAY"_s, QString::fromLatin1(display));
            run.setProcessEnvironment(runEnvironment);
            run.start(xdotool, arguments);
            return run.waitForFinished(kWaitMs) && run.exitCode() == 0;
        };
        // Keys one after the other, with time for the program to follow.
        const auto keys = [&](const QStringList &names) {
            QStringList arguments;
            for (const QString &name : names)
                arguments << u"key"_s << name << u"sleep"_s << u"0.25"_s;
            return xdo(arguments);
        };
        // A click on "File", the first menu. The menus carry no access keys: the keyboard
        // goes on from there (Right to the next menu; Up from the bottom of a menu, which
        // reaches the same item whether or not the menu opened with its first item active).
        // At 28 pixels it is hit also when a maximised window's icon stands before it.
        const QPoint fileMenu = place->topLeft() + QPoint(28, workspaceTop / 2);
        const auto openFileMenu = [&] {
            return xdo({ u"mousemove"_s, QString::number(fileMenu.x()), QString::number(fileMenu.y()),
                u"sleep"_s, u"0.3"_s, u"click"_s, u"1"_s, u"sleep"_s, u"0.4"_s });
        };
        const auto entriesOf = [](const QString &file) {
            const auto read = readDefinitionFile(file);
            return read ? test::menuTexts(read->table) : QStringList { u"unreadable"_s };
        };

        // File > Open recent > the second definition (the first one opened is listed above it).
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Down"_s, u"Down"_s, u"Down"_s, u"Right"_s, u"Up"_s, u"Return"_s }));
        // Window > Tile, then Window > the first definition, which makes it the active one.
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Right"_s, u"Right"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s }));
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Right"_s, u"Right"_s, u"Up"_s, u"Up"_s, u"Return"_s }));
        // In its list: the first line selected (Down, Up: whether or not a line was current
        // before), moved down by Ctrl+Down, then File > Save.
        QVERIFY(keys({ u"Down"_s, u"Up"_s, u"ctrl+Down"_s }));
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s }));
        QVERIFY2(waitUntil([&] {
            return entriesOf(definition) == QStringList { u"Tunnel Run"_s, u"Skyrace"_s };
        }),
            qPrintable(entriesOf(definition).join(u", "_s)));
        QCOMPARE(test::readFile(second), secondBytes);
        QCOMPARE(x.windowsOf("vexmire-commander").size(), 1);

        // Enter edits the selected entry: the entry editor comes up, with the keyboard on its
        // Cancel button, which Enter presses.
        QVERIFY(keys({ u"Return"_s }));
        xcb_window_t editor = 0;
        QVERIFY2(waitUntil([&] {
            for (xcb_window_t window : x.windowsOf("vexmire-commander")) {
                if (window != frame)
                    editor = window;
            }
            return editor != 0;
        }),
            "Enter opened no entry editor");
        QCOMPARE(x.title(editor), u" "_s);
        QVERIFY(keys({ u"Return"_s }));
        QVERIFY2(waitUntil([&] { return x.windowsOf("vexmire-commander").size() == 1; }),
            "the editor stayed open");
        // Delete deletes the selected entry.
        QVERIFY(keys({ u"Delete"_s }));
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s }));
        QVERIFY2(waitUntil([&] { return entriesOf(definition) == QStringList { u"Tunnel Run"_s }; }),
            qPrintable(entriesOf(definition).join(u", "_s)));
        QCOMPARE(test::readFile(second), secondBytes);

        // Window > Cascade puts the active window at the workspace's top left; a double-click
        // on its title bar maximises it, and its caption joins the frame's title.
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Right"_s, u"Right"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Return"_s }));
        const auto titled = [&](const QString &shown) {
            return waitUntil(
                [&] { return x.title(frame) == u"Vexmire Commander - [%1]"_s.arg(shown); }, 8000);
        };
        bool maximised = false;
        for (int down : { 8, 12, 5 }) {
            const QPoint titleBar
                = place->topLeft() + QPoint(int(std::lround(1500 * dpi / 1440.0)), workspaceTop + down);
            QVERIFY(xdo({ u"mousemove"_s, QString::number(titleBar.x()), QString::number(titleBar.y()),
                u"sleep"_s, u"0.3"_s, u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s }));
            if (titled(definition)) {
                maximised = true;
                break;
            }
        }
        QVERIFY2(maximised, qPrintable(u"frame title: "_s + x.title(frame)));
        // Window > the second definition: it takes the first one's place, maximised too.
        QVERIFY(openFileMenu());
        QVERIFY(keys({ u"Right"_s, u"Right"_s, u"Up"_s, u"Return"_s }));
        QVERIFY2(titled(second), qPrintable(u"frame title: "_s + x.title(frame)));

        // Closing the frame ends the program normally and stores the (empty) destination.
        QVERIFY(!QFileInfo::exists(programFolder + u"/settings.dat"_s));
        x.askToClose(frame);
        QVERIFY2(app.waitForFinished(kWaitMs), "the program did not end after its frame was closed");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(test::readFile(programFolder + u"/settings.dat"_s), QByteArray("\r\n"));
#endif
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
