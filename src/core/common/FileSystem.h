// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"
// The listing belongs to the file-system layer; its callers reach it through this header.
#include "FolderListing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexmire {

bool isExistingFolder(const QString &path);
bool isExistingFile(const QString &path);

// The whole file; the failure names the file and the reason. A file larger than `limit`
// bytes is refused with `tooLarge` as the reason, and never read past the limit, even when
// it grows meanwhile: nothing reads an unbounded file into memory.
Expected<QByteArray> readWholeFile(const QString &path, qint64 limit, const QString &tooLarge);

// Replaces the file atomically: a temporary file beside it is written, flushed and renamed
// over it only when every byte reached it. A failure leaves the old file as it was.
Status writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vexmire
