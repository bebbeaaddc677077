// Engines that follow a leader: the same base on a copy of the leader's
// fleet and shop, so that trials of one base can be evaluated side by side.
//
// - A follower reads the leader's entry table where it is: the leader's list
//   does not change while it is followed, and no follower writes the table.
// - A trial's total depends only on the base, the fleet and shop in the base
//   state, the car types and the entries, so a follower holding copies of
//   them evaluates every trial to the leader's total.
// - A follower commits the rent set's new element by the trial of that
//   element, which leaves the same base as the leader's commit.
// - The memo stays with the leader: the planner asks it first and hands it
//   the totals the followers found, so it remembers what it would have
//   remembered evaluating them itself.
// - A follower may also leave the leader's base for one of its own: a
//   purchase bought into it, then rent set elements committed on it, so a
//   whole rent decision on the plan with that purchase runs beside others.
#include <algorithm>
#include <cassert>

#include "trials.h"

void trialengine::follow(const trialengine &leader, Asolution &solution) {
    assert(leader.work != nullptr && leader.leads && &solution != leader.work);
    work = &solution;
    leads = false;
    rule = allocationrule(carsdata, leader.rule.substitutes());
    table = leader.table;
    ownlog = *leader.base;
    base_at = leader.base_at;
    trial.start(base_at);
    pending = Pending{};
    memo.haskept = false;
    memo.trials.clear();
    memo.purchases.clear();
    resetstamps();
    const Asolution &from = *leader.work;
    solution.cars = from.cars;
    solution.newcars = from.newcars;
    solution.numofbuy = from.numofbuy;
    solution.maintshop = from.maintshop;
}

std::optional<std::int64_t> trialengine::remembered(const rentstruct &named) const {
    const auto cached = memo.trials.find(entrykey(named.onumber, named.index));
    if (cached == memo.trials.end())
        return std::nullopt;
    return cached->second.total;
}

// The purchase's trial, run from the first entry on its day as
// evaluatepurchase runs it, is adopted where it stopped: past that point the
// base's steps are the trial's, as they are when commitrent adopts one.
std::int64_t trialengine::buyintobase(int type) {
    const CarStatType &bought = work->cars[type][carsdata[type].Stock];
    const std::int64_t buycost = bought.CostIncurred; // the trial changes the car's state
    const auto from =
        std::lower_bound(table->views.begin(), table->views.end(), bought.AvailableTime,
                         [](const EntryView &entry, int day) { return entry.sttime < day; });
    const int first = static_cast<int>(from - table->views.begin());
    pending = Pending{};
    memo.haskept = false;
    memo.trials.clear();
    memo.purchases.clear();
    movebase(first);
    const Outcome outcome = runtrial(first, -1, kNoKey, type);
    adopttrial(outcome.stopped);
    ownlog.rent += outcome.rent;
    ownlog.fleet += buycost + outcome.fleet;
    return basetotal();
}

void trialengine::unservedinbase(std::vector<int> &positions) const {
    positions.clear();
    const int count = static_cast<int>(table->views.size());
    for (int k = 0; k < count; ++k)
        if (((base->served[static_cast<std::size_t>(k / 64)] >> (k % 64)) & 1) == 0)
            positions.push_back(k);
}
