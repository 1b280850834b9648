// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameTable.h"

#include "core/common/CodePoints.h"

#include <numeric>
#include <vector>

namespace vexmire {

void GameTable::removeAt(int index)
{
    if (index >= 0 && index < GameCount())
        Games.removeAt(index);
}

void GameTable::exchange(int first, int second)
{
    if (first < 0 || second < 0 || first >= GameCount() || second >= GameCount())
        return;
    Games.swapItemsAt(first, second);
}

void GameTable::move(int from, int to)
{
    if (from < 0 || to < 0 || from >= GameCount() || to >= GameCount())
        return;
    Games.move(from, to);
}

void GameTable::sortByMenuEntry()
{
    // Sort positions rather than entries: the sort is quadratic, and exchanging six
    // strings per step would dominate on a full table.
    std::vector<int> order(static_cast<std::size_t>(GameCount()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<QString> keys;
    keys.reserve(order.size());
    for (const GameEntry &entry : Games)
        keys.push_back(characterCodeKey(entry.MenuEntry.raw()));
    exchangeSort(order, [&keys](int a, int b) {
        return QString::compare(keys[std::size_t(a)], keys[std::size_t(b)], Qt::CaseSensitive) > 0;
    });
    QList<GameEntry> sorted;
    sorted.reserve(Games.size());
    for (int index : order)
        sorted.append(Games.at(index));
    Games = std::move(sorted);
}

} // namespace vexmire
