// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/ReadBackPool.h"

#include "core/common/Progress.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vexmire {

// One file that a burn placed on the card, and what it must hold: the bytes of the source
// file, or the given bytes when there is no source (the menu file).
struct PlacedFile
{
    QString cardFile;
    QString source;
    QByteArray bytes;
    qint64 size = 0; // what it holds, for the progress's bytes
};

struct VerifyResult
{
    enum class Outcome {
        Matches, // every file read back holds what was written
        Differs, // at least one does not
        Failed, // a file could not be read back
        Cancelled, // stopped before every file was read back
    };

    Outcome outcome = Outcome::Matches;
    // For Differs: the first file that differs and how many more do; for Failed: the
    // failure, naming the file and the reason.
    QString message;
};

// Reads every placed file back from the card past the page cache and compares it byte for
// byte with what it must hold; all of them, so that the message can say how many differ.
// A file read back twice (two entries, one name) counts once. Several files are read at
// once; what differs or fails is told in the list's order all the same. The progress
// callback is asked before each file starts and, while the files are read, every
// ProgressPace::IntervalMs with the bytes read (of the sizes given) and the files finished;
// its step names a file being read ("Checking ..."). When it answers false no more start,
// and the reads under way stop at their next chunk. `compare` reads one file back (a test
// hands one of its own to see which are being read).
VerifyResult verifyPlacedFiles(const QList<PlacedFile> &files, const ProgressCallback &progress = {},
    const ReadBackPool::Comparison &compare = ReadBackPool::pastTheCache());

} // namespace vexmire
