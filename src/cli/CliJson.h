// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"
#include "CommandCall.h"

#include "core/burn/plan/BurnSteps.h"
#include "core/identify/RomMatch.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vexmire::cli {

// The --json option of the commands that report: their result as one JSON document.
CommandOption jsonOption();

// A file's name under `key`, as text; when its bytes are not valid UTF-8 (`bytes` not empty)
// the text shows them as messages do and `key` + "_bytes" holds them, base64-encoded, so that
// a script gets the name back exactly.
void insertPath(QJsonObject &object, const QString &key, const QString &text, const QByteArray &bytes = {});

// How an image was recognised: "name" (the master list's key is its base name), "content"
// (its size and checksums, through the DAT files), or null when it was not.
QJsonValue matchedBy(bool recognised, MatchedBy how);

// A step of a burn or an update: {"step": "delete", "path": ...}, {"step": "copy", "source":
// ..., "target": ...}, {"step": "keep", "target": ...}, {"step": "write", "path": ...}.
QJsonObject stepObject(const BurnStep &step);

// The document on standard output, ended by a line feed. Returns `status`.
int writeJson(CliContext &context, const QJsonObject &document, int status = Done);

} // namespace vexmire::cli
