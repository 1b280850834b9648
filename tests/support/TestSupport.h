// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every test includes this header: its main and its skips come from TestRun.h.
#include "support/TestRun.h"

#include "core/common/Progress.h"
#include "core/definition/GameTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexmire::test {

// AddressSanitizer reserves terabytes of address space and its quarantine holds freed
// memory, so memory limits and growth cannot be judged under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

// Writes the bytes to the path, creating its folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A game entry with its six fields stored from the texts, in file order.
GameEntry entry(const QString &menuEntry, const QString &romFileName = QString(),
    const QString &manualFileName = QString(), const QString &romName = QString(),
    const QString &bankswitching = QString(), const QString &startup = QString());

// A table of entries with these menu texts, told apart by their ROM paths
// ("/roms/<k>.bin", ROM name "GAME<k>", k from 1), so that the order of equal texts shows.
GameTable tableOf(const QStringList &menus);

// The entry's six fields, trimmed, in file order.
QStringList fieldsOf(const GameEntry &entry);

// One record of a card's MENU.VXM: the four fields, each padded with spaces to its width
// (40, 8, 8, 8).
QByteArray menuRecord(const QByteArray &menu, const QByteArray &romName, const QByteArray &bankswitching,
    const QByteArray &startup);

// The trimmed menu texts, and the trimmed ROM paths, of the table's entries in order.
QStringList menuTexts(const GameTable &table);
QStringList romPaths(const GameTable &table);

// The lines, each ended by CR LF as the definition files end them.
QByteArray crlf(const QList<QByteArray> &lines);

// Writes a definition of entries with these menu texts (as tableOf makes them) to the path and
// returns the path; a fixture that cannot be written stops the run.
QString writeDefinitionOf(const QString &path, const QStringList &menus);

// A path of exactly `length` characters below the folder, in components of at most 200
// characters, so that the whole path is what is too long, not one name; a separator is never
// the last character before `ending`. Creates nothing.
QString pathOfLength(const QString &folder, qsizetype length, const QString &ending = QString());

// A folder path with a trailing separator.
QString folder(const QString &path);

// Removes the folder and everything below it by the bytes of the names, so that a name that
// is not valid UTF-8 (which QDir::removeRecursively cannot name) goes too, and the folders
// a test locked are opened for their owner first; links are removed, not followed. Returns
// whether all of it is gone.
bool removeTree(const QString &path);

// Folder of the test fixtures (tests/data).
QString dataFolder();

// Folder of the built executables.
QString binFolder();

// Answers "go on" until `stopAt` steps have been reported, and records them.
struct ProgressProbe
{
    int stopAt = -1;
    QList<ProgressStep> steps;
    ProgressCallback callback()
    {
        return [this](const ProgressStep &step) {
            steps.append(step);
            return stopAt < 0 || steps.size() < stopAt;
        };
    }
};

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with arguments, in a working folder, waiting at most `timeoutMs`.
ProcessResult runProgram(const QString &program, const QStringList &arguments,
    const QString &workingFolder = QString(), int timeoutMs = 60000);

// The built vexmire-cli.
QString cliProgram();

// Runs the built vexmire-cli in the working folder, "--program-folder" and the program folder
// before the arguments.
ProcessResult runCli(
    const QString &programFolder, const QStringList &arguments, const QString &workingFolder);

} // namespace vexmire::test
