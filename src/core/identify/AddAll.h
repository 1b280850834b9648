// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MasterList.h"
#include "RomMatch.h"

#include "core/common/Progress.h"
#include "core/common/Result.h"
#include "core/definition/GameTable.h"

namespace vexmire {

struct AddAllResult
{
    bool cancelled = false;
    int added = 0;
    int notAdded = 0; // recognised images that did not fit into the full table
    int alreadyHeld = 0; // added images whose ROM path an entry held before the add
    QString notice; // says which were not added, and why; empty when all were
    QStringList unrecognised; // the images the master list does not know, in their order
};

// The PascalCase names keep the names the rest of the system knows them by.

// Appends every recognised ROM image of the folder (listRomImages: files and the members of
// its archives) to the table, in listing order, after the
// entries already there: ROMFileName the path, MenuEntry, Bankswitching and Startup from the
// master list, ROMName the base name (or the name the image matched by its content, see
// matchRom), an empty ManualFileName. Adding stops when the table
// holds GameTable::Capacity entries; the rest are counted in the notice. Cancelled through
// the progress callback, the table is left as it was. An archive whose directory cannot be
// read is named in the notice, first, and the rest goes on. A folder that cannot be listed
// gives the failure and changes nothing.
Expected<AddAllResult> AddAllGames(GameTable &table, const QString &folder, const RomLookup &lookup,
    const ProgressCallback &progress = {});

// The same for the given ROM images (files dropped on a window, say), in the order given,
// an archive among them standing for its ROM images (expandRomImages).
AddAllResult AddRomImages(GameTable &table, const QStringList &images, const RomLookup &lookup,
    const ProgressCallback &progress = {});

// "Added N games; the definition now holds M." ("1 game" for one).
QString addAllSummary(int added, int holds);

// "3 of them were already in the definition." ("1 of them was"); empty for none.
QString alreadyHeldNote(int alreadyHeld);

} // namespace vexmire
