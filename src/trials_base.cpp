// The base log: the base allocation step by step, and moving the attached
// solution along it.
//
// - The base is the allocation with the rent set of the earlier iterations
//   (for a purchase: with the fleet so far), kept as a log of steps that can be
//   undone and redone. A trial of candidate c makes the base's steps up to the
//   first entry named like c, so it starts there from the base state; a
//   purchase starts at the first entry that begins on or after its day.
// - A winning rent trial is kept as it stopped (one a follower evaluated is
//   run again as its commit), the planner copying the base's whole plan only
//   when a commit would change it or the decision ends; the rent set's new
//   element then becomes part of the base by adopting that trial's steps (or,
//   for the target or the crew's winner, by one more trial).
#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

#include "trials.h"

void trialengine::attach(Asolution &solution, bool subsallow) {
    work = &solution;
    leads = true;
    table = &ownentries;
    base = &ownlog;
    rule = allocationrule(carsdata, subsallow);
    staylesstypes = 0;
    for (int t = 1; t <= carsdata[0].RType; ++t)
        if (carsdata[t].Mtime == 0)
            staylesstypes |= std::uint32_t{1} << t;
    const listindex &index = solution.positions();
    OrderListClass &list = solution.OrderList;
    if (ownentries.list != &list || ownentries.generation != list.generation()) {
        ownentries.views.clear();
        for (int k = 0; k < index.size(); ++k)
            ownentries.views.push_back(viewof(index.at(k)));
        ownentries.list = &list;
        ownentries.generation = list.generation();
        resetstamps();
    }
    ownentries.index = &index;
    const std::size_t count = ownentries.views.size();
    ownentries.searched.resize(count);
    ownentries.norunat.resize(count);
    // Until a step is described, nothing is known of its shop: its days of
    // no run are past its start day.
    ownlog.typenorun.clear();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t searched = rule.searchmask(ownentries.views[k]);
        ownentries.searched[k] = searched;
        ownentries.norunat[k] = kOneType;
        if (searchesonetype(searched) || searched == 0)
            continue;
        ownentries.norunat[k] = static_cast<std::uint32_t>(ownlog.typenorun.size());
        for (std::uint32_t types = searched; types != 0; types &= types - 1)
            ownlog.typenorun.push_back(static_cast<std::int16_t>(ownentries.views[k].sttime + 1));
    }
    ownentries.version = nextversion();
    ownlog.rented.assign(count, 0);
    ownlog.norunfloor.assign(count, kNoFloor);
    ownlog.floorfrom = kNoFloorFrom;
    ownlog.steps.resize(count);
    ownlog.scan.resize(count);
    ownlog.replay.resize(count);
    ownlog.served.assign((count + 63) / 64, 0);
    ownlog.booked.assign((count + 63) / 64, 0);
    ownlog.servedby.assign(static_cast<std::size_t>(kMaxCarTypes + 1) * ((count + 63) / 64), 0);
    base_at = 0;
#ifdef FLEETPLAN_CHECKS
    ownlog.rewrites.clear();
    rewritesseen = 0;
#endif
    memo.cleartrials();
    memo.purchases.clear();
    memo.haskept = false;
}

void trialengine::restart() {
    assert(leads && !pending.ran);
    base_at = 0;
    trial.start(0);
    pending = Pending{};
    memo.cleartrials();
    memo.purchases.clear();
    memo.haskept = false;
}

void trialengine::resetstamps() {
    const std::size_t cars = static_cast<std::size_t>(kMaxCarTypes + 1) * (kMaxCarsPerType + 1);
    diff.carstamp.assign(cars, 0);
    diff.basecar.assign(cars, CarStatType{});
    diff.cardiffers.assign(cars, 0);
    diff.place.assign(cars, 0);
    diff.timeplace.assign(cars, 0);
    diff.norunstamp.assign(cars, 0);
    diff.norunfrom.assign(cars, 0);
    diff.norunto.assign(cars, 0);
    diff.cellstamp.assign(static_cast<std::size_t>(kShopDays) * (kMaxShopSlots + 1), 0);
    diff.cellsides.assign(diff.cellstamp.size(), 0);
    diff.touched.clear();
    for (int side = 0; side < 2; ++side) {
        diff.daycount[side].fill(0);
        diff.daymask[side].fill(0);
    }
    diff.stamp = 0;
}

// A rented entry's step is the base's in every trial, so its scan record
// passes every test.
void trialengine::describestep(int position) {
    assert(base == &ownlog);
    constexpr int kNever = std::numeric_limits<int>::max();
    const StepLog &log = base->steps[position];
    const int rank =
        log.allocated
            ? candidaterank(allocationrule::placeof(table->views[position], log.type), log.number)
            : 0;
    const bool rented = ownlog.rented[position] != 0;
    ScanColumns &scan = ownlog.scan;
    const int shopfrom = rented ? kNever : log.shopfrom;
    const int keepfirst = rented ? kNever : log.keepfirst;
    const int keeplast = rented ? kNever : log.keeplast;
    const std::uint32_t searched = rented ? 0 : table->searched[position];
    const std::size_t block = static_cast<std::size_t>(position) / 64;
    const std::uint32_t searchedbefore = scan.searched[position];
    for (std::uint32_t types = scan.searched[position] ^ searched; types != 0; types &= types - 1)
        scan.typebits[static_cast<std::size_t>(std::countr_zero(types)) * scan.blocks + block] ^=
            std::uint64_t{1} << (position % 64);
    // A block's bound follows a record that passes it, and is summed up
    // again where the record that held it moves back inside.
    bool resum = false;
    auto lower = [&](int &bound, int before, int now) {
        if (now <= bound)
            bound = now;
        else if (before == bound)
            resum = true;
    };
    auto raise = [&](int &bound, int before, int now) {
        if (now >= bound)
            bound = now;
        else if (before == bound)
            resum = true;
    };
    lower(scan.blockshopfrom[block], scan.shopfrom[position], shopfrom);
    lower(scan.blockkeepfirst[block], keepwindow(scan.keepfirst[position], scan.keeplast[position]),
          keepwindow(keepfirst, keeplast));
    raise(scan.blockkeeplast[block],
          keepwindow(scan.keepfirst[position], scan.keeplast[position], false),
          keepwindow(keepfirst, keeplast, false));
    scan.shopfrom[position] = shopfrom;
    scan.keepfirst[position] = keepfirst;
    scan.keeplast[position] = keeplast;
    scan.searched[position] = searched;
    scan.rank[position] = rank;
    if (resum)
        summarizeblock(block);
    ReplayStep &replay = ownlog.replay[position];
    const std::size_t words = ownlog.served.size();
    const std::uint64_t bit = std::uint64_t{1} << (position % 64);
    if (replay.type != 0)
        ownlog.servedby[static_cast<std::size_t>(replay.type) * words + position / 64] &= ~bit;
    replay = ReplayStep{};
    if (log.allocated) {
        replay.cost = log.cost;
        replay.availabletime = log.after.AvailableTime;
        replay.lefttime = log.after.LeftTime;
        replay.type = static_cast<std::int16_t>(log.type);
        replay.number = static_cast<std::int16_t>(log.number);
        replay.slot = static_cast<std::uint16_t>(carslot(log.type, log.number));
        replay.booked = log.booking.made;
    }
    if (log.allocated) {
        ownlog.served[position / 64] |= bit;
        ownlog.servedby[static_cast<std::size_t>(log.type) * words + position / 64] |= bit;
    } else {
        ownlog.served[position / 64] &= ~bit;
    }
    if (log.allocated && log.booking.made)
        ownlog.booked[position / 64] |= bit;
    else
        ownlog.booked[position / 64] &= ~bit;
    const bool wasrented = (scan.rentbits[block] & bit) != 0;
    const bool rentednow = !log.allocated && searched != 0;
    if (rentednow)
        scan.rentbits[block] |= bit;
    else
        scan.rentbits[block] &= ~bit;
    if (wasrented || rentednow)
        summarizerented(block, searched | searchedbefore);
}

// The bounds of the block's rented positions whose search reads one of `types`.
void trialengine::summarizerented(std::size_t block, std::uint32_t types) {
    ScanColumns &scan = ownlog.scan;
    for (; types != 0; types &= types - 1) {
        const int type = std::countr_zero(types);
        ScanColumns::RentBounds bounds;
        std::uint64_t bits = scan.rentbits[block] &
                             scan.typebits[static_cast<std::size_t>(type) * scan.blocks + block];
        for (; bits != 0; bits &= bits - 1) {
            const int k = static_cast<int>(block) * 64 + std::countr_zero(bits);
            const EntryView &entry = table->views[static_cast<std::size_t>(k)];
            bounds.norunfrom = std::max(bounds.norunfrom, norunday(k, type));
            bounds.duration = std::min(bounds.duration, entry.endtime - entry.sttime);
            bounds.day = std::max(bounds.day, entry.sttime);
        }
        scan.rentbounds[static_cast<std::size_t>(type) * scan.blocks + block] = bounds;
    }
}

// The day from which the searched type's shop held no run at the base's
// rented step, as the scan reads it.
int trialengine::norunday(int position, int type) const {
    const std::int16_t *days = norundays(position);
    if (days == nullptr)
        return alonewithstays(std::uint32_t{1} << type) != 0
                   ? base->scan.shopfrom[static_cast<std::size_t>(position)]
                   : table->views[static_cast<std::size_t>(position)].sttime + 1;
    return days[typeplace(table->searched[static_cast<std::size_t>(position)], type)];
}

void trialengine::summarizeblock(std::size_t block) {
    constexpr int kNever = std::numeric_limits<int>::max();
    ScanColumns &scan = ownlog.scan;
    int shopfrom = kNever;
    int keepfirst = kNever;
    int keeplast = std::numeric_limits<int>::min();
    const std::size_t end = std::min(scan.shopfrom.size(), block * 64 + 64);
    for (std::size_t k = block * 64; k < end; ++k) {
        shopfrom = std::min(shopfrom, scan.shopfrom[k]);
        keepfirst = std::min(keepfirst, keepwindow(scan.keepfirst[k], scan.keeplast[k]));
        keeplast = std::max(keeplast, keepwindow(scan.keepfirst[k], scan.keeplast[k], false));
    }
    scan.blockshopfrom[block] = shopfrom;
    scan.blockkeepfirst[block] = keepfirst;
    scan.blockkeeplast[block] = keeplast;
}

// `norun`, where given, holds the step's days of no run in type order.
void trialengine::setbasestep(int position, const StepLog &log, const std::int16_t *norun) {
    ownlog.steps[position] = log;
    const std::uint32_t at = table->norunat[static_cast<std::size_t>(position)];
    if (norun != nullptr && at != kOneType)
        std::copy_n(norun, std::popcount(table->searched[static_cast<std::size_t>(position)]),
                    ownlog.typenorun.begin() + at);
    describestep(position);
}

void trialengine::markrented(const rentstruct &named) {
    const Span span = table->index->spanof(named);
    rewrote(span.first);
    for (int k = span.first; k <= span.last; ++k)
        if (table->views[k].onumber == named.onumber && table->views[k].index == named.index) {
            ownlog.rented[k] = 1;
            describestep(k);
        }
}

// Every change to the log goes through here with the first position it
// changes, which a follower's position must not be past.
void trialengine::rewrote(int from) {
    assert(base == &ownlog && from >= 0);
    ownlog.version = nextversion();
#ifdef FLEETPLAN_CHECKS
    ownlog.rewrites.push_back(from);
    rewritesseen = ownlog.rewrites.size();
#else
    (void)from;
#endif
}

void trialengine::runbase() {
    rewrote(0);
    ownlog.norunfloor.assign(table->views.size(), kNoFloor);
    ownlog.floorfrom = kNoFloorFrom;
    Choice choice;
    const int count = static_cast<int>(table->views.size());
    for (int k = 0; k < count; ++k) {
        const EntryView &entry = table->views[k];
        StepLog log;
        choice.shopfrom = entry.sttime;
        std::array<std::int16_t, kMaxCarTypes + 1> norun{};
        const std::int16_t *kept = nullptr;
        std::int16_t *days =
            table->norunat[static_cast<std::size_t>(k)] == kOneType ? nullptr : choosenorun.data();
        if (!base->rented[k] && rule.choose(*work, entry, choice, days)) {
            rule.commit(*work, choice, entry, log);
        } else {
            log.cost = rule.rentof(entry);
            log.shopfrom = choice.shopfrom;
            if (!base->rented[k] && days != nullptr) {
                int place = 0;
                for (std::uint32_t types = table->searched[k]; types != 0; types &= types - 1)
                    norun[place++] = choosenorun[std::countr_zero(types)];
                kept = norun.data();
            }
        }
        setbasestep(k, log, kept);
    }
    base_at = count;
    trial.start(count);
    materialize();
#ifdef FLEETPLAN_CHECKS
    checkbase();
#endif
}

// Writes every position's allocation into the attached solution's entries,
// from the base log and the trial's own steps.
void trialengine::materialize() {
    const int count = static_cast<int>(table->views.size());
    for (int k = 0; k < count; ++k)
        allocationrule::markentry(table->index->at(k), base->steps[k]);
    for (std::size_t j = 0; j < trial.at.size(); ++j)
        allocationrule::markentry(table->index->at(trial.at[j]), trial.logs[j]);
}

// Puts the attached solution into the base state before `position`.
void trialengine::movebase(int position) {
    catchup();
#ifdef FLEETPLAN_CHECKS
    checkposition();
#endif
    while (base_at > position) {
        --base_at;
        undostep(base->steps[base_at]);
    }
    while (base_at < position) {
        redostep(base_at, base->steps[base_at]);
        ++base_at;
    }
}

// Carries a trial that stopped early on to the end, so the solution holds its
// whole plan: from where it stopped its steps are the base's.
void trialengine::finishtrial() {
    catchup();
    const int count = static_cast<int>(table->views.size());
    for (int k = trial.end; k < count; ++k)
        redostep(k, base->steps[k]);
    trial.end = count;
}

// Takes the trial's steps back, leaving the base state before its first
// position. Every booking the trial made holds cells of its own, so they are
// freed in any order, and only the steps with one are visited: the cars take
// back the states the trial found them in.
void trialengine::undotrial() {
    std::size_t own = 0;
    const int words = static_cast<int>(base->booked.size());
    for (int w = trial.first / 64; w < words && w * 64 < trial.end; ++w) {
        std::uint64_t bits = base->booked[w];
        if (w == trial.first / 64)
            bits &= ~std::uint64_t{0} << (trial.first % 64);
        for (; bits != 0; bits &= bits - 1) {
            const int k = w * 64 + std::countr_zero(bits);
            if (k >= trial.end)
                break;
            while (own < trial.at.size() && trial.at[own] < k)
                ++own;
            if (own < trial.at.size() && trial.at[own] == k)
                continue; // the trial's own step, undone below
            unbookstep(base->steps[k]);
        }
    }
    for (const StepLog &log : trial.logs)
        if (log.allocated && log.booking.made)
            unbookstep(log);
    for (int t = 1; t <= rule.types(); ++t)
        std::copy_n(startcars[t].begin(), carsdata[t].Stock + 1, work->cars[t].begin());
    deferred = false; // the cars are as the trial found them, waiting steps and all
    trial.start(trial.first);
}

// Keeps the cars' states for undotrial; a type's cars past its Stock are never used.
void trialengine::savecars() {
    catchup();
    for (int t = 1; t <= rule.types(); ++t)
        std::copy_n(work->cars[t].begin(), carsdata[t].Stock + 1, startcars[t].begin());
}

// The base's windows without a run from position `from` on hold none only
// from `day` on.
void trialengine::raisefloor(int from, int day) {
    const auto floor = static_cast<std::int16_t>(day);
    ownlog.floorfrom = std::min(ownlog.floorfrom, from);
    for (auto at = ownlog.norunfloor.begin() + from; at != ownlog.norunfloor.end(); ++at)
        *at = std::max(*at, floor);
}

// The trial becomes the base: its own steps replace the base's; at its
// other positions, and past `stopped`, the base's steps hold. The solution
// holds the base state before `stopped`: where the trial stopped on it, or
// its first position, before which the base stays as it was, for a trial
// kept or run elsewhere whose steps are never made again.
void trialengine::adopttrial(int stopped) {
    catchup();
    rewrote(trial.first);
    if (trial.untestedfrom >= 0)
        raisefloor(trial.untestedfrom, trial.freedlast + 1);
    std::size_t kept = 0;
    const std::int16_t *days = trial.norun.data();
    for (std::size_t j = 0; j < trial.at.size(); ++j) {
        if (kept < trial.norunsteps.size() && trial.norunsteps[kept] == j) {
            setbasestep(trial.at[j], trial.logs[j], days);
            days += std::popcount(table->searched[static_cast<std::size_t>(trial.at[j])]);
            ++kept;
        } else {
            setbasestep(trial.at[j], trial.logs[j]);
        }
    }
    for (const Lowered &step : trial.lowered) {
        StepLog log = base->steps[step.position];
        log.shopfrom = step.shopfrom;
        setbasestep(step.position, log);
    }
    base_at = stopped;
    trial.start(stopped);
}
