// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefinitionFileInTime.h"


#include "core/burn/card/Drives.h"
#include "core/common/FileMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace vexmire::gui {

namespace {

// Runs definition reads and writes beside the calling thread and waits for each at most
// DrivePatience. A read hands back bytes that are parsed on the calling thread; a write registers
// its path in a mutex-guarded set and unregisters it itself when it ends, however late.
Status notAnswering(const QString &action, const QString &path)
{
    return Status::failure(driveNotAnswering(action, path));
}

// The files with a write still waiting on their drive. Never destroyed: such a write may
// outlive the program's statics.
struct PendingWrites
{
    std::mutex mutex;
    QSet<QString> paths;
};
PendingWrites &pendingWrites()
{
    static auto *pending = new PendingWrites;
    return *pending;
}

} // namespace

QString driveNotAnswering(const QString &action, const QString &path)
{
    return couldNot(action, path, QStringLiteral("its drive does not answer"));
}

DefinitionReadAhead::DefinitionReadAhead(const QString &path)
    : m_path(path)
    , m_look([path] {
        Bytes looked { readDefinitionBytes(path) };
        // Looked up only after a failed read, so a file that was read costs no second look at the
        // drive.
        looked.missing = !looked.bytes && !QFileInfo::exists(path);
        return looked;
    })
{ }

DefinitionReadInTime DefinitionReadAhead::answer()
{
    auto answered = m_look.answer(DrivePatience);
    if (!answered)
        return { notAnswering(QStringLiteral("read"), m_path) };
    if (!answered->bytes)
        return { answered->bytes.status(), answered->missing };
    return { parseDefinition(*answered->bytes, m_path) };
}

Status writeDefinitionInTime(const QString &path, const GameTable &table)
{
    // By the name alone: the file's identity would be a look at the drive.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    PendingWrites &pending = pendingWrites();
    {
        const std::lock_guard lock(pending.mutex);
        if (pending.paths.contains(key))
            return notAnswering(QStringLiteral("write"), path);
        // Registered under the same lock as the check, so two writes to one file cannot both pass
        // it.
        pending.paths.insert(key);
    }
    // The work holds its own copies of path, key and table, as it may still run after this
    // function has returned.
    const auto written = answeredInTime(
        [path, key, table, &pending] {
            Status status = writeDefinitionFile(path, table);
            // Taken only once the file is written: a stalled drive never holds the mutex, so
            // writes to other files go on.
            const std::lock_guard lock(pending.mutex);
            pending.paths.remove(key);
            return status;
        },
        DrivePatience);
    return written ? *written : notAnswering(QStringLiteral("write"), path);
}

} // namespace vexmire::gui
