// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// The mark of a burn or update at work: "burning" in the destination's ".vexmire-aside",
// written and flushed before the work removes or changes anything on the card and removed
// last. Between the two the card may hold no menu file and no record, and a card is what
// the not-a-card guard must not take for a folder of the user's own.
class CardMarker
{
public:
    static QString fileName() { return QStringLiteral("burning"); }
    // What the file holds: a file that holds anything else is no marker of ours.
    static QByteArray bytes() { return QByteArrayLiteral("vexmire-burn 1\n"); }
};

// Writes the marker (creating the aside folder), flushed with the folders that name it.
// A valid marker already there (a stopped burn's) is left as it is. Never through a link.
Status writeCardMarker(const QString &destination);

// Removes the marker and, when nothing else is in it, the aside folder; flushed.
Status removeCardMarker(const QString &destination);

// Removes the aside folder when it holds nothing (some drivers refuse to remove a folder
// that is not empty with EPERM, which tells nothing apart); flushed.
Status removeEmptyAsideFolder(const QString &destination);

// Whether the destination holds a valid marker: a regular file (no link, pipe or folder)
// in a real ".vexmire-aside" folder, holding a marker's line.
bool holdsCardMarker(const QString &destination);

} // namespace vexmire
