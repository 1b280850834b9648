// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CardImage.h"
#include "support/TestSupport.h"
#include "support/UDisksSession.h"

#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vexmire;

// Runs the command-line program against two loop-device cards and holds its answers against what
// df, lsblk, findmnt and udisksctl say of the same devices. initTestCase() starts the UDisks
// session, adds both cards and writes the program folder, the ROM and the definition that the
// burns read. The listing test comes first because it needs both cards mounted. Each burn test
// then keeps to a card of its own, since an ejected card has no mount point until it is mounted
// again.
class TestUDisksDrives : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Names are appended to it without a separator, so it has to end in a slash.
    QString m_root;
    test::UDisksSession m_session;
    // Labels of this run's own: the machine's own udevd, where one runs, links each card by
    // its label in /dev.
    const QString m_cardLabel = test::UDisksSession::labelOfThisRun(u"VEXCARD"_qs);
    const QString m_otherLabel = test::UDisksSession::labelOfThisRun(u"VEXTWO"_qs);
    QString m_card; // m_cardLabel's loop device
    QString m_other; // m_otherLabel's

    test::ProcessResult cli(const QStringList &args)
    {
        return test::runCli(m_root + u"program"_qs, args, m_work.path());
    }

    // Mount point, label, size, free, removable, device: the line of `drives` for a device.
    QStringList drivesLineOf(const QByteArray &out, const QString &device)
    {
        // The piece after the last newline is empty and splits into a single field. The size check
        // passes over it and keeps at(5) within range.
        for (const QByteArray &line : out.split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(u'\t');
            if (fields.size() == 6 && fields.at(5) == device)
                return fields;
        }
        // An empty list means the device was not listed; the caller compares the size with 6
        // before it reads a field.
        return {};
    }

    // What df and lsblk say of the mounted device: size and available bytes, each twice.
    QList<qint64> roomBySystemTools(const QString &mountPoint, const QString &device)
    {
        const auto df = test::runTool(u"df"_qs, { u"-B1"_qs, u"--output=size,avail"_qs, mountPoint });
        const auto lsblk = test::runTool(u"lsblk"_qs, { u"-b"_qs, u"-n"_qs, u"-o"_qs, u"FSSIZE,FSAVAIL"_qs, device });
        // df prints a heading first, so the figures are on the line at index 1; simplified()
        // strips the padding, so "  1000   900" becomes "1000" and "900". If the tool fails,
        // value() gives empty strings, which turn into 0.
        const QStringList dfFields = QString::fromUtf8(df.out).split(u'\n').value(1).simplified().split(u' ');
        const QStringList lsblkFields = QString::fromUtf8(lsblk.out).simplified().split(u' ');
        // Indexes 0 and 1 are df's size and available bytes, 2 and 3 are lsblk's.
        return { dfFields.value(0).toLongLong(), dfFields.value(1).toLongLong(), lsblkFields.value(0).toLongLong(),
            lsblkFields.value(1).toLongLong() };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs none of the other tests when initTestCase() skips or fails, so they need no
        // check of their own.
        VEXMIRE_REQUIRE_FACILITY(test::UDisksSession::missing());
        QVERIFY(m_work.isValid());
        m_root = test::folder(m_work.path());
        const QString problem = m_session.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QString cardProblem;
        m_card = m_session.addCard(m_cardLabel, 64, cardProblem);
        QVERIFY2(!m_card.isEmpty(), qPrintable(cardProblem));
        // A size other than the first card's, so that figures given for the wrong card do not
        // match.
        m_other = m_session.addCard(m_otherLabel, 48, cardProblem);
        QVERIFY2(!m_other.isEmpty(), qPrintable(cardProblem));

        test::writeFile(m_root + u"program/banking/F8.bnk"_qs, "f8 module");
        QVERIFY(QDir().mkpath(m_root + u"program/startup"_qs));
        test::writeFile(m_root + u"roms/pit.bin"_qs, QByteArray(40000, 'p'));
        GameTable table;
        table.Games.append(test::entry(u"Pitfall"_qs, m_root + u"roms/pit.bin"_qs, QString(), u"PIT"_qs, u"F8"_qs));
        QVERIFY(writeDefinitionFile(m_root + u"games.vxn"_qs, table).ok());
    }

    void drivesNameTheCardsWithTheirRoom()
    {
        const auto run = cli({ u"drives"_qs });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const auto json = cli({ u"drives"_qs, u"--json"_qs });
        QCOMPARE(json.exitCode, 0);
        QJsonParseError parsed;
        const QJsonObject document = QJsonDocument::fromJson(json.out, &parsed).object();
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        QCOMPARE(document.value(u"source"_qs).toString(), u"udisks2"_qs);

        for (const auto &[device, label] : { std::pair { m_card, m_cardLabel }, std::pair { m_other, m_otherLabel } }) {
            const QString mountPoint = m_session.mountPointOf(device);
            QVERIFY(!mountPoint.isEmpty());
            const QStringList line = drivesLineOf(run.out, device);
            QCOMPARE(line.size(), 6);
            QCOMPARE(line.at(0), mountPoint);
            QCOMPARE(line.at(1), label);
            QCOMPARE(line.at(4), u"removable"_qs);
            // The figures are compared to the byte although df and lsblk run after the program, so
            // nothing may write to a card in between.
            const QList<qint64> room = roomBySystemTools(mountPoint, device);
            QVERIFY(room.at(0) > 0);
            QCOMPARE(line.at(2).toLongLong(), room.at(0));
            QCOMPARE(line.at(3).toLongLong(), room.at(1));
            QCOMPARE(line.at(2).toLongLong(), room.at(2));
            QCOMPARE(line.at(3).toLongLong(), room.at(3));

            // Stays empty if no drive has this device, and the mount point comparison below then
            // fails.
            QJsonObject entry;
            for (const QJsonValue &value : document.value(u"drives"_qs).toArray()) {
                if (value.toObject().value(u"device"_qs).toString() == device)
                    entry = value.toObject();
            }
            QCOMPARE(entry.value(u"mount_point"_qs).toString(), mountPoint);
            QCOMPARE(entry.value(u"label"_qs).toString(), label);
            // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far
            // above these sizes.
            QCOMPARE(qint64(entry.value(u"size"_qs).toDouble()), room.at(0));
            QCOMPARE(qint64(entry.value(u"free"_qs).toDouble()), room.at(1));
            QCOMPARE(entry.value(u"removable"_qs).toBool(), true);
        }
    }

    void burnEjectsTheCard()
    {
        // Read before the burn, because the eject leaves the device without a mount point.
        const QString mountPoint = m_session.mountPointOf(m_card);
        QVERIFY(!mountPoint.isEmpty());
        const auto run = cli({ u"burn"_qs, u"games.vxn"_qs, mountPoint, u"--eject"_qs });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, "Burn complete. \"" + m_cardLabel.toUtf8() + "\" can be removed.\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(m_session.mountPointOf(m_card), QString());
        // findmnt reads the system's mount table, so this does not rest on UDisks' own word.
        QVERIFY(test::runTool(u"findmnt"_qs, { u"--source"_qs, m_card }).out.isEmpty());
        const auto info = m_session.udisksctl({ u"info"_qs, u"-b"_qs, m_card });
        // Keeps what follows the interface's heading. The pattern then wants a MountPoints line
        // with nothing but spaces after the colon; without the heading the text is empty and the
        // check fails.
        const QString filesystem = QString::fromUtf8(info.out).section(u"org.freedesktop.UDisks2.Filesystem:"_qs, 1);
        QVERIFY2(filesystem.contains(QRegularExpression(u"\\n +MountPoints: *\\n"_qs)), info.out.constData());

        // What was burned is on the card once it is mounted again.
        const QString problem = m_session.mount(m_card);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto check = cli({ u"check"_qs, u"games.vxn"_qs, m_session.mountPointOf(m_card) });
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));
        QCOMPARE(check.exitCode, 0);
    }

    void busyCardIsNotEjected()
    {
        const QString mountPoint = m_session.mountPointOf(m_other);
        QVERIFY(!mountPoint.isEmpty());
        // An open file keeps the file system busy, so it cannot be unmounted while holder is open.
        QFile holder(mountPoint + u"holder.txt"_qs);
        QVERIFY(holder.open(QIODevice::WriteOnly));
        const auto run = cli({ u"burn"_qs, u"games.vxn"_qs, mountPoint, u"--eject"_qs });
        QCOMPARE(run.out, QByteArray());
        // The reason between the colon and the end may vary. Ruling out ".." catches a reason that
        // brings its own full stop and gets a second one.
        QVERIFY2(run.err.startsWith("Burn complete, but \"" + m_otherLabel.toUtf8() + "\" could not be ejected: ") && run.err.endsWith(".\n")
                && !run.err.contains(".."),
            run.err.constData());
        // The burn itself succeeded, yet a failed eject alone makes the exit code 1.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(m_session.mountPointOf(m_other), mountPoint);
        // The files are complete despite the failed eject, and the extra holder.txt does not count
        // as a mismatch.
        const auto check = cli({ u"check"_qs, u"games.vxn"_qs, mountPoint });
        QCOMPARE(check.out, QByteArray("The card matches the definition.\n"));

        // Once nothing holds it, an update ejects it.
        holder.close();
        const auto update = cli({ u"update"_qs, u"games.vxn"_qs, mountPoint, u"--eject"_qs });
        QCOMPARE(update.err, QByteArray());
        // The burn above already wrote both files, so nothing is copied; 0 deleted shows that
        // holder.txt is left alone.
        QCOMPARE(update.out,
            "Update complete: 0 copied, 2 kept, 0 deleted. \"" + m_otherLabel.toUtf8() + "\" can be removed.\n");
        QCOMPARE(update.exitCode, 0);
        QCOMPARE(m_session.mountPointOf(m_other), QString());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestUDisksDrives)
#include "tst_udisks_drives.moc"
