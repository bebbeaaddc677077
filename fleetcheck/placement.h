// Placing the alloc lines of repeated order numbers on the orders they may
// stand for: each line takes one order of its choices, each order takes at
// most its entries, and each group of orders (one number's orders of one
// requested type, whose rented entries its rent lines count) takes between
// its least and most lines. A small flow decides it exactly.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace fleetcheck {

struct PlacementProblem {
    std::vector<std::vector<int>> choices;   // per line: the orders it may stand for
    std::vector<int> room;                   // per order: the most lines it takes
    std::vector<int> groupof;                // per order: its group
    std::vector<std::pair<int, int>> bounds; // per group: the least and most lines it takes
};

// The order of each line in one placement that keeps every bound, or nothing
// when no placement does.
std::optional<std::vector<int>> placelines(const PlacementProblem &problem);

} // namespace fleetcheck
