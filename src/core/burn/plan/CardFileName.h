// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire {

// Why a ROM name cannot name a file on the card ("." or "..", a path separator, a NUL or
// control character, one of " * : < > ? \ |, a character that the menu file cannot hold
// exactly (outside Windows-1252, or a combining mark), a leading "." that hides the file,
// a device name that Windows reserves); empty when it can. The card is read on other
// machines than this one. The empty name is a plain name: its files are ".BIN" and ".TXT".
QString cardFileNameProblem(const QString &romName);

} // namespace vexmire
