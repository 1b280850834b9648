// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "core/identify/MasterList.h"
#include "core/identify/dat/ContentLookup.h"

#include <memory>

namespace vexmire::cli {

// The program folder's master list, its missing-file notice printed once; on failure prints
// the message and returns nullptr.
std::shared_ptr<const MasterList> loadMasterList(CliContext &context);

// Prints the notes of the DAT files and images that could not be read, once, at the end.
void informContentNotes(CliContext &context, const ContentLookup &content);

} // namespace vexmire::cli
