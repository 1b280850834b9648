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

// The trimmed menu texts, and the trimmed ROM paths, of the table's entries in order.
QStringList menuTexts(const GameTable &table);
QStringList romPaths(const GameTable &table);

// A folder path with a trailing separator.
QString folder(const QString &path);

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

} // namespace vexmire::test
