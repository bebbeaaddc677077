// Running one trial beside the base: which steps it takes over from the
// base, and the choice it makes where it must plan a step itself.
//
// - A trial step is the base's when the base's car does not differ, no
//   differing car could beat its (cost, LeftTime, rank) (one that needs
//   maintenance is taken as able to have it), no cell only the base booked lies
//   on or after the step's shopfrom (the earliest car that could beat the
//   choice but found no run, or the chosen car's own window), and no cell only
//   the trial booked lies where the chosen car's latest run or its booking
//   lies (such cells only take runs away). A trial scans ahead for the first
//   step that fails this and makes the base's steps up to it unchecked.
// - A trial only books cells, which only take runs away, so a differing car
//   that needs maintenance and was found to have no run in its window has none
//   in it for the rest of the trial: it cannot beat a later step of the same
//   window, and only lowers that step's shopfrom to its AvailableTime, which
//   the scan notes without stopping (likewise for a rented step that stands).
// - At a failing step the plain choice is made, except where the outcome
//   follows from less: with the shop as in the base, the base's choice or the
//   differing car that beats it; where the base rented, renting again while no
//   differing car is free of maintenance and no searched type has a run from
//   its earliest waiting car on. A step whose shopfrom moves earlier is logged.
// - Once no car differs, no later entry is named like c, and differing cells
//   lie before every day a later search can reach, or once the scan finds no
//   failing step, every later step is the base's, and the trial's total is the
//   base total plus the cost differences of the steps taken.
// - A purchase trial also stops where it holds the differences an earlier one
//   held there, and takes the rest of its totals from it (trials_purchase.cpp).
#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cassert>
#include <limits>

#include "trials.h"

namespace {

// The quick test of a trial's scan over the base's scan columns: a step passes
// it where the shop reads as in the base and no searched type has a differing
// car, and such a step is the base's (replayable passes it too). The trial's
// differences stay as they are while a scan runs, so their summary is set up
// once per scan. A block of 64 positions whose bounds show the shop reading
// as in the base at each of them is passed from its bits of searched types.
class quicktest {
public:
    struct Blocks {
        const int *shopfrom;
        const int *keepfirst;
        const int *keeplast;
        const std::uint64_t *typebits;
        const std::uint64_t *served;
        std::size_t count;
    };
    quicktest(const int *shopfrom, const int *keepfirst, const int *keeplast,
              const std::uint32_t *searched, const Blocks &blocks, int lastbaseonly,
              int lasttrialonly, int firsttrialonly, std::uint32_t typemask)
        : shopfrom(shopfrom), keepfirst(keepfirst), keeplast(keeplast), searched(searched),
          blocks(blocks), lastbaseonly(lastbaseonly), lasttrialonly(lasttrialonly),
          firsttrialonly(firsttrialonly), typemask(typemask)
#if defined(__SSE2__)
          ,
          baseonly4(_mm_set1_epi32(lastbaseonly)), lasttrial4(_mm_set1_epi32(lasttrialonly)),
          firsttrial4(_mm_set1_epi32(firsttrialonly)),
          types4(_mm_set1_epi32(static_cast<int>(typemask)))
#endif
    {
    }

    // The first position from `from` on, before `count`, that fails the test
    // and then `holds` (a finer test, which may note what it finds). Inside a
    // block that passes its bounds, `holdsinblock(position, served)` stands
    // for `holds`, told whether the base served the position, and is asked
    // only at the positions `typebitsin(type, block)` leaves of each type's.
    template <typename Holds, typename InBlock, typename TypeBits>
    int firstslow(int from, int count, Holds holds, InBlock holdsinblock,
                  TypeBits typebitsin) const {
        // The block `from` lies in is asked for its bounds as well: the rest
        // of a block past a planned step mostly passes them, and its bits of
        // searched types leave fewer positions to test than the quick test.
        int k = from;
        while (k < count) {
            const std::size_t block = static_cast<std::size_t>(k) / 64;
            const int end = std::min(count, static_cast<int>(block) * 64 + 64);
            if (blocks.shopfrom[block] > lastbaseonly &&
                (blocks.keepfirst[block] > lasttrialonly ||
                 blocks.keeplast[block] < firsttrialonly)) {
                std::uint64_t bits = 0;
                for (std::uint32_t types = typemask; types != 0; types &= types - 1)
                    bits |= typebitsin(std::countr_zero(types), block);
                const std::uint64_t served = blocks.served[block];
                for (bits &= ~std::uint64_t{0} << (k % 64); bits != 0; bits &= bits - 1) {
                    const int place = std::countr_zero(bits);
                    const int slow = static_cast<int>(block) * 64 + place;
                    if (!holdsinblock(slow, ((served >> place) & 1) != 0))
                        return slow;
                }
                k = end;
                continue;
            }
            for (k = firstslowin(k, end); k < end; k = firstslowin(k + 1, end))
                if (!holds(k))
                    return k;
        }
        return count;
    }

private:
    const int *shopfrom;
    const int *keepfirst;
    const int *keeplast;
    const std::uint32_t *searched;
    Blocks blocks;
    int lastbaseonly;
    int lasttrialonly;
    int firsttrialonly;
    std::uint32_t typemask;
#if defined(__SSE2__)
    __m128i baseonly4;
    __m128i lasttrial4;
    __m128i firsttrial4;
    __m128i types4;
    static __m128i load(const void *at) {
        return _mm_loadu_si128(static_cast<const __m128i *>(at));
    }
#endif

    // firstslow position by position, within one block.
    int firstslowin(int from, int count) const {
        int k = from;
#if defined(__SSE2__)
        // Four positions per round, the first failing one found from the mask.
        for (; k + 4 <= count; k += 4) {
            const __m128i shop = _mm_cmpgt_epi32(load(shopfrom + k), baseonly4);
            const __m128i keep = _mm_or_si128(_mm_cmpgt_epi32(load(keepfirst + k), lasttrial4),
                                              _mm_cmpgt_epi32(firsttrial4, load(keeplast + k)));
            const __m128i alone =
                _mm_cmpeq_epi32(_mm_and_si128(load(searched + k), types4), _mm_setzero_si128());
            const int passes =
                _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(shop, keep), alone)));
            if (passes != 0xF)
                return k + std::countr_one(static_cast<unsigned>(passes));
        }
#endif
        for (; k < count; ++k)
            if (shopfrom[k] <= lastbaseonly ||
                (keepfirst[k] <= lasttrialonly && keeplast[k] >= firsttrialonly) ||
                (searched[k] & typemask) != 0)
                return k;
        return count;
    }
};

// Whether two bookings hold the same cells.
bool samecells(const maintclass::Booking &a, const maintclass::Booking &b) {
    return a.made == b.made &&
           (!a.made || (a.slot == b.slot && a.firstday == b.firstday && a.lastday == b.lastday));
}

// Calls visit(k) for each position k from..to-1 (from < to) whose bit is
// set in wordat(k / 64), a word of positions at a time.
template <typename WordAt, typename Visit>
[[gnu::always_inline]] inline void eachposition(int from, int to, WordAt wordat, Visit visit) {
    const int firstword = from / 64;
    const int lastword = (to - 1) / 64;
    const std::uint64_t lastmask =
        to % 64 != 0 ? (std::uint64_t{1} << (to % 64)) - 1 : ~std::uint64_t{0};
    std::uint64_t word = wordat(firstword) & (~std::uint64_t{0} << (from % 64));
    for (int w = firstword;; word = wordat(++w)) {
        if (w == lastword)
            word &= lastmask;
        for (; word != 0; word &= word - 1)
            visit(w * 64 + std::countr_zero(word));
        if (w == lastword)
            break;
    }
}

} // namespace

// Runs a trial from `first` on the solution beside the base steps: entries
// named by `key` are rented, and `extratype` names the type of a car only the
// trial has (0 for none). Stops once the trial is back in step with the base.
trialengine::Outcome trialengine::runtrial(int first, int lastnamed, std::uint64_t key,
                                           int extratype) {
    starttrial(extratype);
    trial.start(first);
    deferred = !rule.substitutes();
    deferredfrom.fill(first);
    Outcome outcome;
    Choice choice;
    const int count = static_cast<int>(table->views.size());
    int k = first;
    int planat = first; // the positions before it make the base's steps
    while (k < count) {
        if (k == planat) {
            // deadcells reads every car.
            if (diff.cars == 0 && k > lastnamed && k > also.lastserved &&
                (diff.cells == 0 || (catchup(k), deadcells(k)))) {
                leaveuntested(k);
                break;
            }
            planat = nextplanned(k, lastnamed, key);
            if (pending.settles && settlefrom(k, planat, outcome)) {
                pending.settled = true;
                leaveuntested(k);
                break;
            }
            if (planat == count)
                break;
        }
        replayrun(k, planat);
        k = planat;
        const EntryView &entry = table->views[k];
        const StepLog &basestep = base->steps[k];
        // The step reads the cars of the types it searches; the base's car is one.
        if (deferred)
            for (std::uint32_t types = table->searched[k]; types != 0; types &= types - 1)
                catchuptype(std::countr_zero(types), k);
        StepLog log;
        const bool named = (key != kNoKey && entrykey(entry.onumber, entry.index) == key) ||
                           (k <= also.last && also.flag[k] != 0);
        choice.shopfrom = entry.sttime;
        const Decision decision = base->rented[k] || named ? Decision::rent : decide(k, choice);
        if (decision == Decision::base) {
            replayrun(k, k + 1);
            // A differing car that found no run is a car a freed cell could help.
            if (choice.shopfrom < basestep.shopfrom) {
                log = basestep;
                log.shopfrom = choice.shopfrom;
                trial.add(k, log);
            }
            ++k;
            planat = k;
            continue;
        }
        // The base's car in its base state, booked on the base's cells, makes
        // the base's step: no car or cell differs for it on either side.
        bool asbase = false;
        if (decision == Decision::car) {
            asbase = basestep.allocated && choice.type == basestep.type &&
                     choice.number == basestep.number && !cardiffersnow(choice.type, choice.number);
            // Touching the car before the step only keeps its base state: a
            // car already touched is as it was then, since a replayed step
            // moves a car that does not differ on both sides alike.
            keepbasestate(choice.type, choice.number);
            rule.commit(*work, choice, entry, log);
            asbase = asbase && samecells(log.booking, basestep.booking);
            if (!asbase) {
                touchcar(choice.type, choice.number, nullptr, true);
                touchcells(log.booking, Side::trial);
            }
        } else {
            log.cost = rule.rentof(entry);
            log.shopfrom = choice.shopfrom;
        }
        if (basestep.allocated) {
            // The trial's own step stands for the base's, which is never made.
            deferredfrom[static_cast<std::size_t>(basestep.type)] = k + 1;
            if (asbase) {
                assert(log.after.AvailableTime == basestep.after.AvailableTime &&
                       log.after.LeftTime == basestep.after.LeftTime);
                diff.basecar[carslot(basestep.type, basestep.number)] = basestep.after;
            } else {
                touchcar(basestep.type, basestep.number, &basestep.after);
                touchcells(basestep.booking, Side::base);
            }
        }
        (log.allocated ? outcome.fleet : outcome.rent) += log.cost;
        (basestep.allocated ? outcome.fleet : outcome.rent) -= basestep.cost;
        trial.add(k, log);
        // Rented where choose found no car: its days of no run per type.
        if (!log.allocated && !named && !base->rented[k] &&
            table->norunat[static_cast<std::size_t>(k)] != kOneType)
            trial.keepnorun(table->searched[static_cast<std::size_t>(k)], choosenorun.data());
        ++k;
        planat = k;
    }
    trial.end = k;
    outcome.stopped = k;
    counts.steps += k - first;
#ifdef FLEETPLAN_CHECKS
    check();
#endif
    return outcome;
}

// The trial stops at `position` without testing the steps from there on,
// which were made with the cells only the base booked taken: their logged
// windows without a run hold none only after the last of those cells. Where
// the scan passed a step, none of those cells lay in its windows, so it
// stays as logged.
void trialengine::leaveuntested(int position) {
    if (diff.cells == 0)
        return;
    if (!diff.summarized)
        summarizeshop();
    if (diff.lastbaseonly < 0)
        return;
    trial.untestedfrom = position;
    trial.freedlast = diff.lastbaseonly;
}

// The first position from `from` on that the trial must plan itself, with
// the trial's differences as they stand. Most logs carry no floor under
// their windows without a run, and the scan's tests then leave it out.
int trialengine::nextplanned(int from, int lastnamed, std::uint64_t key) {
    if (!diff.summarized)
        summarizeshop();
    return base->floorfrom == kNoFloorFrom ? scanahead<false>(from, lastnamed, key)
                                           : scanahead<true>(from, lastnamed, key);
}

template <bool Floored> int trialengine::scanahead(int from, int lastnamed, std::uint64_t key) {
    const int count = static_cast<int>(table->views.size());
    const int named = std::min(count, std::max(lastnamed, also.last) + 1);
    int k = from;
    for (; k < named; ++k) {
        if (k <= lastnamed && entrykey(table->views[k].onumber, table->views[k].index) == key)
            return k;
        // Rented too, as a position the rent set names: the base's step where
        // the base rents it as well.
        if (k <= also.last && also.flag[k] != 0) {
            if (base->steps[k].allocated)
                return k;
            continue;
        }
        if (!replayable<Floored>(k))
            return k;
    }
    const ScanColumns &scan = base->scan;
    const quicktest quick(
        scan.shopfrom.data(), scan.keepfirst.data(), scan.keeplast.data(), scan.searched.data(),
        quicktest::Blocks{scan.blockshopfrom.data(), scan.blockkeepfirst.data(),
                          scan.blockkeeplast.data(), scan.typebits.data(), base->served.data(),
                          scan.blocks},
        diff.lastbaseonly, diff.lasttrialonly, diff.firsttrialonly, diff.typemask);
    // In a block that passes its bounds the shop reads as in the base at every
    // position, and those tested search a type with differing cars.
    return quick.firstslow(
        k, count,
        [this](int position)
            __attribute__((always_inline)) { return replayable<Floored>(position); },
        [this](int position, bool served) __attribute__((always_inline)) {
            return served ? servedstands(position)
                          : markedcarswait<Floored>(position) || differingcarswait(position);
        },
        [ this, &scan ](int type, std::size_t block) __attribute__((always_inline)) {
            const std::uint64_t bits =
                scan.typebits[static_cast<std::size_t>(type) * scan.blocks + block];
            return (bits & scan.rentbits[block]) != 0 && rentedwait<Floored>(type, block)
                       ? bits & ~scan.rentbits[block]
                       : bits;
        });
}

// Whether every step of the block where the base rented an entry whose
// search reads `type` passes markedcarswait's test of the type: from the
// block's bounds of those steps, with the cars free by the latest of their
// days. The blocks a scan asks about come in list order, so their days
// never go back.
template <bool Floored>
[[gnu::always_inline]] inline bool trialengine::rentedwait(int type, std::size_t block) {
    const ScanColumns::RentBounds &bounds =
        base->scan.rentbounds[static_cast<std::size_t>(type) * base->scan.blocks + block];
    int norunfrom = bounds.norunfrom;
    if (Floored) {
        // The floor never falls along the list: the block's last position has its most.
        const int last =
            std::min(static_cast<int>(block) * 64 + 63, static_cast<int>(table->views.size()) - 1);
        norunfrom = stillnorun(norunfrom, last);
    }
    return work->maintshop.Maintenance && diff.bytime[type].front().available >= norunfrom &&
           freeleft(blockfreecars[static_cast<std::size_t>(type)], type, bounds.day) <
               bounds.duration;
}

// Whether the trial makes the base's step at `position`: the base's car is in
// the same state, no car whose state differs could beat it (one that would
// need maintenance is taken as able to), and the shop differs nowhere that
// could change the choice or its booking. A cell only the base has booked is
// free in the trial and could give a better car its run, or the chosen car an
// earlier one, from base.shopfrom on; a cell only the trial has booked can only
// take runs away, which matters only where the chosen car's run and booking lie.
template <bool Floored> [[gnu::always_inline]] inline bool trialengine::replayable(int position) {
    const StepLog &basestep = base->steps[position];
    if (shopunchanged(position)) {
        if ((base->scan.searched[position] & diff.typemask) == 0)
            return true;
        return basestep.allocated
                   ? servedstands(position)
                   : markedcarswait<Floored>(position) || differingcarswait(position);
    }
    // The trial's shop only gains bookings until this position, which only take
    // runs away, so a rented step that stands now still stands there.
    if (basestep.allocated || !keepunchanged(position))
        return false;
    Choice choice;
    if (!rentstands(position, choice))
        return false;
    if (choice.shopfrom < basestep.shopfrom)
        trial.lowered.push_back(Lowered{position, choice.shopfrom});
    return true;
}

// Every differing cell was booked for an earlier entry, so it lies before this
// entry's start day: a cell only the base booked lies in its window exactly
// when it is on or after base.shopfrom.
bool trialengine::shopunchanged(int position) const {
    return base->scan.shopfrom[position] > diff.lastbaseonly && keepunchanged(position);
}

bool trialengine::keepunchanged(int position) const {
    const int keepfirst = base->scan.keepfirst[position];
    const int keeplast = base->scan.keeplast[position];
    return keepfirst > diff.lasttrialonly || keeplast < diff.firsttrialonly ||
           !anydiffday(Side::trial, keepfirst, keeplast);
}

// What the trial does at a position it must plan: the base's step, a car
// (in `choice`) or renting.
trialengine::Decision trialengine::decide(int position, Choice &choice) {
    const EntryView &entry = table->views[position];
    const StepLog &basestep = base->steps[position];
    if (shopunchanged(position)) {
        if (!basestep.allocated || !cardiffersnow(basestep.type, basestep.number))
            return differingcarwins(position, choice) ? Decision::car : Decision::base;
        // The base's car differs, but every car in its base state lost to it
        // as before, so a differing car that beats its choice beats them all.
        if (differingcarwins(position, choice))
            return Decision::car;
    } else if (!basestep.allocated && rentstands(position, choice)) {
        return Decision::base;
    }
    choice.shopfrom = entry.sttime;
    return rule.choose(*work, entry, choice, choosenorun.data()) ? Decision::car : Decision::rent;
}

// The base's steps at positions from..to-1, made on the trial: the same
// bookings, cars and costs. Their cars are in their base states, so the base's
// logs redo them; while `deferred`, the cars' side waits for catchuptype.
void trialengine::replayrun(int from, int to) {
    if (from >= to)
        return;
    counts.replays += to - from;
    if (!deferred) {
        makecarsteps<true>(base->served.data(), from, to);
        return;
    }
    const std::uint64_t *booked = base->booked.data();
    eachposition(
        from, to, [booked](int w) { return booked[w]; },
        [this](int k) {
            const ReplayStep &step = base->replay[k];
            work->maintshop.rebook(base->steps[k].booking,
                                   ACar{step.type, step.number, table->views[k].onumber});
        });
}

// The cars' side of the base's steps at positions from..to-1 whose bit is set
// in `bits`, with their bookings where `Book`; a car whose base state is kept
// beside the trial's follows.
template <bool Book> void trialengine::makecarsteps(const std::uint64_t *bits, int from, int to) {
    // Held in locals: the stores below could alias the members otherwise.
    const ReplayStep *steps = base->replay.data();
    CarStatArray &cars = work->cars;
    const std::uint32_t *stamps = diff.carstamp.data();
    const std::uint32_t stamp = diff.stamp;
    CarStatType *basecars = diff.basecar.data();
    auto replay = [&](int k) {
        const ReplayStep &step = steps[k];
        assert(step.type != 0);
        CarStatType &state = cars[step.type][step.number];
        assert(state.AvailableTime == base->steps[k].before.AvailableTime &&
               state.LeftTime == base->steps[k].before.LeftTime);
        if (Book && step.booked)
            work->maintshop.rebook(base->steps[k].booking,
                                   ACar{step.type, step.number, table->views[k].onumber});
        state.AvailableTime = step.availabletime;
        state.LeftTime = step.lefttime;
        state.CostIncurred += step.cost;
        const std::size_t slot = step.slot;
        if (stamps[slot] == stamp) {
            basecars[slot].AvailableTime = step.availabletime;
            basecars[slot].LeftTime = step.lefttime;
        }
    };
    eachposition(
        from, to, [bits](int w) { return bits[w]; }, replay);
}

// Makes the waiting steps of `type` before position `to`.
void trialengine::catchuptype(int type, int to) {
    int &from = deferredfrom[static_cast<std::size_t>(type)];
    if (from >= to)
        return;
    makecarsteps<false>(
        base->servedby.data() + static_cast<std::size_t>(type) * base->served.size(), from, to);
    from = to;
}

// Every type's waiting steps before `to`.
void trialengine::catchup(int to) {
    if (!deferred)
        return;
    for (int t = 1; t <= rule.types(); ++t)
        catchuptype(t, to);
}

// The base's choice at the entry, as the best so far.
Best trialengine::basechoice(int position) const {
    const StepLog &basestep = base->steps[position];
    Best best;
    if (basestep.allocated)
        best.set(basestep.cost, basestep.before.LeftTime, base->scan.rank[position]);
    return best;
}

// Where the base rented: whether every differing car of a searched type free by
// the entry's day is one marked that day that needs maintenance and lowers no
// shopfrom, as differingcarswait finds when it skips them, so the rent stands
// as logged. Most steps the scan tests are such, so this is kept inline.
template <bool Floored>
[[gnu::always_inline]] inline bool trialengine::markedcarswait(int position) {
    if (!work->maintshop.Maintenance)
        return false;
    const EntryView &entry = table->views[position];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const int shopfrom = base->scan.shopfrom[position];
    const std::uint32_t searched = base->scan.searched[position];
    const std::int16_t *norun = searchesonetype(searched) ? nullptr : norundays(position);
    const int alonefrom = alonewithstays(searched) != 0 ? shopfrom : day + 1;
    const int floor = Floored ? norunfloorat(position) : kNoFloor;
    for (std::uint32_t types = searched & diff.typemask; types != 0; types &= types - 1) {
        const int type = std::countr_zero(types);
        // Each needs maintenance and is free no earlier than the start of
        // the base's window of the type without a run (see differingcarswait).
        const int logged = norun == nullptr ? alonefrom : norun[typeplace(searched, type)];
        const int norunfrom = Floored ? std::max(logged, floor) : logged;
        if (diff.bytime[type].front().available >= norunfrom &&
            freeleft(freecars[static_cast<std::size_t>(type)], type, day) < duration)
            continue;
        const Differences::MarkedCars &marked = diff.marked[type];
        if (!marked.alllose(day, duration, shopfrom))
            return false;
        const std::uint64_t bits = diff.unmarked[type];
        if (bits != 0 &&
            diff.bytime[type][static_cast<std::size_t>(std::countr_zero(bits))].available <= day)
            return false;
    }
    return true;
}

// The most LeftTime among the differing cars of `type` free by `day`, a full
// allowance counting as endless; the lowest int where none is.
[[gnu::always_inline]] inline int trialengine::freeleft(FreeCars &free, int type, int day) {
    if (free.next <= day) {
        const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
        const int utime = carsdata[type].Utime;
        do {
            const Differences::CarBrief &car = cars[free.place];
            free.left =
                std::max(free.left, car.left == utime ? std::numeric_limits<int>::max() : car.left);
            ++free.place;
            free.next = free.place < cars.size() ? cars[free.place].available
                                                 : std::numeric_limits<int>::max();
        } while (free.next <= day);
    }
    return free.left;
}

// differingcarslose where the base rented, which every car would beat: each
// differing car free by the entry's day must need maintenance and find no run.
bool trialengine::differingcarswait(int position) {
    const EntryView &entry = table->views[position];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    const int baseshopfrom = base->steps[position].shopfrom;
    int shopfrom = baseshopfrom;
    // The base's step starts a window of each searched type's shop that
    // holds no run (with one type searched whose stays take days, from its
    // shopfrom), and the trial's shop here holds no more free cells there
    // (this is asked only where the shop reads as in the base), so a car free
    // from then on finds none without asking.
    const std::uint32_t searched = base->scan.searched[position];
    const std::int16_t *norun = searchesonetype(searched) ? nullptr : norundays(position);
    const int alonefrom = alonewithstays(searched) != 0 ? baseshopfrom : day + 1;
    const int floor = norunfloorat(position);
    for (std::uint32_t types = searched & diff.typemask; types != 0; types &= types - 1) {
        const int type = std::countr_zero(types);
        const int norunfrom =
            std::max(norun == nullptr ? alonefrom : norun[typeplace(searched, type)], floor);
        const int utime = carsdata[type].Utime;
        auto waits = [&](const Differences::CarBrief &car) {
            if (!shop || !shortofallowance(car.left, utime, duration))
                return false;
            if (car.available >= norunfrom)
                return true;
            if (latestrunof(type, car.number, day) >= car.available)
                return false;
            shopfrom = std::min(shopfrom, car.available);
            return true;
        };
        // As in differingcarslose: where the marked cars all lose, only the
        // others are visited; the cars come in order of AvailableTime.
        const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
        if (shop && diff.marked[type].alllose(day, duration, shopfrom)) {
            for (std::uint64_t bits = diff.unmarked[type]; bits != 0; bits &= bits - 1) {
                const Differences::CarBrief &car = cars[std::countr_zero(bits)];
                if (car.available > day)
                    break;
                if (!waits(car))
                    return false;
            }
            continue;
        }
        for (const Differences::CarBrief &car : cars) {
            if (car.available > day)
                break;
            if (!waits(car))
                return false;
        }
    }
    if (shopfrom < baseshopfrom)
        trial.lowered.push_back(Lowered{position, shopfrom});
    return true;
}

// Where the base served: whether its step stands, the base's car being in its
// base state and every differing car losing. Most steps that fail here fail on
// the car, which the compact replay record names without the step's log.
[[gnu::always_inline]] inline bool trialengine::servedstands(int position) {
    const std::size_t slot = base->replay[position].slot;
    if (diff.carstamp[slot] == diff.stamp && diff.cardiffers[slot] != 0)
        return false;
    return differingcarslose(position);
}

// Where the base served with a car in its base state. A car that needs
// maintenance and finds no run cannot win, but lowers the step's shopfrom to
// its AvailableTime, as decide would.
bool trialengine::differingcarslose(int position) {
    const EntryView &entry = table->views[position];
    const StepLog &basestep = base->steps[position];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    const Best best = basechoice(position);
    int shopfrom = basestep.shopfrom;
    // The base's choice is the bar for every type, so the order the types
    // are tried in does not change the outcome: only those with differing
    // cars are tried, and a type's place in the list is looked up only where
    // one of its cars could win.
    const std::uint32_t searched = table->searched[static_cast<std::size_t>(position)];
    auto typebeats = [&](int type) {
        const std::int64_t ready = rule.servingcost(type, duration);
        const std::int64_t serviced = rule.servingcost(type, duration, true);
        // No car of a type dearer than the base's choice beats it.
        if (best.have && std::min(ready, serviced) > best.cost)
            return false;
        // A search of one type reads the list's first.
        const int place = searchesonetype(searched) ? 0 : allocationrule::placeof(entry, type);
        const int utime = carsdata[type].Utime;
        const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
        // Where the choice costs what a car of the type that needs no
        // maintenance does, and maintenance costs more, only such a car with
        // no more LeftTime could beat it, and the others lower no shopfrom.
        if (best.have && ready == best.cost && serviced > ready) {
            for (const Differences::CarBrief &car : cars) {
                if (car.available > day)
                    break;
                if (car.left <= best.left &&
                    (!shop || !shortofallowance(car.left, utime, duration)) &&
                    best.beatenby(ready, car.left, candidaterank(place, car.number)))
                    return true;
            }
            return false;
        }
        // Whether the differing car would beat the base's choice.
        auto beats = [&](const Differences::CarBrief &car) {
            const int left = car.left;
            const bool maint = shop && shortofallowance(left, utime, duration);
            if (!best.beatenby(maint ? serviced : ready, left, candidaterank(place, car.number)))
                return false;
            // Asked on the shop as the scan found it, with fewer bookings than
            // the step will see: no run there is no run at the step either.
            if (maint && latestrunof(type, car.number, day) < car.available) {
                shopfrom = std::min(shopfrom, car.available);
                return false;
            }
            return true;
        };
        return anyfreecar(type, day, shop && diff.marked[type].alllose(day, duration, shopfrom),
                          beats);
    };
    for (std::uint32_t types = searched & diff.typemask; types != 0; types &= types - 1)
        if (typebeats(std::countr_zero(types)))
            return false;
    if (shopfrom < basestep.shopfrom)
        trial.lowered.push_back(Lowered{position, shopfrom});
    return true;
}

// The trial's choice where the shop reads as in the base: every car in its
// base state loses to the base's choice, so only a differing car can beat
// it. Returns false where none does (the base's step stands if the base's
// car is in its base state), else fills `choice` with the differing car that
// wins.
bool trialengine::differingcarwins(int position, Choice &choice) {
    const EntryView &entry = table->views[position];
    const StepLog &basestep = base->steps[position];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    Best best = basechoice(position);
    bool won = false;
    choice.shopfrom = basestep.shopfrom;
    rule.anysearchedtype(entry, [&](int type, int place) {
        if (diff.pertype[type] == 0)
            return false;
        const std::int64_t ready = rule.servingcost(type, duration);
        const std::int64_t serviced = rule.servingcost(type, duration, true);
        // The best only gets better, so a type dearer than it has no car to try.
        if (best.have && std::min(ready, serviced) > best.cost)
            return false;
        const int utime = carsdata[type].Utime;
        // The best only gets better, so the order the cars are tried in does
        // not change the winner.
        auto tries = [&](const Differences::CarBrief &car) {
            const int left = car.left;
            const bool maint = shop && shortofallowance(left, utime, duration);
            const std::int64_t cost = maint ? serviced : ready;
            const int rank = candidaterank(place, car.number);
            if (!best.beatenby(cost, left, rank))
                return false;
            int runday = -1;
            if (maint) {
                runday = latestrunof(type, car.number, day);
                if (runday < car.available) {
                    choice.shopfrom = std::min(choice.shopfrom, car.available);
                    return false;
                }
            }
            won = true;
            best.take(choice, type, car.number, cost, left, rank, runday);
            return false;
        };
        // As in differingcarslose, and the shopfrom only gets lower.
        anyfreecar(type, day, shop && diff.marked[type].alllose(day, duration, choice.shopfrom),
                   tries);
        return false;
    });
    return won;
}

// Calls visit(car) for each differing car of `type` free by `day`, in order
// of AvailableTime, until visit returns true; says whether it did. Where
// `skipmarked`, the cars marked on the type's mark day are passed over: the
// caller has found that they all lose (see MarkedCars::alllose).
template <typename Visit>
[[gnu::always_inline]] inline bool trialengine::anyfreecar(int type, int day, bool skipmarked,
                                                           Visit visit) const {
    const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
    if (skipmarked) {
        for (std::uint64_t bits = diff.unmarked[type]; bits != 0; bits &= bits - 1) {
            const Differences::CarBrief &car = cars[std::countr_zero(bits)];
            if (car.available > day)
                return false;
            if (visit(car))
                return true;
        }
        return false;
    }
    for (const Differences::CarBrief &car : cars) {
        if (car.available > day)
            return false;
        if (visit(car))
            return true;
    }
    return false;
}

// The differing car was just found to have no run before `day`. Marks found
// on an earlier day hold for no later one.
inline void trialengine::markday(int type, int number, int day) {
    Differences::MarkedCars &marked = diff.marked[type];
    std::vector<Differences::CarBrief> &cars = diff.bytime[type];
    if (day > marked.day) {
        // Marks are made on the start days of positions in list order, which
        // never go back, so no car is marked on a later day yet.
        marked.day = day;
        marked.count = 0;
        diff.unmarked[type] = cars.empty() ? 0 : ~std::uint64_t{0} >> (64 - cars.size());
    } else if (marked.day != day) {
        marked.day = day;
        summarizemarked(type);
        std::uint64_t unmarked = 0;
        for (std::size_t at = 0; at < cars.size(); ++at)
            if (cars[at].markedday != day)
                unmarked |= std::uint64_t{1} << at;
        diff.unmarked[type] = unmarked;
    }
    const int place = diff.timeplace[carslot(type, number)];
    Differences::CarBrief &car = cars[static_cast<std::size_t>(place)];
    assert(car.number == number);
    if (car.markedday == day)
        return;
    car.markedday = day;
    diff.unmarked[type] &= ~(std::uint64_t{1} << place);
    marked.add(car, carsdata[type].Utime);
}

// Whether the differing car is known to find no run before `day`.
bool trialengine::knownnorun(int type, int number, int day) const {
    const std::size_t slot = carslot(type, number);
    return diff.norunstamp[slot] == diff.stamp &&
           diff.norunfrom[slot] == work->cars[type][number].AvailableTime &&
           day - 1 <= diff.norunto[slot];
}

// The latest day a maintenance run for the differing car (one in its type's
// time order) can start on between its AvailableTime and the day before
// `day`, as latestrun gives it.
// The trial's shop only gains bookings, which only take runs away, so a
// window found to hold none holds none for the rest of the trial.
int trialengine::latestrunof(int type, int number, int day) {
    const CarStatType &state = work->cars[type][number];
    const std::size_t slot = carslot(type, number);
    if (knownnorun(type, number, day))
        return std::max(state.AvailableTime, 0) - 1;
    const CarAttrib &attrib = carsdata[type];
    const int latest =
        work->maintshop.latestrun(attrib.Mcap, attrib.Mtime, state.AvailableTime, day - 1);
    if (latest < state.AvailableTime) {
        diff.norunstamp[slot] = diff.stamp;
        diff.norunfrom[slot] = state.AvailableTime;
        diff.norunto[slot] = day - 1;
        markday(type, number, day);
    }
    return latest;
}

// Where the base rented: whether the trial rents too. Most such steps search
// one type whose stays take days, where the differing cars free by the day
// that wait lower the window to the first of them (they come in order of
// AvailableTime) and only a run in it could change the step.
[[gnu::always_inline]] inline bool trialengine::rentstands(int position, Choice &choice) {
    const std::uint32_t alone = alonewithstays(base->scan.searched[position]);
    if (alone == 0 || !work->maintshop.Maintenance)
        return rentstandsbytype(position, choice);
    const int type = std::countr_zero(alone);
    const EntryView &entry = table->views[position];
    const int day = entry.sttime;
    const int shopfrom = base->steps[position].shopfrom;
    int from = shopfrom;
    const std::vector<Differences::CarBrief> &cars = diff.bytime[type];
    if (!cars.empty() && cars.front().available <= day) {
        if (freeleft(freecars[static_cast<std::size_t>(type)], type, day) >= entry.endtime - day)
            return false;
        from = std::min(from, cars.front().available);
    }
    const CarAttrib &attrib = carsdata[type];
    choice.shopfrom = from;
    return from >= day || work->maintshop.latestrun(
                              attrib.Mcap, attrib.Mtime, from,
                              provenlast(stillnorun(shopfrom, position), day, attrib.Mtime)) < from;
}

// The last day a run that could change a rented step of `day` ends on, where
// the base's search proved its one type's shop held no run from `shopfrom` on:
// a run the trial's shop holds and the base's did not starts before
// `shopfrom` or takes a day only the base booked.
int trialengine::provenlast(int shopfrom, int day, int mtime) const {
    return std::min(day - 1, std::max(shopfrom - 1, diff.lastbaseonly) + mtime - 1);
}

// rentstands type by type: every car of a searched type needs maintenance
// there, and those in their base state wait from base.shopfrom on at the
// earliest, so the entry stays rented while no car that differs is free of
// maintenance and no type's shop holds a run from the earliest waiting car on.
// Lowers choice.shopfrom to the differing cars waiting.
bool trialengine::rentstandsbytype(int position, Choice &choice) const {
    const EntryView &entry = table->views[position];
    const StepLog &basestep = base->steps[position];
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    choice.shopfrom = basestep.shopfrom;
    return !rule.anysearchedtype(entry, [&](int t, int /*place*/) {
        int from = basestep.shopfrom;
        const CarAttrib &attrib = carsdata[t];
        // A differing car of the type free by the day: free of maintenance it
        // serves, else it waits. The cars come in order of AvailableTime, so
        // the first busy one ends the free ones.
        bool serves = false;
        for (const Differences::CarBrief &car : diff.bytime[t]) {
            if (car.available > day)
                break;
            if (!shop || !shortofallowance(car.left, attrib.Utime, duration)) {
                serves = true;
                break;
            }
            from = std::min(from, car.available);
        }
        if (serves || (from < day &&
                       work->maintshop.latestrun(attrib.Mcap, attrib.Mtime, from, day - 1) >= from))
            return true;
        choice.shopfrom = std::min(choice.shopfrom, from);
        return false;
    });
}
