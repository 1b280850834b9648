#pragma once

#include "MasterList.h"

#include "core/definition/GameEntry.h"

namespace vexmire {

// The base name of a ROM image: the last path component, trimmed of spaces, then the part
// before its first ".", trimmed again. A path without a separator is taken whole before the
// "." rule. Letter case is kept.
QString romBaseName(const QString &path);

// Fills the entry from the image's path and the master list: ROMFileName the path, ROMName
// the base name; MenuEntry, Bankswitching and Startup fields 1, 4 and 5 of the line whose key
// matches the base name, else the base name and two empty texts. ManualFileName is untouched.
// The image itself is not read.
void IdentifyRom(const QString &path, GameEntry &entry, const MasterList &masterList);

// The one test of "recognised" that every command uses: a non-empty Bankswitching.
bool isRecognised(const GameEntry &entry);

} // namespace vexmire
