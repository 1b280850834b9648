// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "core/definition/DefinitionFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

namespace {

// A UDisks2 service that refuses every call and then goes on talking to the caller alone, so
// that the caller's D-Bus thread is still at work as the caller ends.
class RefusingService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        connection.send(message.createErrorReply(u"org.freedesktop.UDisks2.Error.Failed"_qs, u"Refused"_qs));
        QList<QDBusObjectPath> devices;
        for (int i = 0; i < 20; ++i)
            devices.append(QDBusObjectPath(u"/org/freedesktop/UDisks2/block_devices/loop%1"_qs.arg(i)));
        for (int i = 0; i < 3000; ++i) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(message.service(),
                u"/org/freedesktop/UDisks2"_qs, u"org.freedesktop.UDisks2.Manager"_qs, u"Devices"_qs);
            signal << QVariant::fromValue(devices);
            connection.send(signal);
        }
        return true;
    }
};

} // namespace

// Without a UDisks2 service, or with one that refuses: the drives come from the mount table,
// and an eject that cannot happen is refused before the card is touched.
class TestDrivesCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_root;

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_root + u"program"_qs, args, m_work.path());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_root = test::folder(m_work.path());
        // A bus address where nothing listens stands for a machine without the service.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", (u"unix:path="_qs + m_root + u"no-bus"_qs).toUtf8());
        test::writeFile(m_root + u"program/banking/F8.bnk"_qs, "f8");
        QVERIFY(QDir().mkpath(m_root + u"program/startup"_qs));
        test::writeFile(m_root + u"roms/pit.bin"_qs, "pitfall image");
        GameTable table;
        table.Games.append(test::entry(u"Pitfall"_qs, m_root + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_qs, table).ok());
    }

    void drivesComeFromTheMountTable()
    {
        const auto run = cli({ u"drives"_qs });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.startsWith("No UDisks2 service answers (")
                && run.err.endsWith("): the drives come from the mount table, without labels, and none can be ejected.\n"),
            run.err.constData());
        const QList<QByteArray> lines = run.out.split('\n');
        // The root first, its room known, its label and kind not.
        const QList<QByteArray> root = lines.value(0).split('\t');
        QCOMPARE(root.size(), 6);
        QCOMPARE(root.at(0), QByteArray("/"));
        QCOMPARE(root.at(1), QByteArray());
        QVERIFY(root.at(2).toLongLong() > 0);
        QCOMPARE(root.at(4), QByteArray());
    }

    void ejectWithoutTheServiceIsRefusedUpFront_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("burn") << u"burn"_qs;
        QTest::newRow("update") << u"update"_qs;
    }
    void ejectWithoutTheServiceIsRefusedUpFront()
    {
        QFETCH(QString, command);
        const QString card = m_root + command + u"-card"_qs;
        QVERIFY(QDir().mkpath(card));
        const auto run = cli({ command, u"games.vxn"_qs, card, u"--eject"_qs });
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("The card cannot be ejected when done: no UDisks2 service answers (")
                && run.err.endsWith("). Nothing was changed.\n"),
            run.err.constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(QDir(card).isEmpty());
    }

    // Only the CLI's own words reach standard error, however the program's end meets QtDBus's
    // thread (it once added "Trying to construct an instance of an invalid type" lines); the
    // meeting is a race, hence the runs.
    void aRefusingServiceLeavesTheCliItsOwnWords()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_qs);
        VEXMIRE_REQUIRE_FACILITY(daemon.isEmpty() ? u"dbus-daemon is missing (Debian package dbus-daemon)."_qs : QString());
        const QString socket = m_root + u"refusing-bus"_qs;
        QProcess bus;
        bus.start(daemon, { u"--session"_qs, u"--nofork"_qs, u"--nopidfile"_qs, u"--address=unix:path="_qs + socket });
        QVERIFY(bus.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(socket));
        RefusingService service;
        QDBusConnection connection = QDBusConnection::connectToBus(u"unix:path="_qs + socket, u"refusing"_qs);
        QVERIFY(connection.registerService(u"org.freedesktop.UDisks2"_qs));
        QVERIFY(connection.registerVirtualObject(u"/org/freedesktop/UDisks2"_qs, &service, QDBusConnection::SubPath));
        const QByteArray noBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", (u"unix:path="_qs + socket).toUtf8());
        const QString card = m_root + u"refused-card"_qs;
        QVERIFY(QDir().mkpath(card));
        for (int i = 0; i < 100; ++i) {
            // Not runCli(): it would hold this thread, which answers for the service.
            QProcess run;
            run.setWorkingDirectory(m_work.path());
            run.start(test::cliProgram(),
                { u"--program-folder"_qs, m_root + u"program"_qs, u"burn"_qs, u"games.vxn"_qs, card, u"--eject"_qs });
            QTRY_COMPARE_WITH_TIMEOUT(run.state(), QProcess::NotRunning, 30000);
            QCOMPARE(run.readAllStandardError(),
                QByteArray("The card cannot be ejected when done: no UDisks2 service answers (Refused). Nothing was changed.\n"));
            QCOMPARE(run.exitCode(), 1);
        }
        QVERIFY(QDir(card).isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", noBus);
        QDBusConnection::disconnectFromBus(u"refusing"_qs);
        bus.kill();
        bus.waitForFinished();
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestDrivesCli)
#include "tst_drives_cli.moc"
