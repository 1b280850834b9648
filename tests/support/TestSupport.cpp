// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "core/common/Paths.h"
#include "core/definition/DefinitionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire::test {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The result of mkpath is not looked at: a folder that could not be made shows up as a failed
    // open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too. QFAIL returns from this helper only, so the calling
    // test runs on unless it checks for the failure itself.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write fixture %1").arg(path)));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so a test that must tell them
    // apart has to check for existence itself.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

GameEntry entry(const QString &menuEntry, const QString &romFileName, const QString &manualFileName,
    const QString &romName, const QString &bankswitching, const QString &startup)
{
    GameEntry e;
    e.MenuEntry.store(menuEntry);
    e.ROMFileName.store(romFileName);
    e.ManualFileName.store(manualFileName);
    e.ROMName.store(romName);
    e.Bankswitching.store(bankswitching);
    e.Startup.store(startup);
    return e;
}

GameTable tableOf(const QStringList &menus)
{
    GameTable table;
    // The manual stays empty, and every entry has the same bankswitching and startup texts.
    for (int k = 0; k < menus.size(); ++k)
        table.Games.append(entry(menus.at(k), QStringLiteral("/roms/%1.bin").arg(k + 1), QString(),
            QStringLiteral("GAME%1").arg(k + 1), QStringLiteral("F8"), QStringLiteral("std")));
    return table;
}

QStringList fieldsOf(const GameEntry &entry)
{
    QStringList fields;
    for (int i = 0; i < GameEntry::FieldCount; ++i)
        fields.append(entry.field(i).trimmed());
    return fields;
}

QByteArray menuRecord(const QByteArray &menu, const QByteArray &romName, const QByteArray &bankswitching,
    const QByteArray &startup)
{
    // Padding is only ever added: "GAME1" in a width of 8 gets three spaces, while a text longer
    // than its width is not cut and would shift the fields after it.
    const auto padded
        = [](const QByteArray &text, qsizetype width) { return text + QByteArray(width - text.size(), ' '); };
    return padded(menu, 40) + padded(romName, 8) + padded(bankswitching, 8) + padded(startup, 8);
}

QStringList menuTexts(const GameTable &table)
{
    QStringList texts;
    for (const GameEntry &e : table.Games)
        texts.append(e.MenuEntry.trimmed());
    return texts;
}

QStringList romPaths(const GameTable &table)
{
    QStringList paths;
    for (const GameEntry &e : table.Games)
        paths.append(e.ROMFileName.trimmed());
    return paths;
}

QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QString writeDefinitionOf(const QString &path, const QStringList &menus)
{
    const Status written = writeDefinitionFile(path, tableOf(menus));
    // QFAIL ends in a return without a value, which a function returning a path cannot use, hence
    // qFatal.
    if (!written)
        qFatal("%s", qPrintable(written.message()));
    return path;
}

QString pathOfLength(const QString &folder, qsizetype length, const QString &ending)
{
    // The folder needs its trailing separator, or the first filler characters lengthen its last
    // name. With a folder of 10 characters, length 300 and ending ".bin", body is 296: the first
    // pass adds 200 characters and a separator (211), the second adds the last 85, and the ending
    // makes 300. A folder already as long as body gets only the ending.
    QString path = folder;
    const qsizetype body = length - ending.size();
    while (path.size() < body) {
        const qsizetype room = body - path.size();
        if (room <= 200) {
            path += QString(room, u'd');
            break;
        }
        // Never end on a separator: at least one character follows it.
        path += QString(std::min<qsizetype>(200, room - 2), u'd') + u'/';
    }
    return path + ending;
}

QString folder(const QString &path)
{
    return withTrailingSeparator(path);
}

bool removeTree(const QString &path)
{
    const auto removeOne = [](const char *name, const struct stat *, int type, struct FTW *) {
        // FTW_DEPTH reports a folder as FTW_DP after its contents, when rmdir can succeed. A
        // nonzero return stops the walk and becomes the failure of removeTree.
        return (type == FTW_DP ? ::rmdir(name) : ::unlink(name)) == 0 ? 0 : 1;
    };
    // A folder that a test made unreadable or read-only is opened for its owner first (each
    // folder before what lies in it), so that what it holds can go.
    const auto openFolder = [](const char *name, const struct stat *info, int type, struct FTW *) {
        if (type == FTW_D || type == FTW_DNR)
            ::chmod(name, (info->st_mode & 07777) | S_IRWXU);
        // A chmod that fails does not stop this walk; what it leaves locked makes the removal
        // below fail instead.
        return 0;
    };
    const QByteArray native = QFile::encodeName(path);
    // A path that is not there counts as removed, so cleaning up twice succeeds.
    if (::access(native.constData(), F_OK) != 0)
        return true;
    ::nftw(native.constData(), openFolder, 16, FTW_PHYS);
    return ::nftw(native.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

QString dataFolder()
{
    return folder(qEnvironmentVariable("VEXMIRE_TEST_DATA"));
}

QString binFolder()
{
    return folder(qEnvironmentVariable("VEXMIRE_BIN_DIR"));
}

ProcessResult runProgram(
    const QString &program, const QStringList &arguments, const QString &workingFolder, int timeoutMs)
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProcessResult result;
    // Starting and finishing each get the full timeout. A failure of either returns the default
    // result: exit code -1 and no output.
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        // The killed process is waited for, so that it has ended before its QProcess is destroyed.
        process.waitForFinished();
        return result;
    }
    // A crash also gives -1, but keeps the output written before it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString cliProgram()
{
    return binFolder() + QStringLiteral("vexmire-cli");
}

ProcessResult runCli(const QString &programFolder, const QStringList &arguments, const QString &workingFolder)
{
    return runProgram(cliProgram(),
        QStringList { QStringLiteral("--program-folder"), programFolder } + arguments, workingFolder);
}

} // namespace vexmire::test
