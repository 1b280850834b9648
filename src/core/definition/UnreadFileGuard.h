// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexmire {

struct DefinitionRead;

// Remembers a definition file whose read was not whole, so that the first save over that
// file asks before it replaces the text the read left outside the table. A save to another
// file never asks.
class UnreadFileGuard
{
public:
    // After `path` was read: remembers it when the read was not whole, forgets it otherwise.
    void noteRead(const QString &path, const DefinitionRead &read);

    // The Yes/No question to ask before `games` games are saved to `target`; empty when
    // the save may go ahead without one.
    QString questionBefore(const QString &target, int games) const;

    // After a save to `target` succeeded: once the file was replaced, nothing is left to ask.
    void saved(const QString &target);

private:
    bool coversFile(const QString &target) const;

    QString m_path;
    QString m_reason;
};

// Whether two paths name one file: by their canonical paths when they exist (links, "..",
// "."), by their cleaned absolute paths otherwise.
bool isSameFile(const QString &first, const QString &second);

} // namespace vexmire
