// The problem as the checker sees it: the planner's own records, read by the
// planner's reader, with the order entries folded into distinct orders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "typecons.h"

namespace fleetcheck {

// The order lines that share one number, period and requested type, merged:
// their entries cannot be told apart in a result file, and need not be.
struct OrderVariant {
    int onumber = 0;
    int sttime = 0;            // first day
    int endtime = 0;           // end day; the car is free again from it
    int reqtype = 0;           // requested type, charged for renting
    int entries = 0;           // cars ordered
    int orderlines = 0;        // problem lines merged into this variant
    std::vector<int> accepted; // types that may serve it: requested, then substitutes

    int duration() const { return endtime - sttime; }
    bool accepts(int type) const;
};

struct Problem {
    std::string file;
    GlobalAttrib glob{};
    CarArray cars{}; // cars[t] for t = 1..types, Stock as read (own cars only)
    SubsArray subs{};
    int types = 0;
    std::vector<OrderVariant> variants;        // in order of first appearance
    std::map<int, std::vector<int>> byonumber; // order number -> its variants

    bool shopon() const { return glob.glmcap > 0; }
    int entries() const;
    // The most lines a result file of this problem can need: a rent and an
    // alloc line per entry, every purchase, every car in the shop as often as
    // the horizon allows, the three empty lines and a few at the end.
    std::int64_t resultlines() const;
};

// Reads the problem file with the planner's reader; throws InputError
// ("<file>:<line>: ...") on a file the planner would refuse.
Problem readproblem(const std::string &path);

} // namespace fleetcheck
