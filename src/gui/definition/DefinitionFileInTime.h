// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/common/AnsweredInTime.h"

#include "core/common/Result.h"
#include "core/definition/DefinitionFile.h"

#include <QString>

namespace vexmire::gui {

// A definition file read or written beside the window's thread, which paints meanwhile: a
// drive that does not answer within DrivePatience gives `Could not read "<path>": its drive
// does not answer.` (or "write") instead of holding the window. The file operation itself
// goes on until the drive answers.

// That message: "read", "write" as `action`.
QString driveNotAnswering(const QString &action, const QString &path);

// The read, and whether the file was not there when it failed (found beside the window's
// thread too, with the read); a drive that does not answer says nothing of the file.
struct DefinitionReadInTime
{
    Expected<DefinitionRead> read;
    bool missing = false;
};
// The read is begun at once and its answer taken later, so that the window is built while
// the file is read.
class DefinitionReadAhead
{
public:
    explicit DefinitionReadAhead(const QString &path);
    // Waits at most DrivePatience from now.
    DefinitionReadInTime answer();

private:
    // Only the bytes come from beside the window's thread: the entries are built here, as
    // memory taken on a passing thread and given back on this one would stay with that
    // thread's heap.
    struct Bytes
    {
        Expected<QByteArray> bytes;
        bool missing = false;
    };
    QString m_path;
    LookInTime<Bytes> m_look;
};

// A write that has not answered may still land later; until it has ended, another write to
// the same file is refused the same way, so that a late one can never replace a newer one.
Status writeDefinitionInTime(const QString &path, const GameTable &table);

} // namespace vexmire::gui
