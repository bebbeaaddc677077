// Engines that follow a leader: the same base on a copy of the leader's
// fleet and shop, so that trials of one base can be evaluated side by side.
//
// - A trial's total depends only on the base, the fleet and shop in the base
//   state, the car types and the entries, so a follower holding copies of
//   them evaluates every trial to the leader's total.
// - A follower commits the rent set's new element by the trial of that
//   element, which leaves the same base as the leader's commit.
// - The memo stays with the leader: the planner asks it first and hands it
//   the totals the followers found, so it remembers what it would have
//   remembered evaluating them itself.
#include <cassert>

#include "trials.h"

void trialengine::follow(const trialengine &leader, Asolution &solution) {
    assert(leader.work != nullptr && leader.leads && &solution != leader.work);
    work = &solution;
    leads = false;
    rule = allocationrule(carsdata, leader.rule.substitutes());
    table = leader.table;
    base = leader.base;
    trial.start(base.at);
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

void trialengine::takeremembered(trialengine &follower, const rentstruct &named) {
    auto node = follower.memo.trials.extract(entrykey(named.onumber, named.index));
    if (node.empty())
        return;
    if (memo.trials.size() >= kMaxRemembered)
        memo.trials.clear();
    memo.trials.insert_or_assign(node.key(), std::move(node.mapped()));
}
