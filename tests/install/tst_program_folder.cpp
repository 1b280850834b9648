// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ProgramFolder.h"

#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vexmire;
using namespace Qt::StringLiterals;

namespace {

// A small stand-in for the installed sample folder.
void writeSamples(const QString &folder)
{
    // The file names are joined by plain concatenation, so the folder passed in must end with a
    // separator. The banking and startup folders are not made here first; the writes rely on
    // test::writeFile to make them.
    test::writeFile(folder + u"vxmmasterlist.txt"_s, "Skyrace\tSKYRACE\tx\tSCHEMEA\tSTARTA\n");
    test::writeFile(folder + u"banking/SCHEMEA.bnk"_s, "bank A");
    test::writeFile(folder + u"startup/STARTA.str"_s, "start A");
}

// Lists files by path relative to the folder, going down recursively: SCHEMEA.bnk inside banking
// comes back as banking/SCHEMEA.bnk. A folder appears only through its contents, so an empty one
// leaves no trace in the list. Symbolic links are listed by name and never followed, even when
// they point to a folder.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDir dir(folder);
    // Hidden entries are included so that stray leftovers show up too. QDir::System is needed
    // because QDir otherwise leaves out links whose target does not exist, and one test plants
    // such a link. Sorting by name gives a fixed order that tests can compare whole lists against.
    const auto entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString &inner : filesUnder(entry.filePath()))
                files.append(entry.fileName() + u'/' + inner);
        } else {
            files.append(entry.fileName());
        }
    }
    return files;
}

} // namespace

// Runs findProgramFolder against a throwaway folder tree that is rebuilt for each test and each
// data row, so no case sees files from another. Every place the search may look at is passed in
// through ProgramFolderPlaces and points under m_root, apart from the rows and the test that pass
// a relative path on purpose.
class TestProgramFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root; // with a trailing separator

    // Plain concatenation: the argument must not start with a slash, and a trailing slash in it is
    // kept, which matters where whole paths are compared.
    QString path(const QString &relative) const { return m_root + relative; }

    // Leaves option and environment unset, so the search falls through to the later choices. With
    // the empty bin folder from init, that means data/vexmire-commander/.
    ProgramFolderPlaces places() const
    {
        ProgramFolderPlaces p;
        p.executableFolder = path(u"bin"_s);
        p.dataHome = path(u"data"_s);
        p.home = path(u"home"_s);
        p.samples = path(u"share/program-folder"_s);
        return p;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. A failed check here keeps
    // that test from running.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = test::folder(m_dir->path());
        // The folder exists but is empty, so it does not count as a program folder until a test
        // puts something in it.
        QVERIFY(QDir().mkpath(path(u"bin"_s)));
        writeSamples(path(u"share/program-folder/"_s));
    }

    // --- which folder ---

    void whichFolder_data()
    {
        // Each row below must stream its values in this column order and with these types.
        // Expected paths are relative to m_root and end with a slash.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QStringList>("besideExecutable");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expected");
        const QStringList masterList { u"vxmmasterlist.txt"_s };
        // The later candidates are filled in as well, so the row proves precedence: opt/ wins
        // although env, a master list in bin and data are all on offer.
        QTest::newRow("option first") << u"opt"_s << u"env"_s << masterList << u"data"_s << u"opt/"_s;
        QTest::newRow("then the environment")
            << QString() << u"env"_s << masterList << u"data"_s << u"env/"_s;
        QTest::newRow("executable's folder with the master list")
            << QString() << QString() << masterList << u"data"_s << u"bin/"_s;
        QTest::newRow("executable's folder with a banking folder")
            << QString() << QString() << QStringList { u"banking/"_s } << u"data"_s << u"bin/"_s;
        QTest::newRow("names ignoring case")
            << QString() << QString() << QStringList { u"BANKING/"_s } << u"data"_s << u"bin/"_s;
        // Only the missing trailing slash sets this apart from the banking row above: whichFolder
        // then writes a file instead of making a folder.
        QTest::newRow("a file named banking is no module folder")
            << QString() << QString() << QStringList { u"banking"_s } << u"data"_s
            << u"data/vexmire-commander/"_s;
        QTest::newRow("settings.dat alone: the data folder")
            << QString() << QString() << QStringList { u"settings.dat"_s } << u"data"_s
            << u"data/vexmire-commander/"_s;
        QTest::newRow("no XDG_DATA_HOME: ~/.local/share")
            << QString() << QString() << QStringList() << QString()
            << u"home/.local/share/vexmire-commander/"_s;
        QTest::newRow("a relative XDG_DATA_HOME is ignored")
            << QString() << QString() << QStringList() << u"relative/data"_s
            << u"home/.local/share/vexmire-commander/"_s;
    }

    void whichFolder()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QStringList, besideExecutable);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        for (const QString &name : besideExecutable) {
            if (name.endsWith(u'/'))
                QVERIFY(QDir().mkpath(path(u"bin/"_s + name)));
            else
                test::writeFile(path(u"bin/"_s + name), "");
        }
        ProgramFolderPlaces p = places();
        // An empty value must stay empty to mean "not given"; path() would turn it into m_root
        // itself, a real folder.
        p.option = option.isEmpty() ? QString() : path(option);
        p.environment = environment.isEmpty() ? QString() : path(environment);
        // The relative value goes through untouched, since path() would make it absolute and the
        // row would no longer test anything.
        p.dataHome = dataHome.isEmpty() || dataHome.startsWith(u"relative"_s) ? dataHome : path(dataHome);

        const ProgramFolder found = findProgramFolder(p);
        QCOMPARE(found.path, path(expected));
        QCOMPARE(found.prepared.message(), QString());
    }

    void relativeOptionIsMadeAbsolute()
    {
        // The working directory belongs to the whole process. It is put back before the
        // comparison, because a failing QCOMPARE returns at once and would leave later tests in
        // the wrong folder.
        const QString working = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        ProgramFolderPlaces p = places();
        p.option = u"mine"_s;
        const ProgramFolder found = findProgramFolder(p);
        QDir::setCurrent(working);
        QCOMPARE(found.path, path(u"mine/"_s));
    }

    // --- the first start ---

    void firstStartCopiesTheSamples()
    {
        const ProgramFolder found = findProgramFolder(places());
        QCOMPARE(found.prepared.message(), QString());
        const QString folder = path(u"data/vexmire-commander/"_s);
        QCOMPARE(found.path, folder);
        QCOMPARE(filesUnder(folder),
            (QStringList { u"banking/SCHEMEA.bnk"_s, u"startup/STARTA.str"_s, u"vxmmasterlist.txt"_s }));
        QCOMPARE(test::readFile(folder + u"vxmmasterlist.txt"_s),
            QByteArray("Skyrace\tSKYRACE\tx\tSCHEMEA\tSTARTA\n"));
        QCOMPARE(test::readFile(folder + u"banking/SCHEMEA.bnk"_s), QByteArray("bank A"));
        QCOMPARE(test::readFile(folder + u"startup/STARTA.str"_s), QByteArray("start A"));

        // Once it is a program folder, a sample the user removed stays removed.
        QVERIFY(QFile::remove(folder + u"startup/STARTA.str"_s));
        // The second search finds the folder with its master list and banking files still there,
        // and must return it without filling the gap.
        QCOMPARE(findProgramFolder(places()).path, folder);
        QVERIFY(!QFileInfo::exists(folder + u"startup/STARTA.str"_s));
    }

    void firstStartNeverReplacesTheUsersFiles()
    {
        // The folder already exists here, but holds neither a master list nor a banking folder, so
        // the samples are still copied in around the user's files.
        const QString folder = path(u"data/vexmire-commander/"_s);
        test::writeFile(folder + u"settings.dat"_s, "/media/ann/CARD/\r\n");
        test::writeFile(folder + u"startup/STARTA.str"_s, "my own start");
        // A link at a sample's name is the user's too: nothing is written through it.
        QVERIFY(QFile::link(path(u"outside.str"_s), folder + u"startup/STARTB.str"_s));
        // The link's target, outside.str, does not exist, so QFileInfo::exists would report
        // nothing at STARTB.str. A copy relying on that alone could write through the link and
        // create outside.str.
        test::writeFile(path(u"share/program-folder/startup/STARTB.str"_s), "start B");

        const ProgramFolder found = findProgramFolder(places());
        QCOMPARE(found.prepared.message(), QString());
        QCOMPARE(filesUnder(folder),
            (QStringList { u"banking/SCHEMEA.bnk"_s, u"settings.dat"_s, u"startup/STARTA.str"_s,
                u"startup/STARTB.str"_s, u"vxmmasterlist.txt"_s }));
        QCOMPARE(test::readFile(folder + u"settings.dat"_s), QByteArray("/media/ann/CARD/\r\n"));
        QCOMPARE(test::readFile(folder + u"startup/STARTA.str"_s), QByteArray("my own start"));
        QVERIFY(QFileInfo(folder + u"startup/STARTB.str"_s).isSymLink());
        QVERIFY(!QFileInfo::exists(path(u"outside.str"_s)));
        QCOMPARE(test::readFile(folder + u"vxmmasterlist.txt"_s),
            QByteArray("Skyrace\tSKYRACE\tx\tSCHEMEA\tSTARTA\n"));
    }

    void noSamplesGiveAnEmptyFolder()
    {
        ProgramFolderPlaces p = places();
        // A missing sample folder is not an error: the data folder is still made, stays empty, and
        // no message is given.
        p.samples = path(u"nowhere"_s);
        const ProgramFolder found = findProgramFolder(p);
        QCOMPARE(found.prepared.message(), QString());
        QVERIFY(QFileInfo(found.path).isDir());
        QCOMPARE(filesUnder(found.path), QStringList());
    }

    // --- a data folder that cannot be made or filled ---

    void dataFolderUnderAFile()
    {
        // A plain file takes the place of the parent folder, so making anything below it fails.
        // The chosen path is still returned along with the message.
        test::writeFile(path(u"data"_s), "not a folder");
        const ProgramFolder found = findProgramFolder(places());
        QCOMPARE(found.path, path(u"data/vexmire-commander/"_s));
        QCOMPARE(found.prepared.message(),
            u"Could not create the folder \"%1\": Not a directory."_s.arg(
                path(u"data/vexmire-commander/"_s)));
    }

    void dataFolderNotWritable()
    {
        QVERIFY(QDir().mkpath(path(u"data"_s)));
        QVERIFY(QFile::setPermissions(
            path(u"data"_s), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // QTemporaryDir makes its folder accessible to the owner only; without this, another user
        // could not even reach the data folder inside it.
        test::openToEveryone(m_dir->path());
        ProgramFolder found;
        {
            // Permission bits do not hold back root, so the search runs with reduced file rights.
            // The result is declared outside the block so that it can be checked after the guard
            // is gone.
            test::UnprivilegedFiles asNobody;
            VEXMIRE_REQUIRE_FACILITY(asNobody.problem());
            found = findProgramFolder(places());
        }
        QCOMPARE(found.prepared.message(),
            u"Could not create the folder \"%1\": Permission denied."_s.arg(
                path(u"data/vexmire-commander/"_s)));
        QVERIFY(!QFileInfo::exists(path(u"data/vexmire-commander"_s)));
    }

    void fullVolumeNamesTheFile()
    {
        VEXMIRE_REQUIRE_FACILITY(test::mountProblem());
        // The mount point has to exist before the volume is mounted on it.
        QVERIFY(QDir().mkpath(path(u"data"_s)));
        test::ScratchVolume volume(path(u"data"_s), 64 * 1024);
        QVERIFY2(volume.isMounted(), qPrintable(volume.problem()));
        // At 256 KiB the sample is four times the size of the 64 KiB volume, so it could not fit
        // even if the volume were empty. It is written under share, outside the volume.
        test::writeFile(path(u"share/program-folder/sample-roms/Big.bin"_s), QByteArray(256 * 1024, 'x'));
        volume.fill();

        const ProgramFolder found = findProgramFolder(places());
        // Only the start, the end and the folder path are checked, which leaves open which step
        // runs out of space first.
        QVERIFY2(found.prepared.message().startsWith(u"Could not "_s), qPrintable(found.prepared.message()));
        QVERIFY2(found.prepared.message().endsWith(u": No space left on device."_s),
            qPrintable(found.prepared.message()));
        QVERIFY2(found.prepared.message().contains(path(u"data/vexmire-commander/"_s)),
            qPrintable(found.prepared.message()));
        // Nothing half-written is left, under a sample's name or beside it.
        const QStringList left = filesUnder(path(u"data/vexmire-commander/"_s));
        // The volume object is still alive here, so the listing sees what is on the full volume
        // and not the bare mount point.
        QVERIFY2(!left.contains(u"sample-roms/Big.bin"_s), qPrintable(left.join(u", "_s)));
        QVERIFY2(left.filter(u".part"_s).isEmpty(), qPrintable(left.join(u", "_s)));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included after it, where the class
// is fully declared.
VEXMIRE_TEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_program_folder.moc"
