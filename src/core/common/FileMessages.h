// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace vexmire {

// `Could not <action> "<path>": <reason>.` Every failed file operation is reported in this
// form, so that the user learns which file and why. The path is shown through
// escapeControls().
QString couldNot(const QString &action, const QString &path, const QString &reason);

// The system's text for an errno value.
QString systemReason(int errorNumber);

// A text from a file or a file name as a message shows it: every control character
// (U+0000 to U+001F, U+007F to U+009F) written as \xNN, and every character that moves or
// hides text on a terminal (U+2028, U+2029, U+202A to U+202E, U+2066 to U+2069) as \uNNNN,
// so that nothing reaches a terminal raw ("\x1B[2J" would clear it).
QString escapeControls(const QString &text);

// A file name (or path) as stored, bytes that need not be valid UTF-8: the valid UTF-8
// parts as text, each other byte as \xNN, control characters escaped as above.
QString displayName(QByteArrayView nativeName);
// Whether every byte is printable ASCII: such a name shows as it is.
bool isPrintableAscii(QByteArrayView name);

} // namespace vexmire
