// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace vexmire {

// The refusal of a definition file that lies directly in one of the destination's four
// folders (found ignoring letter case, compared by the system's identity of the folder): the
// burn would delete the very definition it burns. Nothing overrides it.
Status refuseDefinitionInCardFolder(const QString &destination, const QString &definitionFile);

// The refusal of a program folder that lies in one of the destination's four folders, or
// below one (compared by the system's identity of each folder above it): the burn would
// delete its master list and modules, or copy its own output back as modules. Nothing
// overrides it.
Status refuseProgramFolderInCardFolder(const QString &destination, const QString &appFolder);

// Whether the destination shows that a burn was there: a "MENU.VXM" file in any letter
// case, a valid marker of a burn at work (CardMarker.h), a valid record (CardRecord.h), or
// a stopped burn's files waiting aside to be put back.
bool showsEarlierBurn(const QString &destination);

// A destination that does not look like a card, yet whose four folders hold files that the
// work would delete or replace: most likely a folder of the user's own.
struct NotACard
{
    QString destination;
    bool update = false;
    qsizetype count = 0; // the files the work would delete or replace
    QStringList firstNames; // the first few of them, relative to the destination

    bool holdsFiles() const { return count > 0; }
    // The window's question, answered Yes or No.
    QString question() const;
    // The refusal of the command line, which --force overrides.
    QString refusal() const;
    // What a dry run says on standard error.
    QString note() const;
};

// The files of the four folders that the planned work would delete or replace: those of
// `cardFiles` (every file the folders held when planned) that are not kept. Nothing when the
// destination showed an earlier burn.
NotACard notACardOf(const BurnPlan &plan, const QStringList &cardFiles, bool update, bool burnedBefore);

// Every file of the four folders that the plan found, before an update marks what it keeps.
QStringList cardFilesOf(const BurnPlan &plan);

} // namespace vexmire
