#pragma once

#include <QString>

namespace vexmire {

// `Could not <action> "<path>": <reason>.` Every failed file operation is reported in this
// form, so that the user learns which file and why.
QString couldNot(const QString &action, const QString &path, const QString &reason);

// The system's text for an errno value.
QString systemReason(int errorNumber);

} // namespace vexmire
