// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>

namespace vexmire::gui {

class DefinitionView;

// The commands a definition window's buttons run that live in other feature folders (the
// entry editor, the folder commands, the burn). The application folder, which alone knows
// every window, hands them to each window it opens; an empty one does nothing.
struct DefinitionCommands
{
    using Command = std::function<void(DefinitionView &)>;

    Command add;
    Command edit;
    Command burn;
    Command update;
    Command addAll;
    std::function<void(DefinitionView &, const QStringList &)> addImages;
};

} // namespace vexmire::gui
