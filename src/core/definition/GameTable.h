// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GameEntry.h"

#include <QList>

namespace vexmire {

// The entries of one definition, in their order. Positions here count from 0; the list
// line i of a definition window shows Games[i].
struct GameTable
{
    static constexpr int Capacity = 5000;

    QList<GameEntry> Games;

    int GameCount() const { return int(Games.size()); }
    bool isFull() const { return GameCount() >= Capacity; }

    // Removes the entry at the index; an index out of range changes nothing.
    void removeAt(int index);

    // Exchanges the entries at the two indices; out of range changes nothing.
    void exchange(int first, int second);

    // Moves the entry at `from` to `to` by exchanges with its neighbour, as Up and Down do
    // one step at a time; out of range changes nothing.
    void move(int from, int to);

    // The exchange sort by the whole MenuEntry field, ordinal. Not stable: entries with
    // equal menu texts may change their order.
    void sortByMenuEntry();

    friend bool operator==(const GameTable &, const GameTable &) = default;
};

// The exchange sort used for every list of the system: for i, for j > i, exchange the
// two when element i compares greater. `greater(a, b)` says whether a > b.
template<typename List, typename Greater>
void exchangeSort(List &items, Greater greater)
{
    const auto count = items.size();
    for (decltype(items.size()) i = 0; i + 1 < count; ++i) {
        for (auto j = i + 1; j < count; ++j) {
            if (greater(items[i], items[j]))
                std::swap(items[i], items[j]);
        }
    }
}

} // namespace vexmire
