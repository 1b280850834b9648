// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/CardEject.h"

#include "drives/DriveInfo.h"
#include "drives/UDisks2.h"

#include "core/common/FileMessages.h"

#include <QDir>

namespace vexmire::cardEject {

// Puts an eject around longer work: ready asks for the service beforehand, and ejectAfter finds
// the drive that holds the destination, ejects it and joins the result to the work's own message.
Status ready()
{
    const Status reachable = udisks2::reachable();
    if (reachable)
        return {};
    return Status::failure(
        QStringLiteral("The card cannot be ejected when done: no UDisks2 service answers (%1). Nothing was changed.")
            .arg(escapeControls(reachable.message())));
}

Outcome ejectAfter(const QString &destination, const QString &completeMessage)
{
    QString name = QDir::toNativeSeparators(destination);
    // This reason stands when the drives were listed but none holds the destination; both branches
    // below replace it.
    Status ejected = Status::failure(QStringLiteral("it is not a drive that UDisks2 knows"));
    if (const auto drives = udisks2::drives(); !drives) {
        ejected = drives.status();
    } else if (const auto drive = driveHolding(*drives, destination)) {
        name = cardName(*drive);
        ejected = udisks2::eject(*drive);
    }
    if (ejected)
        return { true, QStringLiteral("%1 \"%2\" can be removed.").arg(completeMessage, escapeControls(name)) };
    QString done = completeMessage;
    if (done.endsWith(u'.'))
        done.chop(1);
    // One arg call fills all three places at once, so a "%1" within a label or reason is not taken
    // for a place to fill.
    return { false,
        QStringLiteral("%1, but \"%2\" could not be ejected: %3.")
            .arg(done, escapeControls(name), escapeControls(ejected.message())) };
}

} // namespace vexmire::cardEject
