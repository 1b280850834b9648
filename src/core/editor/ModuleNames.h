// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

namespace vexmire {

enum class ModuleKind {
    Bankswitching, // "banking", *.bnk
    Startup, // "startup", *.str
};

// The module names the editor offers: the plain files of the program folder's "banking"
// (*.bnk) or "startup" (*.str) folder, each name without its last four characters and
// upper-cased, in the exchange sort's ascending ordinal order. Every matching file counts.
// A missing folder, or one without matching files, gives an empty list; a folder that
// cannot be listed gives the failure.
Expected<QStringList> moduleNames(const QString &appFolder, ModuleKind kind);

} // namespace vexmire
