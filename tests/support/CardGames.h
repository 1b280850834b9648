// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The games the card tests burn and read back.

#include "support/TestSupport.h"

#include <QByteArray>

namespace vexmire::test {

// Whole 4 KiB pages: pages that writes filled whole stay in the page cache, so a read that
// does not drop them would see what was written rather than what the card stores.
inline QByteArray pagedImage(char seed, qsizetype size = 2 * 4096)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 241);
    return bytes;
}

// Three games, one with a manual, in the fixture's source folder (a BurnFixture).
template <class Fixture> GameTable threeGames(const Fixture &fx)
{
    using namespace Qt::StringLiterals;
    GameTable table;
    table.Games.append(entry(u"Pitfall"_s, fx.source(u"pit.a26"_s, pagedImage('p')),
        fx.source(u"pit.txt"_s, "how to play"), u"PIT"_s, u"F8"_s, u"ST"_s));
    table.Games.append(entry(u"River"_s, fx.source(u"river.a26"_s, pagedImage('r')), QString(), u"RIVER"_s, u"F8"_s));
    table.Games.append(
        entry(u"Kaboom"_s, fx.source(u"kaboom.a26"_s, pagedImage('k')), QString(), u"KABOOM"_s, u"e0"_s));
    return table;
}

} // namespace vexmire::test
