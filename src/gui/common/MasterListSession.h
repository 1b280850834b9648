// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"
#include "core/identify/MasterList.h"
#include "core/identify/dat/ContentLookup.h"

#include <QString>

namespace vexmire::gui {

// The one master list source of the program, so that every identification of the run shares
// the copy in memory (a changed file is still picked up at the next load).
MasterListSource &masterListSource();

// The master list of Module1::AppFolder, through masterListSource().
Expected<MasterListLoad> loadMasterList();

// What one command knows of images by their content: the DAT files of Module1::AppFolder.
ContentLookup contentLookup();

// The text of the last scan: one text, each line ended by CR LF. Emptied at the start of
// every scan; it outlives the report window.
QString &ReportText();

// For tests: forgets the master list in memory and empties ReportText.
void resetIdentifySession();

} // namespace vexmire::gui
