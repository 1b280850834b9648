#pragma once

#include <QString>

namespace vexmire {

// Why a ROM name cannot name a file on the card ("." or "..", a path separator, a NUL or
// control character, one of " * : < > ? \ |, a device name that Windows reserves); empty
// when it can. The card is read on other machines than this one.
QString cardFileNameProblem(const QString &romName);

} // namespace vexmire
