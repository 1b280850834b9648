// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include <QList>
#include <QString>

namespace vexmire {

// One thing a burn or an update does to the card, in the order it does them.
struct BurnStep
{
    enum class Kind {
        Delete, // target: a file that goes
        Copy, // source copied to target
        Keep, // target is already right and stays as it is (an update only)
        Write, // target: the menu file, written from the menu bytes
    };

    Kind kind = Kind::Delete;
    QString source;
    QString target; // a card file's name as its bytes decode; see targetBytes
    // The target's bytes as the system stores them, when they are not valid UTF-8: `target`
    // then shows each odd byte as \xNN, which another name could also hold. Empty otherwise.
    QByteArray targetBytes;

    // "delete", "copy", "keep" or "write": the kind as the dry run's lines and documents name it.
    QString kindWord() const;

    friend bool operator==(const BurnStep &, const BurnStep &) = default;
};

// The steps of the planned burn or update, in the order they run: the menu file (deleted
// and written, or kept), then for each of the four folders its deletions and then its
// copies and kept files in the plan's order. Creating a missing folder is not a step.
QList<BurnStep> stepsOf(const BurnPlan &plan);

// What a burn or an update did to the card, file by file: the files of the four folders
// (those an update's counts count) apart from the menu file.
struct CardChanges
{
    QString menuFile;
    bool menuWritten = false; // false: an update kept it
    QList<BurnStep> copied; // Copy steps, in the order of the steps
    QList<BurnStep> kept; // Keep steps
    QList<BurnStep> deleted; // Delete steps
};

// The changes of the planned burn or update: stepsOf() it, sorted by kind.
CardChanges changesOf(const BurnPlan &plan);

// The step as one line of a dry run, TAB-separated, with absolute paths:
// "delete<TAB>PATH", "copy<TAB>SOURCE<TAB>TARGET", "keep<TAB>TARGET", "write<TAB>PATH".
// Control characters and characters that move text are written as messages write them
// (escapeControls()), so that a line stays one line and a field one column.
QString stepLine(const BurnStep &step);

} // namespace vexmire
