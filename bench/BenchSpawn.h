// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting a program from a benchmark without a shell or Qt's process machinery in its time.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace vexmire::bench {

// Starts the program (looked up in PATH) with its output to /dev/null, in `workFolder` when
// one is given; -1 when it could not be started.
inline pid_t spawnQuietly(const QStringList &arguments, const QString &workFolder = QString())
{
    std::vector<QByteArray> held;
    for (const QString &argument : arguments)
        held.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &one : held)
        argv.push_back(one.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray folder = QFile::encodeName(workFolder);
    if (!workFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The rounds each figure is taken over: VEXMIRE_BENCH_ROUNDS, else 5.
inline int rounds()
{
    const int asked = qEnvironmentVariableIntValue("VEXMIRE_BENCH_ROUNDS");
    return asked > 0 ? asked : 5;
}

// Runs the program to its end (for setting a bench up, not for timing it); false, with what it
// said, when it failed. Its standard output lands in `out` when one is given.
inline bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(
            stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

} // namespace vexmire::bench
