// The engine's interface: evaluating, applying, taking back and committing
// trials, and the totals it remembers between them.
//
// - Renting an entry that a plan leaves unallocated changes nothing in it, so
//   a trial's total is reused in later iterations until an entry it serves
//   joins the rent set.
// - The same type bought on the same day with the same fleet plans alike, so
//   a purchase's total is reused until a purchase is kept.
#include <algorithm>
#include <cassert>
#include <utility>

#include "trials.h"

trialengine::Outcome trialengine::runpending() {
    movebase(pending.first);
    savecars();
    const Outcome outcome =
        runtrial(pending.first, pending.lastnamed, pending.key, pending.extratype);
    pending.ran = true;
    pendingoutcome = outcome;
    return outcome;
}

std::int64_t trialengine::evaluaterent(const rentstruct &named) {
    const Span span = table->index->spanof(named);
    const std::uint64_t key = entrykey(named.onumber, named.index);
    pending = Pending{span.first, span.last, key, 0, false};
    if (const CachedTrial *cached = heldtrial(key))
        return cached->total;
    const Outcome outcome = runpending();
    const std::int64_t total = base->rent + base->fleet + outcome.rent + outcome.fleet;
    remembertrial(key, total);
    return total;
}

void trialengine::applytrial() {
    assert(leads && !pending.ahead);
    // A settled trial made only the steps that decide its total.
    if (pending.settled) {
        undotrial();
        pending.ran = false;
        pending.settled = false;
    }
    if (!pending.ran)
        runpending();
    finishtrial();
    materialize();
}

void trialengine::keeptrial(std::int64_t rent, std::int64_t fleet) {
    memo.haskept = true;
    memo.keptkey = pending.key;
    memo.kept = trial;
    memo.keptrent = rent;
    memo.keptfleet = fleet;
}

void trialengine::keepunapplied(std::int64_t &rent, std::int64_t &fleet) {
    assert(leads && !pending.ahead && !pending.settles);
    if (!pending.ran)
        runpending();
    rent = base->rent + pendingoutcome.rent;
    fleet = base->fleet + pendingoutcome.fleet;
    keeptrial(rent, fleet);
}

void trialengine::applybase() {
    assert(leads && !pending.ran);
    movebase(static_cast<int>(table->views.size()));
    trial.start(base_at);
    materialize();
}

void trialengine::takeback() {
    if (pending.ran)
        undotrial();
    pending.ran = false;
    pending.settled = false;
}

void trialengine::commitrent(const rentstruct &added, const ransteps *ran) {
    const std::uint64_t key = entrykey(added.onumber, added.index);
    if (memo.haskept) {
        assert(memo.keptkey == key);
        movebase(memo.kept.first);
        std::swap(trial, memo.kept);
        adopttrial(trial.first);
        setbasetotals(memo.keptrent, memo.keptfleet);
        memo.haskept = false;
    } else if (!servesname(added)) {
        // The base rents every entry so named already: its plan stays, and
        // only the entries' steps are logged as a trial renting them logs them.
        const Span span = table->index->spanof(added);
        for (int k = span.first; k <= span.last; ++k) {
            const EntryView &entry = table->views[k];
            if (entry.onumber != added.onumber || entry.index != added.index)
                continue;
            StepLog log;
            log.cost = rule.rentof(entry);
            log.shopfrom = entry.sttime;
            ownlog.steps[k] = log;
        }
    } else if (ran != nullptr && ran->key == key && ran->version == base->version) {
        // A trial's steps follow from the base alone, so the follower's are
        // the ones running it here would give.
        movebase(ran->steps.first);
        trial = ran->steps;
        adopttrial(trial.first);
        ownlog.rent += ran->outcome.rent;
        ownlog.fleet += ran->outcome.fleet;
    } else {
        const Span span = table->index->spanof(added);
        movebase(span.first);
        const Outcome outcome = runtrial(span.first, span.last, key, 0);
        adopttrial(outcome.stopped);
        ownlog.rent += outcome.rent;
        ownlog.fleet += outcome.fleet;
    }
    markrented(added);
    forgettrials(added);
#ifdef FLEETPLAN_CHECKS
    checkbase();
#endif
}

// A trial run with other entries rented too is another base's trial: it
// keeps no name, so no commit takes it.
void trialengine::keepran(ransteps &into) const {
    assert(pending.ran && !pending.settled);
    into.steps = trial;
    into.outcome = pendingoutcome;
    into.key = pending.withothers ? kNoKey : pending.key;
    into.version = base->version;
}

int trialengine::firstfrom(int day) const {
    const auto from =
        std::lower_bound(table->views.begin(), table->views.end(), day,
                         [](const EntryView &entry, int start) { return entry.sttime < start; });
    return static_cast<int>(from - table->views.begin());
}

// Entries that start before the purchase day are served as in the base.
std::int64_t trialengine::evaluatepurchase(int type) {
    const CarStatType &bought = work->cars[type][carsdata[type].Stock];
    const std::int64_t key = purchasekey(type, bought.AvailableTime);
    pending = Pending{firstfrom(bought.AvailableTime), -1, kNoKey, type, false};
    if (const auto cached = memo.purchases.find(key); cached != memo.purchases.end())
        return cached->second;
    const std::int64_t buycost = bought.CostIncurred;
    startstretches();
    pending.settles = true;
    const Outcome outcome = runpending();
    pending.settles = false;
    keepstretches(outcome);
    const std::int64_t total = base->rent + base->fleet + buycost + outcome.rent + outcome.fleet;
    memo.purchases[key] = total;
    return total;
}

// A remembered total was not cheaper when first tried, and the best plan has
// not changed since, so only a trial just run is kept here.
void trialengine::commitpurchase(std::int64_t rent, std::int64_t fleet) {
    memo.purchases.clear();
    adopttrial(static_cast<int>(table->views.size()));
    setbasetotals(rent, fleet);
    pending.ran = false;
#ifdef FLEETPLAN_CHECKS
    checkbase();
#endif
}

// Keeps the total of the trial just run, with which entries it serves.
void trialengine::remembertrial(std::uint64_t key, std::int64_t total) {
    std::vector<std::uint64_t> served;
    servedintrial(served);
    remember(key, total, std::move(served));
}

void trialengine::remember(std::uint64_t key, std::int64_t total,
                           std::vector<std::uint64_t> served) {
    if (memo.trials.size() >= kMaxRemembered)
        sweeptrials();
    if (memo.trials.size() >= kMaxRemembered)
        memo.cleartrials();
    CachedTrial &cached = memo.trials[key];
    cached.total = total;
    cached.allocated = std::move(served);
    cached.checked = memo.forgotten.size();
}

// The positions the trial just run serves: the base's, but where it planned
// a step itself.
void trialengine::servedintrial(std::vector<std::uint64_t> &served) const {
    served = base->served;
    for (std::size_t j = 0; j < trial.at.size(); ++j) {
        const int position = trial.at[j];
        const std::uint64_t bit = std::uint64_t{1} << (position % 64);
        if (trial.logs[j].allocated)
            served[position / 64] |= bit;
        else
            served[position / 64] &= ~bit;
    }
}

// The trial starts at the first position it must plan: its named entry's
// first, or an earlier one rented too that the base serves.
std::int64_t trialengine::evaluaterentwith(const rentstruct &named,
                                           const std::vector<int> &alsorented,
                                           std::vector<std::uint64_t> &served) {
    const Span span = table->index->spanof(named);
    int first = span.first;
    also.flag.resize(table->views.size(), 0);
    for (const int position : alsorented) {
        also.flag[static_cast<std::size_t>(position)] = 1;
        also.last = std::max(also.last, position);
        if (base->steps[static_cast<std::size_t>(position)].allocated) {
            also.lastserved = std::max(also.lastserved, position);
            first = std::min(first, position);
        }
    }
    pending = Pending{first, span.last, entrykey(named.onumber, named.index), 0, false, true};
    pending.withothers = !alsorented.empty();
    const Outcome outcome = runpending();
    for (const int position : alsorented)
        also.flag[static_cast<std::size_t>(position)] = 0;
    also.last = -1;
    also.lastserved = -1;
    servedintrial(served);
    return base->rent + base->fleet + outcome.rent + outcome.fleet;
}

void trialengine::remembertotal(const rentstruct &named, std::int64_t total,
                                std::vector<std::uint64_t> served) {
    remember(entrykey(named.onumber, named.index), total, std::move(served));
}

const std::vector<std::uint64_t> *trialengine::rememberedserved(const rentstruct &named) {
    const CachedTrial *cached = heldtrial(entrykey(named.onumber, named.index));
    return cached == nullptr ? nullptr : &cached->allocated;
}

// The remembered trials in which an entry named by `added` is served are
// dropped, as each is next asked for.
void trialengine::forgettrials(const rentstruct &added) {
    const Span span = table->index->spanof(added);
    for (int k = span.first; k <= span.last; ++k)
        if (table->views[k].onumber == added.onumber && table->views[k].index == added.index)
            memo.forgotten.push_back(k);
}

// Whether the trial serves none of the positions forgotten since it was last asked for.
bool trialengine::stillholds(const CachedTrial &cached) const {
    for (std::size_t j = cached.checked; j < memo.forgotten.size(); ++j)
        if (positionbit(cached.allocated, memo.forgotten[j]))
            return false;
    return true;
}

// The remembered trial named `key`, if it still holds.
trialengine::CachedTrial *trialengine::heldtrial(std::uint64_t key) {
    const auto found = memo.trials.find(key);
    if (found == memo.trials.end())
        return nullptr;
    if (!stillholds(found->second)) {
        memo.trials.erase(found);
        return nullptr;
    }
    found->second.checked = memo.forgotten.size();
    return &found->second;
}

// Drops every remembered trial that no longer holds, so that the memo's
// size counts only those that do.
void trialengine::sweeptrials() {
    for (auto it = memo.trials.begin(); it != memo.trials.end();) {
        if (!stillholds(it->second)) {
            it = memo.trials.erase(it);
            continue;
        }
        it->second.checked = 0;
        ++it;
    }
    memo.forgotten.clear();
}

std::uint64_t trialengine::rememberedigest() const {
    std::size_t held = 0;
    for (const auto &entry : memo.trials)
        held += stillholds(entry.second) ? 1 : 0;
    std::uint64_t digest = splitmix64(held);
    for (const auto &[key, cached] : memo.trials) {
        if (!stillholds(cached))
            continue;
        std::uint64_t one =
            splitmix64(key) ^ splitmix64(static_cast<std::uint64_t>(cached.total) + 1);
        for (const std::uint64_t word : cached.allocated)
            one = splitmix64(one ^ word);
        digest += one;
    }
    return digest;
}
