#pragma once

#include "BurnPlan.h"

#include "core/common/Result.h"
#include "core/definition/GameTable.h"

#include <QString>

namespace vexmire {

// Why a ROM name cannot name a file on the card ("." or "..", a path separator, a NUL or
// control character, one of " * : < > ? \ |, a device name that Windows reserves); empty
// when it can. The card is read on other machines than this one.
QString cardFileNameProblem(const QString &romName);

// Works out the burn of the table into the destination (which ends with the separator) and
// checks, in this order, that
//   1. the destination folder exists (and none of the four folder names is a file);
//   2. every ROM name that a file is stored under is a plain file name;
//   3. no two entries store different files under one name in "GAMES" or "MANUALS",
//      names compared ignoring letter case as the card's file system does;
//   4. every ROM image, manual and module file exists, is a regular file and can be read;
//   5. the destination's volume has room for what is written, less what is deleted, in
//      whole allocation blocks (skipped when the volume reports no size).
// The first failure is returned, naming the entries or files concerned. Nothing is written.
Expected<BurnPlan> planBurn(const GameTable &table, const QString &destination, const QString &appFolder);

} // namespace vexmire
