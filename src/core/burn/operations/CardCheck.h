// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Progress.h"
#include "core/common/Result.h"
#include "core/definition/GameTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vexmire {

// One way in which a card differs from what a burn of the definition would leave on it.
struct CardDifference
{
    enum class Kind {
        Missing, // a file the burn would place is not on the card under its name
        Differs, // it is, with other bytes
        Extra, // a file of the four folders that the burn would delete
    };

    Kind kind = Kind::Missing;
    QString path;
    // An extra file's bytes when they are not valid UTF-8 (BurnStep::targetBytes).
    QByteArray pathBytes;

    // "missing", "differs" or "extra": the kind as the check's lines and documents name it.
    QString kindWord() const;
    // kindWord(), TAB, the path, control characters and characters that move text escaped
    // (escapeControls()).
    QString line() const;

    friend bool operator==(const CardDifference &, const CardDifference &) = default;
};

struct CardCheck
{
    QList<CardDifference> differences; // in the order of the burn's steps
    // What a burn that stopped left aside on the card (leftAsideReport()); empty when nothing.
    QString leftAside;
    bool cancelled = false;

    bool matches() const { return !cancelled && differences.isEmpty() && leftAside.isEmpty(); }
    QStringList lines() const;
};

// Compares the card in the destination folder (which ends with the separator) with what a
// burn of the table would leave there: the menu file and every file the burn would copy,
// read back past the page cache and compared byte for byte with the menu bytes or the
// source, under its target name with its letter case; and the files of the four folders
// that the burn would delete (hidden ones aside). The burn's checks of the destination, the
// ROM names and the sources run first, and the first failure is returned; the volume's room
// is not checked. Reads only: nothing on the card or elsewhere changes. The progress
// callback is asked before each comparison; when it answers false the result is cancelled.
Expected<CardCheck> checkCard(const GameTable &table, const QString &destination, const QString &appFolder,
    const ProgressCallback &progress = {});

} // namespace vexmire
