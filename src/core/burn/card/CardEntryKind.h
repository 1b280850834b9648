// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/DirectoryEntries.h"

#include <QByteArray>
#include <QString>

namespace vexmire {

// What an entry that is not a plain file is, as a message says it: "a folder", "a symbolic
// link", "a named pipe", "a device", "a socket", "a special file". `nativePath` is looked at
// only to tell the special kinds apart.
QString entryKind(EntryType type, const QByteArray &nativePath);

// The folder entry named `name`: the one spelt exactly so, else one equal to it ignoring
// letter case (as the card's file systems match names), the first in listing order when
// there are several; nullptr when there is none.
const DirectoryEntries::Entry *findEntry(const DirectoryEntries &entries, const QString &name);

} // namespace vexmire
