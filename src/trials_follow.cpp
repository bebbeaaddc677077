// Engines that follow a leader: the leader's base on a copy of its fleet
// and shop, so that trials of one base can be evaluated side by side.
//
// - A follower reads the leader's entry table and base log where they are:
//   the leader's list does not change while it is followed, no follower
//   writes either, and the leader writes the log only while none runs.
// - A trial's total depends only on the base, the fleet and shop in the base
//   state, the car types and the entries, so a follower holding copies of
//   the fleet and shop evaluates every trial to the leader's total.
// - The leader's commit rewrites its log from the committed trial's first
//   position on: every step it adopts and every shopfrom it lowers lies
//   there or later, and so do the entries it marks rented. The base state
//   before that position is the same on the old log and the new one, so a
//   follower standing there or earlier needs nothing; one standing later
//   steps back along the old log first.
// - The memo stays with the leader: the planner asks it first and hands it
//   the totals the followers found, so it remembers what it would have
//   remembered evaluating them itself.
// - A follower may also leave the leader's base for one of its own: a
//   purchase bought into it, then rent set elements committed on it, so a
//   whole rent decision on the plan with that purchase runs beside others.
#include <bit>
#include <cassert>

#include "trials.h"

void trialengine::follow(const trialengine &leader, Asolution &solution) {
    assert(leader.work != nullptr && leader.leads && &solution != leader.work);
    // The leader's cars are copied, so none of its steps may wait.
    assert(!leader.deferred);
    work = &solution;
    deferred = false;
    leads = false;
    rule = allocationrule(carsdata, leader.rule.substitutes());
    staylesstypes = leader.staylesstypes;
    assert(leader.table == &leader.ownentries && leader.base == &leader.ownlog);
    table = leader.table;
    base = leader.base;
    base_at = leader.base_at;
#ifdef FLEETPLAN_CHECKS
    rewritesseen = base->rewrites.size();
#endif
    trial.start(base_at);
    pending = Pending{};
    memo.haskept = false;
    memo.cleartrials();
    memo.purchases.clear();
    resetstamps();
    const Asolution &from = *leader.work;
    solution.cars = from.cars;
    solution.newcars = from.newcars;
    solution.numofbuy = from.numofbuy;
    solution.maintshop = from.maintshop;
}

void trialengine::stepback(int position) {
    assert(!pending.ran);
    if (base_at > position)
        movebase(position);
}

// The log is copied into the engine's own record, whose capacity stays from
// the last time, at the position where the solution stands.
void trialengine::leavelog() {
    if (base == &ownlog)
        return;
#ifdef FLEETPLAN_CHECKS
    checkposition();
#endif
    ownlog = *base;
    base = &ownlog;
#ifdef FLEETPLAN_CHECKS
    rewritesseen = ownlog.rewrites.size();
#endif
}

std::optional<std::int64_t> trialengine::remembered(const rentstruct &named) {
    const CachedTrial *cached = heldtrial(entrykey(named.onumber, named.index));
    if (cached == nullptr)
        return std::nullopt;
    return cached->total;
}

// The purchase's trial, run from the first entry on its day as
// evaluatepurchase runs it, is adopted where it stopped: past that point the
// base's steps are the trial's, as they are when commitrent adopts one.
std::int64_t trialengine::buyintobase(int type) {
    leavelog();
    const CarStatType &bought = work->cars[type][carsdata[type].Stock];
    const std::int64_t buycost = bought.CostIncurred; // the trial changes the car's state
    const int first = firstfrom(bought.AvailableTime);
    pending = Pending{};
    memo.haskept = false;
    memo.cleartrials();
    memo.purchases.clear();
    movebase(first);
    const Outcome outcome = runtrial(first, -1, kNoKey, type);
    adopttrial(outcome.stopped);
    ownlog.rent += outcome.rent;
    ownlog.fleet += buycost + outcome.fleet;
#ifdef FLEETPLAN_CHECKS
    checkbase();
#endif
    return basetotal();
}

// A rent decision reaches only the first few hundred of a long list's
// unallocated positions, so only those are listed.
int trialengine::unservedinbase(std::vector<int> &positions, std::size_t most) const {
    positions.clear();
    const int count = static_cast<int>(table->views.size());
    int served = 0;
    for (const std::uint64_t word : base->served)
        served += std::popcount(word);
    for (std::size_t w = 0; w < base->served.size() && positions.size() < most; ++w)
        for (std::uint64_t bits = ~base->served[w]; bits != 0 && positions.size() < most;
             bits &= bits - 1) {
            const int k = static_cast<int>(w) * 64 + std::countr_zero(bits);
            if (k >= count)
                break;
            positions.push_back(k);
        }
    return count - served;
}

bool trialengine::servesname(const rentstruct &named) const {
    const Span span = table->index->spanof(named);
    for (int k = span.first; k <= span.last; ++k)
        if (table->views[k].onumber == named.onumber && table->views[k].index == named.index &&
            servedinbase(k))
            return true;
    return false;
}
