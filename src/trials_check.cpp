// The engine's consistency check: every derived record rebuilt from its
// sources and compared. Only the checking build compiles it.
#ifdef FLEETPLAN_CHECKS

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "trials.h"

namespace {

// The first condition that does not hold ends the program, so each later test may build on those
// before it: the list lengths, for one, are compared before anything is indexed by position. The
// text is fixed, so callers with numbers to show print them to stderr just before calling.
void require(bool holds, const char *what) {
    if (holds)
        return;
    std::fprintf(stderr, "trial engine check failed: %s\n", what);
    std::abort();
}

} // namespace

// Rebuilds each record in local variables and compares, changing nothing in the engine. The table
// and base pointers may lead to another engine's records, while the trial, the differences and the
// cars read here are this engine's own.
void trialengine::check() const {
    const int count = static_cast<int>(table->views.size());
    // The entry table describes the list as it is: work's own, or the
    // leader's when following.
    const OrderListClass &list = leads ? work->OrderList : *table->list;
    require(table->list == &list && table->generation == list.generation(),
            "the entry table describes another list");
    // The count comes from the views, but the loop below also reads the index at each position, so
    // the two lengths must agree first.
    require(table->index->size() == count, "the entry table and the list differ in length");
    for (int k = 0; k < count; ++k) {
        const orderstruct *node = table->index->at(k);
        const EntryView &view = table->views[k];
        // The car field is compared as an address, not by content: a view points into its entry's
        // own buffer, so an entry whose buffer moved fails here even if the text is the same.
        require(view.sttime == node->sttime && view.endtime == node->endtime &&
                    view.onumber == node->onumber && view.index == node->index &&
                    view.car == node->car.data(),
                "an entry view differs from its entry");
        require(table->searched[k] == rule.searchmask(view), "a search mask is stale");
    }

    // A leader reads its own records; a follower stands before every
    // rewrite of the log it follows that it has not checked yet.
    require(!leads || (table == &ownentries && base == &ownlog),
            "a leader reads another engine's records");
    require(base_at >= 0 && base_at <= count, "the base position lies outside the list");
    require(base->rewrites.size() >= rewritesseen, "the log lost rewrites");
    // The state before position p depends on the steps up to p - 1 alone, so a rewrite from p
    // itself leaves it valid. A follower at 40 passes with rewrites from 40 and 55, and fails with
    // one from 39.
    if (base != &ownlog)
        for (std::size_t v = rewritesseen; v < base->rewrites.size(); ++v)
            require(base_at <= base->rewrites[v], "a follower stands past a rewrite of its log");

    // Each step whose search reads several types has a day of no run per
    // searched type, laid out in list order.
    {
        std::size_t days = 0;
        for (int k = 0; k < count; ++k) {
            const std::uint32_t searched = table->searched[static_cast<std::size_t>(k)];
            const bool several = searched != 0 && !searchesonetype(searched);
            // The place is the running total of the days before it. Three steps searching one,
            // three and two types get kOneType, 0 and 3, and typenorun must end up holding 5 days.
            // A step that searches nothing is marked kOneType too.
            require(several ? table->norunat[static_cast<std::size_t>(k)] == days
                            : table->norunat[static_cast<std::size_t>(k)] == kOneType,
                    "a step's days of no run are misplaced");
            if (several)
                days += static_cast<std::size_t>(std::popcount(searched));
        }
        require(base->typenorun.size() == days, "the days of no run do not cover the list");
    }

    // The floors under the windows without a run never fall along the list,
    // and floorfrom is the first position with one.
    require(base->norunfloor.size() == static_cast<std::size_t>(count),
            "the floors do not cover the list");
    {
        int firstfloor = kNoFloorFrom;
        for (int k = 0; k < count; ++k) {
            const std::int16_t floor = base->norunfloor[static_cast<std::size_t>(k)];
            // raisefloor lifts each position from its start to the end of the list, so a later
            // position never has less than an earlier one. The test for k == 0 comes first to keep
            // the read of k - 1 inside the vector.
            require(k == 0 || floor >= base->norunfloor[static_cast<std::size_t>(k) - 1],
                    "a floor falls along the list");
            if (floor != kNoFloor && firstfloor == kNoFloorFrom)
                firstfloor = k;
        }
        require(base->floorfrom == firstfloor, "the first position with a floor is stale");
    }
    // A negative untestedfrom means there are none. Otherwise adopttrial raises the floors from
    // that position to freedlast + 1, so the position must lie in the list and the day in the
    // shop's range.
    require(trial.untestedfrom < 0 ||
                (trial.untestedfrom == trial.end && trial.untestedfrom < count &&
                 trial.freedlast >= 0 && trial.freedlast < kShopDays),
            "a trial's untested steps do not start where it stopped");

    // The base's scan records, served and booked bits follow from its steps.
    constexpr int kNever = std::numeric_limits<int>::max();
    for (int k = 0; k < count; ++k) {
        const StepLog &log = base->steps[k];
        const ScanColumns &scan = base->scan;
        if (base->rented[k])
            require(scan.shopfrom[k] == kNever && scan.keepfirst[k] == kNever &&
                        scan.keeplast[k] == kNever && scan.searched[k] == 0,
                    "a rented step's scan record is not the pass-all record");
        else
            require(scan.shopfrom[k] == log.shopfrom && scan.keepfirst[k] == log.keepfirst &&
                        scan.keeplast[k] == log.keeplast && scan.searched[k] == table->searched[k],
                    "a scan record differs from its step");
        const int rank =
            log.allocated
                ? candidaterank(allocationrule::placeof(table->views[k], log.type), log.number)
                : 0;
        require(scan.rank[k] == rank, "a scan record's rank differs from its step");
        const ReplayStep &replay = base->replay[k];
        // Type 0 stands for no car, since car types count from 1. describestep reads the old type
        // here to find which servedby bit to clear, so a wrong type would leave a bit of the
        // earlier car behind.
        require(log.allocated ? replay.type == log.type && replay.number == log.number &&
                                    replay.cost == log.cost &&
                                    replay.availabletime == log.after.AvailableTime &&
                                    replay.lefttime == log.after.LeftTime &&
                                    replay.booked == log.booking.made &&
                                    replay.slot == carslot(log.type, log.number)
                              : replay.type == 0 && replay.cost == 0 && !replay.booked,
                "a replay record differs from its step");
        const bool served = positionbit(base->served, k);
        require(served == log.allocated, "a served bit differs from its step");
        const bool booked = positionbit(base->booked, k);
        require(booked == (log.allocated && log.booking.made),
                "a booked bit differs from its step");
        // servedby is one flat vector with a row of `words` words per type. With 100 positions a
        // row has 2 words, so type 3 at position 70 is bit 3 * 2 * 64 + 70 = 454, which is bit 6
        // of word 7, the same word describestep writes.
        const std::size_t words = base->served.size();
        for (int t = 1; t <= rule.types(); ++t)
            require(positionbit(base->servedby, static_cast<int>(t * words * 64) + k) ==
                        (log.allocated && log.type == t),
                    "a bit of the positions a type serves differs from its step");
    }

    // The cars' waiting steps lie within the trial.
    for (int t = 1; t <= rule.types(); ++t)
        require(!deferred || (deferredfrom[t] >= trial.first && deferredfrom[t] <= trial.end),
                "a type's waiting steps start outside the trial");

    // The block bounds and type bits follow from the scan records.
    {
        const ScanColumns &scan = base->scan;
        require(scan.blocks == (static_cast<std::size_t>(count) + 63) / 64 &&
                    scan.blockshopfrom.size() == scan.blocks &&
                    scan.typebits.size() ==
                        static_cast<std::size_t>(kMaxCarTypes + 1) * scan.blocks,
                "the scan's blocks do not cover the list");
        // describestep updates these bounds step by step and sums a block up again only when the
        // record holding a bound moves inside. Here each block is summed from nothing, so a missed
        // update shows. With 130 positions there are 3 blocks, and the last covers just 128 and
        // 129.
        for (std::size_t block = 0; block < scan.blocks; ++block) {
            int shopfrom = kNever;
            int keepfirst = kNever;
            int keeplast = std::numeric_limits<int>::min();
            std::array<std::uint64_t, kMaxCarTypes + 1> bits{};
            std::uint64_t rentbits = 0;
            std::array<ScanColumns::RentBounds, kMaxCarTypes + 1> rentbounds{};
            for (int k = static_cast<int>(block) * 64;
                 k < std::min(count, static_cast<int>(block) * 64 + 64); ++k) {
                const std::uint32_t searched = scan.searched[k];
                // These are the steps that rented because their search found no car. Entries named
                // by the rent set have a zero mask in their scan record, so they stay out of the
                // rented bits and bounds.
                if (!base->steps[k].allocated && searched != 0) {
                    rentbits |= std::uint64_t{1} << (k % 64);
                    const EntryView &entry = table->views[static_cast<std::size_t>(k)];
                    const std::int16_t *norun = norundays(k);
                    int place = 0;
                    // The days are packed in type order, so `place` must advance with each bit
                    // cleared. A mask with bits 1, 2 and 4 reads norun[0], norun[1] and norun[2].
                    for (std::uint32_t types = searched; types != 0; types &= types - 1, ++place) {
                        const int type = std::countr_zero(types);
                        const bool stays = (staylesstypes & (std::uint32_t{1} << type)) == 0;
                        // A step that searches one type keeps no day of its own: the day is its
                        // shopfrom, or the day after its start if the type's stays take no days.
                        // This must give the same answer as norunday, which the stored bounds were
                        // built with.
                        const int from = norun != nullptr ? norun[place]
                                         : stays          ? scan.shopfrom[k]
                                                          : entry.sttime + 1;
                        // The day after the entry's start marks an empty window, where nothing is
                        // known of the shop. No day may come before shopfrom, which is the
                        // earliest day the scan looks at for this step.
                        require(from >= scan.shopfrom[k] && from <= entry.sttime + 1,
                                "a rented step's day of no run lies outside its window");
                        require(stays || from == entry.sttime + 1,
                                "a type whose stays take no days has a day of no run");
                        ScanColumns::RentBounds &bounds =
                            rentbounds[static_cast<std::size_t>(type)];
                        // Each bound is taken by itself, so the three need not belong to one step.
                        // A step with day 12, duration 5 and start 20 and one with day 15,
                        // duration 3 and start 18 combine to 15, 3 and 20.
                        bounds.norunfrom = std::max(bounds.norunfrom, from);
                        bounds.duration = std::min(bounds.duration, entry.endtime - entry.sttime);
                        bounds.day = std::max(bounds.day, entry.sttime);
                    }
                }
                shopfrom = std::min(shopfrom, scan.shopfrom[k]);
                // A keepfirst past keeplast means the step has no window. The pass-all record of a
                // rented entry holds kNever in both, which would look like a window of one day, so
                // it is excluded by name. A block without windows keeps the starting values, an
                // inverted range.
                const bool window =
                    scan.keepfirst[k] != kNever && scan.keepfirst[k] <= scan.keeplast[k];
                if (window) {
                    keepfirst = std::min(keepfirst, scan.keepfirst[k]);
                    keeplast = std::max(keeplast, scan.keeplast[k]);
                }
                for (std::uint32_t types = scan.searched[k]; types != 0; types &= types - 1)
                    bits[static_cast<std::size_t>(std::countr_zero(types))] |= std::uint64_t{1}
                                                                               << (k % 64);
            }
            require(scan.blockshopfrom[block] == shopfrom &&
                        scan.blockkeepfirst[block] == keepfirst &&
                        scan.blockkeeplast[block] == keeplast,
                    "a block's bounds differ from its scan records");
            for (int t = 0; t <= kMaxCarTypes; ++t) {
                const std::size_t at = static_cast<std::size_t>(t) * scan.blocks + block;
                require(scan.typebits[at] == bits[t],
                        "a block's bits of searched types differ from its scan records");
                const ScanColumns::RentBounds &bounds = rentbounds[static_cast<std::size_t>(t)];
                require(scan.rentbounds[at].norunfrom == bounds.norunfrom &&
                            scan.rentbounds[at].duration == bounds.duration &&
                            scan.rentbounds[at].day == bounds.day,
                        "a block's bounds of rented steps are stale");
            }
            require(scan.rentbits[block] == rentbits, "a block's bits of rented steps are stale");
        }
    }

    // The steps the scan settled with a lowered shopfrom: in order, from the
    // trial's first position on, none planned by the trial itself.
    for (std::size_t j = 0; j < trial.lowered.size(); ++j) {
        // adopttrial first writes the trial's own steps and then, for each lowered one, copies the
        // base's step and replaces its shopfrom. A position in both lists would have the shopfrom
        // of its newly adopted step overwritten. The search relies on trial.at being in ascending
        // order.
        const Lowered &step = trial.lowered[j];
        require(step.position >= trial.first && step.position < count &&
                    (j == 0 || trial.lowered[j - 1].position < step.position),
                "a lowered step is out of order or out of the trial");
        require(step.shopfrom < base->steps[step.position].shopfrom,
                "a lowered step does not lower its shopfrom");
        require(!std::binary_search(trial.at.begin(), trial.at.end(), step.position),
                "a lowered step is also one the trial planned");
    }

    // The differing cars: their flags, per-type counts, lists and mask.
    std::array<int, kMaxCarTypes + 1> pertype{};
    if (diff.extra != 0)
        pertype[diff.extra] = 1;
    // With no extra type this reads pertype[0], which is still zero, so the total starts at 0;
    // otherwise it starts at 1 for the extra car, which the loop over the stock does not count.
    int cars = pertype[diff.extra];
    for (int t = 1; t <= rule.types(); ++t)
        for (int n = 1; n <= carsdata[t].Stock; ++n) {
            const std::size_t slot = carslot(t, n);
            // The recorded base state and flag of a slot belong to the current comparison only
            // when its stamp matches. An older stamp means left-over values, which must not be
            // read.
            if (diff.carstamp[slot] != diff.stamp)
                continue;
            const CarStatType &mine = work->cars[t][n];
            // The cost a car has gathered is left out: two states with the same AvailableTime and
            // LeftTime count as equal whatever their CostIncurred.
            const bool differs = mine.AvailableTime != diff.basecar[slot].AvailableTime ||
                                 mine.LeftTime != diff.basecar[slot].LeftTime;
            require(differs == (diff.cardiffers[slot] != 0), "a car's differing flag is stale");
            if (!differs)
                continue;
            ++pertype[t];
            ++cars;
            const std::vector<int> &numbers = diff.numbers[t];
            const int place = diff.place[slot];
            require(place >= 0 && place < static_cast<int>(numbers.size()) && numbers[place] == n,
                    "a differing car is not in its type's list");
        }
    require(cars == diff.cars, "the count of differing cars is stale");
    for (int t = 0; t <= kMaxCarTypes; ++t) {
        require(pertype[t] == diff.pertype[t], "a type's count of differing cars is stale");
        require(((diff.typemask >> t) & 1) == (pertype[t] != 0 ? 1u : 0u),
                "the mask of types with differing cars is stale");
        const int listed = static_cast<int>(diff.numbers[t].size());
        // Each differing car of the stock was found above at a place of its own, so an equal
        // length leaves no room for strangers or duplicates. The extra car is counted but not
        // listed: a count of 3 that includes it goes with a list of 2.
        require(listed == pertype[t] - (t == diff.extra && t != 0 ? 1 : 0),
                "a type's list of differing cars has extra cars");
    }

    // Each type's differing cars in order of AvailableTime, each once, with
    // their states.
    for (int t = 0; t <= kMaxCarTypes; ++t) {
        std::vector<std::array<int, 3>> expected;
        if (diff.pertype[t] != 0)
            anydifferingcarof(t, [&](int number) {
                const CarStatType &state = work->cars[t][number];
                const std::array<int, 3> car{state.AvailableTime, state.LeftTime, number};
                // A car handed over more than once is kept once, because the time-ordered list
                // must hold it once. Returning false lets the visit go on to the next car.
                if (std::find(expected.begin(), expected.end(), car) == expected.end())
                    expected.push_back(car);
                return false;
            });
        std::vector<std::array<int, 3>> listed;
        const Differences::MarkedCars &marked = diff.marked[t];
        int count = 0;
        int maxleft = 0;
        int minavail = 0;
        for (std::size_t at = 0; at < diff.bytime[t].size(); ++at) {
            const Differences::CarBrief &car = diff.bytime[t][at];
            listed.push_back({car.available, car.left, car.number});
            require(diff.timeplace[carslot(t, car.number)] == static_cast<int>(at),
                    "a differing car's place in the time order is stale");
            // A negative marked.day means no day has been marked, so no car of the type is known
            // and each has its unmarked bit set. Otherwise a car's mark counts only for that same
            // day; one from another day is out of date.
            const bool known = marked.day >= 0 && car.markedday == marked.day;
            require(((diff.unmarked[t] >> at) & 1) == (known ? 0u : 1u),
                    "a bit of a type's unmarked cars is stale");
            require(known == markedon(t, car.number, marked.day),
                    "a differing car's mark of no run is stale");
            if (!known)
                continue;
            // A car with its full allowance counts as having no limit, so it lifts maxleft above
            // any real value. With Utime 30, marked cars with 12 and 20 left give 20, while 12 and
            // 30 give the largest int.
            const int left =
                car.left == carsdata[t].Utime ? std::numeric_limits<int>::max() : car.left;
            // The first known car sets both values outright, since the starting zeros are no real
            // bounds and a zero would win the minimum. With no known car the summary's two bounds
            // carry no meaning and are not compared.
            maxleft = count == 0 ? left : std::max(maxleft, left);
            minavail = count == 0 ? car.available : std::min(minavail, car.available);
            ++count;
        }
        require((diff.unmarked[t] >> diff.bytime[t].size()) == 0,
                "a type's unmarked cars have a bit past its list");
        require(count == marked.count &&
                    (count == 0 || (maxleft == marked.maxleft && minavail == marked.minavail)),
                "the summary of the cars known to find no run is stale");
        // Cars with the same AvailableTime may stand in any order, so the order is tested on that
        // field alone. Only afterwards are both lists sorted in full and compared, which also
        // catches a missing car, a duplicate or an old state.
        require(std::is_sorted(listed.begin(), listed.end(),
                               [](const std::array<int, 3> &a, const std::array<int, 3> &b) {
                                   return a[0] < b[0];
                               }),
                "a type's differing cars are out of time order");
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        require(expected == listed, "a type's time-ordered differing cars are stale");
    }

    // The one-sided shop cells: day counts, masks and bounds.
    std::array<std::array<int, kShopDays>, 2> daycount{};
    int cells = 0;
    // A touched cell stays in the list when both sides have come to agree again, so only the
    // values 1 and 2, a cell on one side alone, are counted. A cell listed twice would be counted
    // twice and fail the totals below.
    for (const int cell : diff.touched) {
        require(diff.cellstamp[cell] == diff.stamp, "a touched cell carries an old stamp");
        const unsigned char sides = diff.cellsides[cell];
        if (sides != 1 && sides != 2)
            continue;
        // Cells are numbered day by day, with kMaxShopSlots + 1 to a day. If there were 4 slots,
        // cell 23 would lie on day 4, since 23 / 5 rounds down to 4.
        const int day = cell / (kMaxShopSlots + 1);
        ++daycount[sides - 1][day];
        ++cells;
    }
    require(cells == diff.cells, "the count of differing cells is stale");
    require(daycount == diff.daycount, "a day's count of differing cells is stale");
    for (int side = 0; side < 2; ++side)
        for (int day = 0; day < kShopDays; ++day)
            require(((diff.daymask[side][day / 64] >> (day % 64)) & 1) ==
                        (daycount[side][day] != 0 ? 1u : 0u),
                    "a mask of days with differing cells is stale");
    // The summary is compared only while it is flagged as current. Trial-only days 4 and 9 give
    // first 4 and last 9; a side with no such day keeps -1 as its last, and the trial's first
    // stays at the largest int.
    if (diff.summarized) {
        int lastbaseonly = -1;
        int lasttrialonly = -1;
        int firsttrialonly = std::numeric_limits<int>::max();
        for (int day = 0; day < kShopDays; ++day) {
            if (daycount[static_cast<int>(Side::base)][day] != 0)
                lastbaseonly = day;
            if (daycount[static_cast<int>(Side::trial)][day] != 0) {
                lasttrialonly = day;
                firsttrialonly = std::min(firsttrialonly, day);
            }
        }
        require(lastbaseonly == diff.lastbaseonly && lasttrialonly == diff.lasttrialonly &&
                    firsttrialonly == diff.firsttrialonly,
                "the summary of the differing days is stale");
    }
}

// Takes a copy of the attached solution back to the start and lets the rule decide each step anew,
// comparing as it goes. The solution must stand at base_at with no trial steps on it, or the
// unwinding will not find the cars as logged.
void trialengine::checkbase() const {
    auto fresh = std::make_unique<Asolution>();
    unwindbase(*fresh);
    const int count = static_cast<int>(table->views.size());
    for (int k = 0; k < count; ++k) {
        const EntryView &entry = table->views[static_cast<std::size_t>(k)];
        if (base->rented[static_cast<std::size_t>(k)] != 0) {
            require(!base->steps[static_cast<std::size_t>(k)].allocated,
                    "the base serves an entry the rent set names");
            continue;
        }
        // This has to come before the rule commits, because it asks about the shop as it was
        // before the step. checkstepat, in turn, expects the copy to stand just after it.
        checknorunat(k, fresh->maintshop);
        Choice choice;
        choice.shopfrom = entry.sttime;
        StepLog made;
        if (rule.choose(*fresh, entry, choice))
            rule.commit(*fresh, choice, entry, made);
        else
            made.cost = rule.rentof(entry);
        checkstepat(k, *fresh, made);
    }
}

// The cars and shop of the attached solution, which stands before base_at,
// taken back to before the first step, each step found where it says it is.
void trialengine::unwindbase(Asolution &fresh) const {
    fresh.cars = work->cars;
    fresh.maintshop = work->maintshop;
    // The walk goes backwards because a car may serve several steps. If it serves steps 3 and 8,
    // undoing 8 restores the state it had before 8, which must then match what step 3 left.
    for (int k = base_at - 1; k >= 0; --k) {
        const StepLog &log = base->steps[static_cast<std::size_t>(k)];
        if (!log.allocated)
            continue;
        CarStatType &state = fresh.cars[log.type][log.number];
        require(state.AvailableTime == log.after.AvailableTime &&
                    state.LeftTime == log.after.LeftTime,
                "a car does not stand where the base's step left it");
        state.AvailableTime = log.before.AvailableTime;
        state.LeftTime = log.before.LeftTime;
        state.CostIncurred -= log.cost;
        if (!log.booking.made)
            continue;
        // The booking is matched to its car and order before it is taken out, so cells held by
        // someone else stop the check instead of being freed.
        require(fresh.maintshop.holds(
                    log.booking,
                    ACar{log.type, log.number, table->views[static_cast<std::size_t>(k)].onumber}),
                "the shop does not hold a booking of the base");
        fresh.maintshop.unbook(log.booking);
    }
}

// Where the base rented, each window the scan reads as holding no run of a
// searched type (from stillnorun of the logged day to the day before the
// entry) holds none in `shop`, the base's before the step: asked with the
// plain run search. A stay of no days fits anywhere; check() holds its day
// past the entry.
void trialengine::checknorunat(int position, const maintclass &shop) const {
    const std::size_t at = static_cast<std::size_t>(position);
    const EntryView &entry = table->views[at];
    const std::uint32_t searched = table->searched[at];
    if (!shop.Maintenance || base->steps[at].allocated || searched == 0)
        return;
    const std::int16_t *norun = norundays(position);
    int place = 0;
    for (std::uint32_t types = searched; types != 0; types &= types - 1, ++place) {
        const int type = std::countr_zero(types);
        const CarAttrib &attrib = carsdata[type];
        const int from =
            stillnorun(norun != nullptr ? norun[place] : base->scan.shopfrom[at], position);
        // The search is asked only about days before the entry. For an entry on day 20, a start of
        // 17 asks about days 17 to 19, while a start of 20 or later leaves an empty window.
        // Finding a run is the failure here, so a negative answer moves on to the next type.
        if (attrib.Mtime <= 0 || from > entry.sttime - 1 ||
            !shop.maintfeasible(attrib.Mcap, attrib.Mtime, from, entry.sttime - 1))
            continue;
        std::fprintf(stderr,
                     "trial engine check failed: the base rented position %d (order %d, day %d) "
                     "taking type %d's shop to hold no run from day %d (floor %d), but it "
                     "holds one\n",
                     position, entry.onumber, entry.sttime, type, from,
                     static_cast<int>(base->norunfloor[at]));
        std::abort();
    }
}

// The base's step is the rule's `made` on the base state before it: the
// same car, cost and booking, a keep window holding the rule's, and a
// shopfrom no later than the first day a freed cell could change it.
void trialengine::checkstepat(int position, const Asolution &fresh, const StepLog &made) const {
    const StepLog &log = base->steps[static_cast<std::size_t>(position)];
    // Fields are compared only where they carry meaning: two rents need equal costs, and the
    // booked slot and days count only if both steps made a booking.
    const bool same = log.allocated == made.allocated && log.cost == made.cost &&
                      (!made.allocated ||
                       (log.type == made.type && log.number == made.number &&
                        log.booking.made == made.booking.made &&
                        (!made.booking.made || (log.booking.slot == made.booking.slot &&
                                                log.booking.firstday == made.booking.firstday &&
                                                log.booking.lastday == made.booking.lastday))));
    if (!same)
        std::fprintf(stderr, "at position %d the base has %s %d/%d, the rule %s %d/%d\n", position,
                     log.allocated ? "car" : "rent", log.type, log.number,
                     made.allocated ? "car" : "rent", made.type, made.number);
    require(same, "a step of the base is not the one the rule makes");
    // The logged window may be wider than the rule's. A rule window of 10 to 14 is held by 8 to 15
    // but not by 11 to 15, and an empty rule window is held by anything.
    require(made.keepfirst > made.keeplast ||
                (log.keepfirst <= made.keepfirst && log.keeplast >= made.keeplast),
            "a step's keep window does not hold the rule's");
    const int latest = latestshopfrom(position, fresh, made);
    if (log.shopfrom > latest)
        std::fprintf(stderr,
                     "at position %d the base's shopfrom is %d, a freed cell matters from %d\n",
                     position, log.shopfrom, latest);
    // An earlier shopfrom is accepted, which is what adopting a lowered step leaves in the base.
    require(log.shopfrom <= latest, "a step's shopfrom is later than a freed cell could change it");
}

// The first day from which a shop cell freed could change the step `made`
// at `position`, `fresh` standing just after it: the chosen car's own
// AvailableTime where it needed maintenance, and that of each car of a
// searched type, free by the day and short of allowance, that would beat
// the choice had it found a run.
int trialengine::latestshopfrom(int position, const Asolution &fresh, const StepLog &made) const {
    // The result starts at the entry's day and can only fall. Without maintenance no shop cell
    // matters, so the day itself is returned.
    const EntryView &entry = table->views[static_cast<std::size_t>(position)];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    int latest = day;
    if (!fresh.maintshop.Maintenance)
        return latest;
    if (made.allocated && rule.needsmaintenance(made.before, made.type, duration))
        latest = std::min(latest, made.before.AvailableTime);
    Best best;
    if (made.allocated)
        best.set(made.cost, made.before.LeftTime,
                 candidaterank(allocationrule::placeof(entry, made.type), made.number));
    rule.anysearchedtype(entry, [&](int type, int place) {
        const CarAttrib &attrib = carsdata[type];
        const std::int64_t cost = rule.servingcost(type, duration, true);
        for (int n = 1; n <= attrib.Stock; ++n) {
            // `fresh` already shows the chosen car after serving this entry, so its state from
            // before the step is taken from `made`; the other cars were not changed by it.
            const CarStatType &state = made.allocated && type == made.type && n == made.number
                                           ? made.before
                                           : fresh.cars[type][n];
            // If two such cars are free from days 12 and 17 for an entry on day 20, the result is
            // 12, since a cell freed from then on could already give the first one its run.
            if (state.AvailableTime <= day &&
                shortofallowance(state.LeftTime, attrib.Utime, duration) &&
                best.beatenby(cost, state.LeftTime, candidaterank(place, n)))
                latest = std::min(latest, state.AvailableTime);
        }
        return false;
    });
    return latest;
}

// movebase calls this before it moves. Once the rewrites so far are found to lie at or past the
// old position they are marked as seen; otherwise a later move forward past one of them would make
// check() fail, though the steps are then redone from the rewritten log.
void trialengine::checkposition() {
    if (base != &ownlog) {
        require(base->rewrites.size() >= rewritesseen, "the log lost rewrites");
        for (std::size_t v = rewritesseen; v < base->rewrites.size(); ++v)
            require(base_at <= base->rewrites[v],
                    "a follower stood past a rewrite of its log when the leader made it");
    }
    rewritesseen = base->rewrites.size();
}

#endif
