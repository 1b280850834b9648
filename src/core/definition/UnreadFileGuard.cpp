// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadFileGuard.h"

#include "DefinitionFile.h"

#include "core/common/FileMessages.h"

#include <QDir>
#include <QFileInfo>

namespace vexmire {

namespace {

// Remembers the path and reason of a read that was not whole and turns them into a question when a
// save targets that file. noteRead sets the pair, questionBefore reads it and saved clears it; an
// empty m_path means nothing is remembered.
QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so its cleaned text is compared, with
    // links left unresolved.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool isSameFile(const QString &first, const QString &second)
{
    return comparablePath(first) == comparablePath(second);
}

void UnreadFileGuard::noteRead(const QString &path, const DefinitionRead &read)
{
    m_path = read.isWhole() ? QString() : path;
    m_reason = read.notWhole;
}

QString UnreadFileGuard::questionBefore(const QString &target, int games) const
{
    if (!coversFile(target))
        return QString();
    // One arg call replaces the markers in a single pass, so a "%2" inside the path stays text.
    return QStringLiteral("The definition \"%1\" was not read whole: %2.\n\nReplace it with the %3 shown?")
        .arg(escapeControls(m_path), m_reason, gameCountText(games));
}

void UnreadFileGuard::saved(const QString &target)
{
    if (coversFile(target)) {
        m_path.clear();
        m_reason.clear();
    }
}

bool UnreadFileGuard::coversFile(const QString &target) const
{
    return !m_path.isEmpty() && isSameFile(m_path, target);
}

} // namespace vexmire
