// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MasterList.h"
#include "RomMatch.h"

#include "core/definition/GameEntry.h"

namespace vexmire {

// The base name of a ROM image: the last path component, trimmed of spaces, then the part
// before its first ".", trimmed again. A path without a separator is taken whole before the
// "." rule. Letter case is kept. A view into `path`.
QStringView romBaseNameView(QStringView path);

// IdentifyRom keeps the name the rest of the system knows it by.
// Fills the entry from the image's path and the master list: ROMFileName the path, ROMName
// the base name; MenuEntry, Bankswitching and Startup fields 1, 4 and 5 of the line whose key
// matches the base name, else the base name and two empty texts. ManualFileName is untouched.
// With DAT files (matchRom) an image whose name no line has may match by its content: then
// the fields come from the line of the name that matched, and ROMName is that name. The image
// itself is read only then. How it matched is the result.
RomMatch IdentifyRom(const QString &path, GameEntry &entry, const RomLookup &lookup);

// IdentifyRom with the lookup already made: `baseName` is romBaseNameView(path), `line` what the
// master list found for it (nullptr for none).
void identifyRomFromLine(
    const QString &path, QStringView baseName, const MasterListLine *line, GameEntry &entry);

// The one test of "recognised" that every command uses: a non-empty Bankswitching.
bool isRecognised(const GameEntry &entry);

// Whether identifyRomFromLine with this line gives a recognised entry, without filling one.
bool isRecognisedBy(const MasterListLine *line);

} // namespace vexmire
