// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString probe()
{
    return QStringLiteral(VEXMIRE_TEST_RUN_PROBE);
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

// Runs a program with the environment variable CI set to `ci`, or without it, the way CTest
// would start it.
Run run(const QString &program, const QStringList &arguments, const std::optional<QString> &ci,
    const QString &workingFolder = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"CI"_s);
    if (ci)
        environment.insert(u"CI"_s, *ci);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(120000))
        return result;
    // A crash (qFatal aborts) counts as exit -1, with what it said.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

} // namespace

// The exit status every test executable gives CTest (support/TestRun.h), seen from outside on
// a probe whose rows pass, skip for a missing facility, or fail.
class TestTestRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("ciSet");
        QTest::addColumn<QString>("ci");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");

        QTest::newRow("all pass") << QStringList { u"passes"_s } << false << QString() << 0
                                  << QByteArray("PASS   : ");
        QTest::newRow("a skip beside a pass")
            << QStringList { u"passes"_s, u"missingFacility"_s } << false << QString() << 77
            << QByteArray("SKIP   : TestRunProbe::missingFacility() Not "
                          "installed: the probe's imaginary tool.");
        QTest::newRow("a failure beside a skip")
            << QStringList { u"missingFacility"_s, u"fails"_s } << false << QString() << 1
            << QByteArray("FAIL!  : TestRunProbe::fails() this row fails on purpose");
        QTest::newRow("a skip where CI is set")
            << QStringList { u"passes"_s, u"missingFacility"_s } << true << u"true"_s << 1
            << QByteArray("FAIL!  : TestRunProbe::missingFacility() Missing where CI is set: Not installed: "
                          "the probe's imaginary tool.");
        QTest::newRow("CI set but empty") << QStringList { u"missingFacility"_s } << true << QString() << 77
                                          << QByteArray("SKIP   : TestRunProbe::missingFacility()");
    }

    void exitStatus()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, ciSet);
        QFETCH(QString, ci);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        const Run result = run(probe(), rows, ciSet ? std::optional(ci) : std::nullopt);
        QVERIFY2(result.output.contains(said), result.output.constData());
        QCOMPARE(result.exitCode, exitCode);
    }

    // CTest itself, on the registration that vexmire_add_test makes: the run fails when a row
    // fails beside a skipped one, and a probe that only skipped is listed as skipped.
    void ctestCountsAFailureBesideASkipAsFailed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(u"CTestTestfile.cmake"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray program = QFile::encodeName(probe());
        file.write("add_test(skip_and_fail \"" + program
            + "\" missingFacility fails)\n"
              "set_tests_properties(skip_and_fail PROPERTIES SKIP_RETURN_CODE 77)\n"
              "add_test(skip_only \""
            + program
            + "\" passes missingFacility)\n"
              "set_tests_properties(skip_only PROPERTIES SKIP_RETURN_CODE 77)\n");
        file.close();

        const Run result
            = run(QStringLiteral(VEXMIRE_CTEST_COMMAND), { u"--no-tests=error"_s }, std::nullopt, dir.path());
        QVERIFY2(result.exitCode != 0, result.output.constData());
        QVERIFY2(
            result.output.contains("skip_and_fail ....................***Failed"), result.output.constData());
        QVERIFY2(result.output.contains("skip_only ........................***Skipped"),
            result.output.constData());
        QVERIFY2(
            result.output.contains("50% tests passed, 1 tests failed out of 2"), result.output.constData());
    }

    // A test registered with MOUNTS mounts in a namespace of its own: the other tests, which
    // list the drives, never see its volumes come and go.
    void mountsOfAMountingTestStayWithin()
    {
        QProcess probe;
        probe.start(QStringLiteral(VEXMIRE_MOUNT_PROBE), QStringList());
        QVERIFY(probe.waitForStarted());
        QByteArray said;
        const auto mountedLine = [&said] {
            const qsizetype at = said.indexOf("MOUNTED ");
            return at >= 0 && said.indexOf('\n', at) > at;
        };
        while (!mountedLine() && probe.state() == QProcess::Running && probe.waitForReadyRead(30000))
            said += probe.readAllStandardOutput();
        if (!mountedLine()) {
            probe.closeWriteChannel();
            probe.waitForFinished();
            const QByteArray output = said + probe.readAll();
            if (probe.exitCode() == vexmire::test::SkipExitCode)
                VEXMIRE_REQUIRE_FACILITY(u"The probe could not mount: "_s + QString::fromLocal8Bit(output));
            QFAIL(output.constData());
        }
        const qsizetype at = said.indexOf("MOUNTED ") + 8;
        // Without its trailing separator, as the mount table names it.
        const QByteArray mountPoint = said.mid(at, said.indexOf('\n', at) - at).chopped(1);
        const auto mountTable = [](const QString &path) {
            QFile table(path);
            return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        };
        const QByteArray theirs = mountTable(u"/proc/%1/mounts"_s.arg(probe.processId()));
        const QByteArray ours = mountTable(u"/proc/self/mounts"_s);
        probe.write("\n");
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(30000));
        QVERIFY2(theirs.contains(" " + mountPoint + " tmpfs "), theirs.constData());
        QVERIFY2(!ours.contains(mountPoint), ours.constData());
        QCOMPARE(probe.exitCode(), 0);
    }

    // One that mounts without being registered with MOUNTS is stopped before it mounts.
    void undeclaredMountingTestIsStopped()
    {
        const Run result = run(QStringLiteral(VEXMIRE_UNDECLARED_MOUNT_PROBE), {}, std::nullopt);
        QVERIFY2(result.output.contains("A test volume mounts a volume, but this test is not registered with "
                                        "MOUNTS (vexmire_add_test in tests/CMakeLists.txt)"),
            result.output.constData());
        QVERIFY2(!result.output.contains("MOUNTED"), result.output.constData());
    }
};

VEXMIRE_TEST_GUILESS_MAIN(TestTestRun)
#include "tst_test_run.moc"
