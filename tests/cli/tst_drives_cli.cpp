// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

// Without a UDisks2 service: the drives come from the mount table, and an eject that cannot
// happen is refused before the card is touched.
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
};

VEXMIRE_TEST_GUILESS_MAIN(TestDrivesCli)
#include "tst_drives_cli.moc"
