// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Main.h"
#include "gui/app/frmMain.h"
#include "gui/common/DialogSeam.h"
#include "gui/common/Module1.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexmire;
using namespace vexmire::gui;
using namespace Qt::StringLiterals;

// The program folder as the desktop program finds it at start: from the user's data folder
// when the executable's folder holds no program files.
class TestProgramFolderStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Names are appended to this path without a separator, so it has to end in one.
    QString m_root;

private Q_SLOTS:
    // Qt Test runs this before each test function. Module1 and DialogSeam keep static state that
    // outlives a test, so both are reset here, and "bin" is left empty to stand for an
    // executable's folder without program files.
    void init()
    {
        Module1::reset();
        DialogSeam::setScripted(true);
        DialogSeam::reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = test::folder(m_dir->path());
        QVERIFY(QDir().mkpath(m_root + u"bin"_s));
        // A value inherited from the caller's environment must not influence which folder the
        // start finds.
        qunsetenv("VEXMIRE_PROGRAM_FOLDER");
    }

    void cleanup()
    {
        Module1::reset();
        DialogSeam::reset();
        // Objects handed to deleteLater() go only when their event is delivered. Without this, a
        // window awaiting deletion would still be counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void dataFolderIsUsedAndNamedByAbout()
    {
        // init() does not clear this variable, so each test sets its own value before calling
        // Main().
        qputenv("XDG_DATA_HOME", (m_root + u"data"_s).toLocal8Bit());
        const QString folder = m_root + u"data/vexmire-commander/"_s;
        {
            // The inner scope destroys the window before settings.dat is read back.
            const std::unique_ptr<frmMain> frame = Main(QString(), m_root + u"bin"_s);
            QCOMPARE(Module1::AppFolder, folder);
            QCOMPARE(DialogSeam::messages(), QStringList());
            // Nothing in the test makes this folder, so its presence shows that the start created
            // it.
            QVERIFY(QFileInfo(folder).isDir());
            frame->mnuAbout->trigger();
            QCOMPARE(DialogSeam::messages().size(), 1);
            QVERIFY2(DialogSeam::messages().first().contains(u"Program folder: "_s + folder),
                qPrintable(DialogSeam::messages().first()));
            Module1::BurnLocation = u"/media/ann/CARD/"_s;
            frame->close();
        }
        QCOMPARE(test::readFile(folder + u"settings.dat"_s), QByteArray("/media/ann/CARD/\r\n"));
        // Still only the About message: closing and saving added none.
        QCOMPARE(DialogSeam::messages().size(), 1);
    }

    void unusableDataFolderIsSaidOnce()
    {
        // A plain file where a parent folder is needed makes creation fail with "Not a directory",
        // even for root, whom permission bits would not stop.
        test::writeFile(m_root + u"data"_s, "not a folder");
        qputenv("XDG_DATA_HOME", (m_root + u"data"_s).toLocal8Bit());
        const QString expected
            = u"Could not create the folder \"%1data/vexmire-commander/\": Not a directory."_s.arg(m_root);
        {
            const std::unique_ptr<frmMain> frame = Main(QString(), m_root + u"bin"_s);
            QCOMPARE(DialogSeam::messages(), QStringList { expected });
            Module1::BurnLocation = u"/media/ann/CARD/"_s;
            frame->close();
        }
        // Closing could not write settings.dat either, for the same reason: not said again.
        QCOMPARE(DialogSeam::messages(), QStringList { expected });
    }
};

VEXMIRE_TEST_MAIN(TestProgramFolderStart)
#include "tst_program_folder_start.moc"
