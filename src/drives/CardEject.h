// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// Ejecting the card once a burn or update has completed and been proven, for the window's
// check box and the CLI's --eject alike.
namespace cardEject {

// Asked before anything is touched: an eject that cannot happen is refused up front, so the
// user does not take out a card that nothing made safe to remove.
Status ready();

struct Outcome
{
    bool ejected = false;
    // The message that ends the work: `Burn complete. "VEXCARD" can be removed.`, or
    // `Burn complete, but "VEXCARD" could not be ejected: <reason>.`
    QString message;
};

// Ejects the card that holds `destination`; `completeMessage` is what the work said.
Outcome ejectAfter(const QString &destination, const QString &completeMessage);

} // namespace cardEject

} // namespace vexmire
