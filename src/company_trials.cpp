// Incremental evaluation of the rent and buy trials.
//
// Contract: the paths in this file give every plan, total and tie exactly as
// the plain rules do (Initialize, Allocate, ComputeCost per trial), which
// referencemode keeps available for comparison.
// - choosecar picks the candidate CheckFeasible and AllocCar would pick: the
//   least (cost, LeftTime, candidate position). Cars that need no maintenance
//   are keyed at once; the shop is asked only about cars that need maintenance
//   and could beat that best, with one backward search per type (its latest
//   run lies in every window that holds a run). A type listed twice adds the
//   same cars again later in the list, which never win.
// - The base is the allocation with the rent set of the earlier iterations
//   (for a purchase: with the fleet so far), kept as a log of steps that can be
//   undone and redone. A trial of candidate c makes the base's steps up to the
//   first entry named like c, so it starts there from the base state; a
//   purchase starts at the first entry that begins on or after its day.
// - Allocation never reads CostIncurred. A car "differs" when its AvailableTime
//   or LeftTime in the trial is not the base's at the same position; a bought
//   car that the base lacks always differs. Cells booked by only one side differ
//   too, and every such cell lies before the start day of every later entry.
// - A trial step is the base's when the base's car does not differ, no
//   differing car could beat its (cost, LeftTime, position) (one that needs
//   maintenance is taken as able to have it), no cell only the base booked lies
//   on or after the step's shopfrom (the earliest car that could beat the
//   choice but found no run, or the chosen car's own window), and no cell only
//   the trial booked lies where the chosen car's latest run or its booking
//   lies (such cells only take runs away). A trial scans ahead for the first
//   step that fails this and makes the base's steps up to it unchecked.
// - At a failing step the plain choice is made, except where the outcome
//   follows from less: with the shop as in the base, the base's choice or the
//   differing car that beats it; where the base rented, renting again while no
//   differing car is free of maintenance and no searched type has a run from
//   its earliest waiting car on. A step whose shopfrom moves earlier is logged.
// - Once no car differs, no later entry is named like c, and differing cells
//   lie before every day a later search can reach, or once the scan finds no
//   failing step, every later step is the base's, and the trial's total is the
//   base total plus the cost differences of the steps taken.
// - Bookings only take runs away, so the shop remembers windows without a run
//   until a cell is freed.
// - A winning trial is carried to the end with the base's steps, costed by
//   ComputeCost and copied with setbest as the plain rules do; the rent set's new element then becomes
//   part of the base by adopting that trial's steps (or, for the target, by one
//   more trial).
// - Renting an entry that a plan leaves unallocated changes nothing in it, so
//   a trial's total is reused in later iterations until an entry it serves
//   joins the rent set.
#include "company.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

constexpr std::uint64_t kNoKey = std::numeric_limits<std::uint64_t>::max();

bool differs(unsigned char flags) { return flags == 1 || flags == 2; }

} // namespace

std::int64_t companyclass::rentof(const EntryView &entry) const {
    return static_cast<std::int64_t>(carsdata[entry.car[1]].Crent) *
           (entry.endtime - entry.sttime);
}

bool companyclass::choosecar(Asolution &onesolution, const EntryView &entry, Choice &choice) {
    struct TypeScan {
        int type;
        int firstposition;
        int minavailable; // earliest AvailableTime among its cars needing maintenance
        int minleft;      // least LeftTime among them, first at position minposition
        int minposition;
    };
    constexpr int kNone = std::numeric_limits<int>::max();
    const int day = entry.sttime;
    const int duration = entry.endtime - entry.sttime;
    const bool shop = onesolution.maintshop.Maintenance;
    choice.shopfrom = day;
    std::array<TypeScan, kMaxCarTypes + 1> scans;
    int numscans = 0;
    Best best;
    // Within a type every car costs the same, so only its first car of least
    // LeftTime can win: each type is reduced to that car, kept apart for the
    // cars that need maintenance.
    int position = 0;
    anysearchedtype(entry, [&](int t, int /*place*/) {
        const CarAttrib &attrib = carsdata[t];
        const OneCarArray &cars = onesolution.cars[t];
        const int utime = attrib.Utime;
        const int firstposition = position + 1;
        int minavailable = kLastDay + 1;
        int minleft = kNone;
        int minposition = 0;
        int readyleft = kNone;
        int readynumber = 0;
        int readyposition = 0;
        for (int n = 1; n <= attrib.Stock; ++n) {
            const CarStatType &state = cars[n];
            if (state.AvailableTime > day)
                continue;
            ++position;
            const int left = state.LeftTime;
            if (shop && left < duration && left != utime) {
                if (left < minleft) {
                    minleft = left;
                    minposition = position;
                }
                minavailable = std::min(minavailable, state.AvailableTime);
            } else if (left < readyleft) {
                readyleft = left;
                readynumber = n;
                readyposition = position;
            }
        }
        const std::int64_t cost = servingcost(t, duration);
        if (readyleft != kNone && best.beatenby(cost, readyleft, readyposition))
            best.take(choice, t, readynumber, cost, readyleft, readyposition, -1);
        if (minleft != kNone)
            scans[numscans++] = TypeScan{t, firstposition, minavailable, minleft, minposition};
        return false;
    });
    // A car that needs maintenance is asked about only if it could beat the best
    // so far; one backward shop search answers for every car of its type.
    for (int k = 0; k < numscans; ++k) {
        const TypeScan &scan = scans[k];
        const CarAttrib &attrib = carsdata[scan.type];
        const std::int64_t cost = servingcost(scan.type, duration) + attrib.Cmaint;
        if (!best.beatenby(cost, scan.minleft, scan.minposition))
            continue;
        const int latest =
            onesolution.maintshop.latestrun(attrib.Mcap, attrib.Mtime, scan.minavailable, day - 1);
        // A car that could beat the best but finds no run might find one in
        // cells a trial frees: choice.shopfrom notes the earliest such car.
        if (latest < scan.minavailable) {
            choice.shopfrom = std::min(choice.shopfrom, scan.minavailable);
            continue;
        }
        const OneCarArray &cars = onesolution.cars[scan.type];
        int at = scan.firstposition - 1;
        int fitleft = kNone;
        int fitnumber = 0;
        int fitposition = 0;
        for (int n = 1; n <= attrib.Stock; ++n) {
            const CarStatType &state = cars[n];
            if (state.AvailableTime > day)
                continue;
            ++at;
            const int left = state.LeftTime;
            if (left >= duration || left == attrib.Utime || !best.beatenby(cost, left, at))
                continue;
            if (state.AvailableTime > latest) {
                choice.shopfrom = std::min(choice.shopfrom, state.AvailableTime);
            } else if (left < fitleft) {
                fitleft = left;
                fitnumber = n;
                fitposition = at;
            }
        }
        if (fitleft != kNone)
            best.take(choice, scan.type, fitnumber, cost, fitleft, fitposition, latest);
    }
    return best.have;
}

// AllocCar's effects on the chosen car and the shop, recorded in `log`.
void companyclass::commitcar(Asolution &onesolution, const Choice &choice, const EntryView &entry,
                             StepLog &log) {
    const CarAttrib &attrib = carsdata[choice.type];
    CarStatType &state = onesolution.cars[choice.type][choice.number];
    const ACar named{choice.type, choice.number, entry.onumber};
    const int duration = entry.endtime - entry.sttime;
    log.allocated = true;
    log.type = choice.type;
    log.number = choice.number;
    log.before = state;
    log.booking = maintclass::Booking{};
    log.keepfirst = 1;
    log.keeplast = 0;
    log.cost = choice.cost;
    log.shopfrom = choice.shopfrom;
    if (onesolution.maintshop.Maintenance && needsmaintenance(state, choice.type, duration)) {
        log.shopfrom = std::min(log.shopfrom, state.AvailableTime);
        log.booking = onesolution.maintshop.maintbook(named, attrib.Mcap, state.AvailableTime,
                                                      entry.sttime - 1, attrib.Mtime);
        if (log.booking.made) {
            log.keepfirst = std::min(log.booking.firstday, choice.runday);
            log.keeplast = std::max(log.booking.lastday, choice.runday + attrib.Mtime - 1);
        }
        state.LeftTime = attrib.Utime;
    }
    state.AvailableTime = entry.endtime;
    state.LeftTime = std::max(state.LeftTime - duration, 0);
    state.CostIncurred += choice.cost;
    log.after = state;
}

void companyclass::markentry(orderstruct *entry, const StepLog &log) {
    entry->alloc = log.allocated;
    entry->allocatedcar =
        log.allocated ? ACar{log.type, log.number, entry->onumber} : ACar{};
}

void companyclass::materialize() {
    const int count = static_cast<int>(positions.size());
    for (int k = 0; k < count; ++k)
        markentry(positions[k], baselog[k]);
    for (std::size_t j = 0; j < triallog.at.size(); ++j)
        markentry(positions[triallog.at[j]], triallog.logs[j]);
}

// Positions of the solution's entries, and which positions each entry name
// matches (one order number may stand on several order lines).
void companyclass::attach(Asolution &onesolution) {
    work = &onesolution;
    OrderListClass &list = onesolution.OrderList;
    if (viewsof != &list) {
        positions.clear();
        views.clear();
        keyspan.clear();
        for (list.gotohead(); !list.last(); list.gotonext()) {
            const int position = static_cast<int>(positions.size());
            const std::uint64_t key = entrykey(list.Current->onumber, list.Current->index);
            auto [it, fresh] = keyspan.try_emplace(key, Span{position, position});
            if (!fresh)
                it->second.last = position;
            positions.push_back(list.Current);
            views.push_back(viewof(list.Current));
        }
        viewsof = &list;
        resetstamps();
    }
    searchmask.resize(views.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
        const int searched = subsallow ? views[k].car[0] : 1;
        std::uint32_t mask = 0;
        for (int s = 1; s <= searched; ++s)
            mask |= 1u << views[k].car[s];
        searchmask[k] = mask;
    }
    inrent.assign(positions.size(), 0);
    baselog.resize(positions.size());
    scaninfo.resize(positions.size());
    baseat = 0;
    basebits.assign((positions.size() + 63) / 64, 0);
    trialcache.clear();
}

void companyclass::resetstamps() {
    const std::size_t cars = static_cast<std::size_t>(kMaxCarTypes + 1) * (kMaxCarsPerType + 1);
    carstamp.assign(cars, 0);
    basecar.assign(cars, CarStatType{});
    cardiffers.assign(cars, 0);
    diffplace.assign(cars, 0);
    cellstamp.assign(static_cast<std::size_t>(kShopDays) * (kMaxShopSlots + 1), 0);
    cellflags.assign(cellstamp.size(), 0);
    touchedcells.clear();
    for (int side = 0; side < 2; ++side) {
        diffdaycount[side].fill(0);
        diffdaymask[side].fill(0);
    }
    trialstamp = 0;
}

void companyclass::setbasebit(int position, bool allocated) {
    const std::uint64_t bit = std::uint64_t{1} << (position % 64);
    if (allocated)
        basebits[position / 64] |= bit;
    else
        basebits[position / 64] &= ~bit;
}

// Keeps the total of the trial just run, with which entries it serves.
void companyclass::remembertrial(std::uint64_t key, std::int64_t total) {
    // Memory stays bounded on long lists; a forgotten total is only recomputed.
    constexpr std::size_t kMaxRemembered = 4096;
    if (trialcache.size() >= kMaxRemembered)
        trialcache.clear();
    CachedTrial &cached = trialcache[key];
    cached.total = total;
    cached.allocated = basebits;
    for (std::size_t j = 0; j < triallog.at.size(); ++j) {
        const int position = triallog.at[j];
        const std::uint64_t bit = std::uint64_t{1} << (position % 64);
        if (triallog.logs[j].allocated)
            cached.allocated[position / 64] |= bit;
        else
            cached.allocated[position / 64] &= ~bit;
    }
}

// Drops the remembered trials in which an entry named by `added` is served.
void companyclass::forgettrials(const rentstruct &added) {
    const Span span = spanof(added);
    for (auto it = trialcache.begin(); it != trialcache.end();) {
        bool serves = false;
        for (int k = span.first; k <= span.last && !serves; ++k)
            serves = views[k].onumber == added.onumber && views[k].index == added.index &&
                     ((it->second.allocated[k / 64] >> (k % 64)) & 1) != 0;
        it = serves ? trialcache.erase(it) : std::next(it);
    }
}

companyclass::Span companyclass::spanof(const rentstruct &named) const {
    const auto it = keyspan.find(entrykey(named.onumber, named.index));
    return it != keyspan.end() ? it->second : Span{0, -1};
}

void companyclass::markrented(const rentstruct &named) {
    const Span span = spanof(named);
    for (int k = span.first; k <= span.last; ++k)
        if (views[k].onumber == named.onumber && views[k].index == named.index) {
            inrent[k] = 1;
            setscaninfo(k);
        }
}

// A rented entry's step is the base's in every trial, so its scan record
// passes every test.
void companyclass::setscaninfo(int position) {
    constexpr int kNever = std::numeric_limits<int>::max();
    const StepLog &log = baselog[position];
    scaninfo[position] = inrent[position]
                             ? ScanInfo{kNever, kNever, kNever, 0}
                             : ScanInfo{log.shopfrom, log.keepfirst, log.keeplast, searchmask[position]};
}

// The allocation of the freshly initialised work solution, logged step by step.
void companyclass::runbase() {
    Choice choice;
    const int count = static_cast<int>(positions.size());
    for (int k = 0; k < count; ++k) {
        const EntryView &entry = views[k];
        StepLog &log = baselog[k];
        choice.shopfrom = entry.sttime;
        if (!inrent[k] && choosecar(*work, entry, choice)) {
            commitcar(*work, choice, entry, log);
        } else {
            log = StepLog{};
            log.cost = rentof(entry);
            log.shopfrom = choice.shopfrom;
        }
        setbasebit(k, log.allocated);
        setscaninfo(k);
    }
    baseat = count;
    triallog.start(count);
    materialize();
    ComputeCost(*work);
    basecost1 = work->totalcost1;
    basecost2 = work->totalcost2;
}

void companyclass::undostep(int /*position*/, const StepLog &log) {
    if (!log.allocated)
        return;
    work->maintshop.unbook(log.booking);
    CarStatType &state = work->cars[log.type][log.number];
    state.AvailableTime = log.before.AvailableTime;
    state.LeftTime = log.before.LeftTime;
    state.CostIncurred -= log.cost;
}

void companyclass::redostep(int position, const StepLog &log) {
    if (!log.allocated)
        return;
    const ACar named{log.type, log.number, views[position].onumber};
    work->maintshop.rebook(log.booking, named);
    CarStatType &state = work->cars[log.type][log.number];
    state.AvailableTime = log.after.AvailableTime;
    state.LeftTime = log.after.LeftTime;
    state.CostIncurred += log.cost;
}

// Puts work into the base state before `position`.
void companyclass::movebase(int position) {
    while (baseat > position) {
        --baseat;
        undostep(baseat, baselog[baseat]);
    }
    while (baseat < position) {
        redostep(baseat, baselog[baseat]);
        ++baseat;
    }
}

// Records the base state of a car the trial or the base is about to change,
// then refreshes whether the trial's state differs from it.
void companyclass::touchcar(int type, int number, const CarStatType *basestate) {
    const std::size_t slot = carslot(type, number);
    if (carstamp[slot] != trialstamp) {
        carstamp[slot] = trialstamp;
        basecar[slot] = work->cars[type][number];
        cardiffers[slot] = 0;
    }
    if (basestate != nullptr)
        basecar[slot] = *basestate;
    const CarStatType &mine = work->cars[type][number];
    const char now = mine.AvailableTime != basecar[slot].AvailableTime ||
                     mine.LeftTime != basecar[slot].LeftTime;
    std::vector<int> &numbers = diffnumbers[type];
    if (now && !cardiffers[slot]) {
        diffplace[slot] = static_cast<int>(numbers.size());
        numbers.push_back(number);
    } else if (!now && cardiffers[slot]) {
        const int moved = numbers.back();
        numbers[diffplace[slot]] = moved;
        diffplace[carslot(type, moved)] = diffplace[slot];
        numbers.pop_back();
    }
    diffcars += now - cardiffers[slot];
    typediff[type] += now - cardiffers[slot];
    cardiffers[slot] = now;
    if (typediff[type] != 0)
        diffmask |= 1u << type;
    else
        diffmask &= ~(1u << type);
}

// side 1: the trial booked the cells; side 2: the base did.
void companyclass::touchcells(const maintclass::Booking &booking, unsigned char side) {
    if (!booking.made)
        return;
    for (int day = booking.firstday; day <= booking.lastday; ++day) {
        const int cell = day * (kMaxShopSlots + 1) + booking.slot;
        if (cellstamp[cell] != trialstamp) {
            cellstamp[cell] = trialstamp;
            cellflags[cell] = 0;
            touchedcells.push_back(cell);
        }
        const unsigned char before = cellflags[cell];
        cellflags[cell] |= side;
        if (cellflags[cell] == before)
            continue;
        // A cell goes from the same to booked on one side, or from there to
        // booked on both.
        shopsummarized = false;
        const bool nowdiffers = differs(cellflags[cell]);
        const int which = (nowdiffers ? cellflags[cell] : before) - 1;
        const int change = nowdiffers ? 1 : -1;
        diffcells += change;
        int &count = diffdaycount[which][day];
        count += change;
        const std::uint64_t bit = std::uint64_t{1} << (day % 64);
        if (count != 0)
            diffdaymask[which][day / 64] |= bit;
        else
            diffdaymask[which][day / 64] &= ~bit;
        if (nowdiffers) {
            firstdiffday = std::min(firstdiffday, day);
            lastdiffday = std::max(lastdiffday, day);
        }
    }
}

// Whether every shop cell where trial and base differ lies before any day a
// later search can visit.
bool companyclass::deadcells(int nextposition) const {
    int horizon = views[nextposition].sttime;
    for (int t = 1; t <= carsdata[0].RType; ++t)
        for (int n = 1; n <= carsdata[t].Stock; ++n) {
            const CarStatType &state = work->cars[t][n];
            if (state.LeftTime != carsdata[t].Utime)
                horizon = std::min(horizon, state.AvailableTime);
        }
    for (const int cell : touchedcells)
        if (differs(cellflags[cell]) && cell / (kMaxShopSlots + 1) >= horizon)
            return false;
    return true;
}

// Whether the trial makes the base's step at `position`: the base's car is in
// the same state, no car whose state differs could beat it (one that would
// need maintenance is taken as able to), and the shop differs nowhere that
// could change the choice or its booking. A cell only the base has booked is
// free in the trial and could give a better car its run, or the chosen car an
// earlier one, from base.shopfrom on; a cell only the trial has booked can only
// take runs away, which matters only where the chosen car's run and booking lie.
bool companyclass::replayable(int position) const {
    const ScanInfo &info = scaninfo[position];
    const StepLog &base = baselog[position];
    if (shopunchanged(position))
        return (info.searchmask & diffmask) == 0 || differingcarslose(views[position], base);
    // The trial's shop only gains bookings until this position, which only take
    // runs away, so a rented step that stands now still stands there.
    if (base.allocated || !keepunchanged(info))
        return false;
    Choice choice;
    return rentstands(views[position], base, choice) && choice.shopfrom == base.shopfrom;
}

// Every differing cell was booked for an earlier entry, so it lies before this
// entry's start day: a cell only the base booked lies in its window exactly
// when it is on or after base.shopfrom.
bool companyclass::shopunchanged(int position) const {
    const ScanInfo &info = scaninfo[position];
    return info.shopfrom > lastbaseonly && keepunchanged(info);
}

bool companyclass::keepunchanged(const ScanInfo &info) const {
    return info.keepfirst > lasttrialonly || info.keeplast < firsttrialonly ||
           !anydiffday(0, info.keepfirst, info.keeplast);
}

// The first and last days holding a cell only the trial booked, and the last
// day holding one only the base booked (-1 where none).
void companyclass::summarizeshop() {
    auto lastday = [](const std::array<std::uint64_t, kDayWords> &mask) {
        for (int w = kDayWords - 1; w >= 0; --w)
            if (mask[w] != 0)
                return w * 64 + 63 - std::countl_zero(mask[w]);
        return -1;
    };
    auto firstday = [](const std::array<std::uint64_t, kDayWords> &mask) {
        for (int w = 0; w < kDayWords; ++w)
            if (mask[w] != 0)
                return w * 64 + std::countr_zero(mask[w]);
        return std::numeric_limits<int>::max();
    };
    lastbaseonly = lastday(diffdaymask[1]);
    lasttrialonly = lastday(diffdaymask[0]);
    firsttrialonly = firstday(diffdaymask[0]);
    shopsummarized = true;
}

// Whether a shop cell booked only by the trial (side 0) or only by the base
// (side 1) lies on a day from `first` to `last`.
bool companyclass::anydiffday(int side, int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, kLastDay);
    for (int w = first / 64; w <= last / 64; ++w) {
        std::uint64_t bits = diffdaymask[side][w];
        if (w == first / 64)
            bits &= ~std::uint64_t{0} << (first % 64);
        if (w == last / 64 && last % 64 != 63)
            bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
        if (bits != 0)
            return true;
    }
    return false;
}

bool companyclass::cardiffersnow(int type, int number) const {
    const std::size_t slot = carslot(type, number);
    return carstamp[slot] == trialstamp && cardiffers[slot] != 0;
}

// Calls visit(type, place) for each type the entry's search reads, once, in
// its order (place: the type's first place in the acceptable-type list), until
// visit returns true; says whether it did.
template <typename Visit>
bool companyclass::anysearchedtype(const EntryView &entry, Visit visit) const {
    const int searched = subsallow ? entry.car[0] : 1;
    std::uint32_t seen = 0;
    for (int s = 1; s <= searched; ++s) {
        const int t = entry.car[s];
        const std::uint32_t bit = 1u << t;
        if ((seen & bit) != 0)
            continue;
        seen |= bit;
        if (visit(t, s - 1))
            return true;
    }
    return false;
}

// Calls visit(number) for each car of `type` whose state differs from the
// base's, until visit returns true; says whether it did.
template <typename Visit>
bool companyclass::anydifferingcarof(int type, Visit visit) const {
    if (typediff[type] == 0)
        return false;
    if (type == trialextra && visit(carsdata[type].Stock))
        return true;
    for (const int number : diffnumbers[type])
        if (visit(number))
            return true;
    return false;
}

// Calls visit(type, number, place) for each car of a type the entry searches
// whose state differs from the base's, until visit returns true; says whether
// it did.
template <typename Visit>
bool companyclass::anydifferingcar(const EntryView &entry, Visit visit) const {
    return anysearchedtype(entry, [&](int type, int place) {
        return anydifferingcarof(type, [&](int number) { return visit(type, number, place); });
    });
}

// The candidates' order in choosecar among the available cars: the first
// place of the type in the acceptable-type list, then the car number.
int companyclass::placeof(const EntryView &entry, int type) {
    int place = 0;
    while (entry.car[place + 1] != type)
        ++place;
    return place;
}

int companyclass::rankof(int place, int number) { return place * (kMaxCarsPerType + 1) + number; }

// The base's choice at the entry, as the best so far.
companyclass::Best companyclass::basechoice(const EntryView &entry, const StepLog &base,
                                            Choice &choice) {
    Best best;
    if (base.allocated)
        best.take(choice, base.type, base.number, base.cost, base.before.LeftTime,
                  rankof(placeof(entry, base.type), base.number), -1);
    return best;
}

bool companyclass::differingcarslose(const EntryView &entry, const StepLog &base) const {
    if (base.allocated && cardiffersnow(base.type, base.number))
        return false;
    const int duration = entry.endtime - entry.sttime;
    const bool shop = work->maintshop.Maintenance;
    Choice unused;
    const Best best = basechoice(entry, base, unused);
    // Whether the trial's car (type, number) at `place` would beat the base's choice.
    return !anydifferingcar(entry, [&](int type, int number, int place) {
        const CarStatType &state = work->cars[type][number];
        if (state.AvailableTime > entry.sttime)
            return false;
        const bool maint = shop && needsmaintenance(state, type, duration);
        const std::int64_t cost = servingcost(type, duration) + (maint ? carsdata[type].Cmaint : 0);
        return best.beatenby(cost, state.LeftTime, rankof(place, number));
    });
}

// The trial's choice where the shop reads as in the base and the base's car
// is in its base state: every car in its base state loses to the base's
// choice, so only a differing car can beat it. Returns false when the base's
// step stands, else fills `choice` with the differing car that wins.
bool companyclass::differingcarwins(const EntryView &entry, const StepLog &base, Choice &choice) {
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    Best best = basechoice(entry, base, choice);
    bool won = false;
    choice.shopfrom = base.shopfrom;
    anydifferingcar(entry, [&](int type, int number, int place) {
        const CarStatType &state = work->cars[type][number];
        if (state.AvailableTime > day)
            return false;
        const CarAttrib &attrib = carsdata[type];
        const bool maint = shop && needsmaintenance(state, type, duration);
        const std::int64_t cost = servingcost(type, duration) + (maint ? attrib.Cmaint : 0);
        const int left = state.LeftTime;
        if (!best.beatenby(cost, left, rankof(place, number)))
            return false;
        int runday = -1;
        if (maint) {
            runday = work->maintshop.latestrun(attrib.Mcap, attrib.Mtime, state.AvailableTime, day - 1);
            if (runday < state.AvailableTime) {
                choice.shopfrom = std::min(choice.shopfrom, state.AvailableTime);
                return false;
            }
        }
        won = true;
        best.take(choice, type, number, cost, left, rankof(place, number), runday);
        return false;
    });
    return won;
}

// Where the base rented: whether the trial rents too. Every car of a searched
// type needs maintenance there, and those in their base state wait from
// base.shopfrom on at the earliest, so the entry stays rented while no car that
// differs is free of maintenance and no type's shop holds a run from the
// earliest waiting car on. Lowers choice.shopfrom to the differing cars waiting.
bool companyclass::rentstands(const EntryView &entry, const StepLog &base, Choice &choice) const {
    const int day = entry.sttime;
    const int duration = entry.endtime - day;
    const bool shop = work->maintshop.Maintenance;
    choice.shopfrom = base.shopfrom;
    return !anysearchedtype(entry, [&](int t, int /*place*/) {
        int from = base.shopfrom;
        // A differing car of the type: free of maintenance it serves, else it waits.
        const bool serves = anydifferingcarof(t, [&](int number) {
            const CarStatType &state = work->cars[t][number];
            if (state.AvailableTime > day)
                return false;
            if (!shop || !needsmaintenance(state, t, duration))
                return true;
            from = std::min(from, state.AvailableTime);
            return false;
        });
        const CarAttrib &attrib = carsdata[t];
        if (serves ||
            (from < day && work->maintshop.latestrun(attrib.Mcap, attrib.Mtime, from, day - 1) >= from))
            return true;
        choice.shopfrom = std::min(choice.shopfrom, from);
        return false;
    });
}

// What the trial does at a position it must plan: the base's step, a car
// (in `choice`) or renting.
companyclass::Decision companyclass::decide(int position, Choice &choice) {
    const EntryView &entry = views[position];
    const StepLog &base = baselog[position];
    if (shopunchanged(position)) {
        if (!base.allocated || !cardiffersnow(base.type, base.number))
            return differingcarwins(entry, base, choice) ? Decision::car : Decision::base;
    } else if (!base.allocated && rentstands(entry, base, choice)) {
        return Decision::base;
    }
    choice.shopfrom = entry.sttime;
    return choosecar(*work, entry, choice) ? Decision::car : Decision::rent;
}

// The first position from `from` on that the trial must plan itself, with
// the trial's differences as they stand.
int companyclass::nextplanned(int from, int lastnamed, std::uint64_t key) {
    if (!shopsummarized)
        summarizeshop();
    const int count = static_cast<int>(positions.size());
    for (int k = from; k < count; ++k) {
        if (k <= lastnamed && entrykey(views[k].onumber, views[k].index) == key)
            return k;
        if (!replayable(k))
            return k;
    }
    return count;
}

// The base's step at `position`, made on the trial: the same car, booking and
// cost. The car is in its base state, so the base's log undoes and redoes it.
void companyclass::replaystep(int position) {
    const StepLog &base = baselog[position];
    ++replays;
    if (!base.allocated)
        return;
    redostep(position, base);
    const std::size_t slot = carslot(base.type, base.number);
    if (carstamp[slot] == trialstamp)
        basecar[slot] = base.after;
}

// Runs a trial from `first` on work beside the base steps: entries named by
// `key` are rented, and `extratype` names the type of a car only the trial has
// (0 for none). Stops once the trial is back in step with the base.
companyclass::Outcome companyclass::runtrial(int first, int lastnamed, std::uint64_t key,
                                             int extratype) {
    if (++trialstamp == 0) {
        resetstamps();
        trialstamp = 1;
    }
    typediff.fill(0);
    for (std::vector<int> &numbers : diffnumbers)
        numbers.clear();
    diffmask = 0;
    diffcars = 0;
    diffcells = 0;
    firstdiffday = kShopDays;
    lastdiffday = -1;
    for (const int cell : touchedcells) {
        const int day = cell / (kMaxShopSlots + 1);
        for (int side = 0; side < 2; ++side) {
            diffdaycount[side][day] = 0;
            diffdaymask[side][day / 64] = 0;
        }
    }
    touchedcells.clear();
    shopsummarized = false;
    triallog.start(first);
    if (extratype != 0) {
        typediff[extratype] = 1;
        diffmask = 1u << extratype;
        diffcars = 1;
    }
    trialextra = extratype;
    Outcome outcome;
    Choice choice;
    const int count = static_cast<int>(positions.size());
    int k = first;
    int planat = first; // the positions before it make the base's steps
    while (k < count) {
        if (k == planat) {
            if (diffcars == 0 && k > lastnamed && (diffcells == 0 || deadcells(k)))
                break;
            planat = nextplanned(k, lastnamed, key);
            if (planat == count)
                break;
        }
        for (; k < planat; ++k)
            replaystep(k);
        const EntryView &entry = views[k];
        const StepLog &base = baselog[k];
        StepLog log;
        const bool named = key != kNoKey && entrykey(entry.onumber, entry.index) == key;
        choice.shopfrom = entry.sttime;
        const Decision decision = inrent[k] || named ? Decision::rent : decide(k, choice);
        if (decision == Decision::base) {
            replaystep(k);
            // A differing car that found no run is a car a freed cell could help.
            if (choice.shopfrom < base.shopfrom) {
                log = base;
                log.shopfrom = choice.shopfrom;
                triallog.add(k, log);
            }
            ++k;
            planat = k;
            continue;
        }
        if (decision == Decision::car) {
            touchcar(choice.type, choice.number, nullptr);
            commitcar(*work, choice, entry, log);
            touchcar(choice.type, choice.number, nullptr);
            touchcells(log.booking, 1);
        } else {
            log.cost = rentof(entry);
            log.shopfrom = choice.shopfrom;
        }
        if (base.allocated) {
            touchcar(base.type, base.number, &base.after);
            touchcells(base.booking, 2);
        }
        (log.allocated ? outcome.fleet : outcome.rent) += log.cost;
        (base.allocated ? outcome.fleet : outcome.rent) -= base.cost;
        triallog.add(k, log);
        ++k;
        planat = k;
    }
    triallog.end = k;
    outcome.stopped = k;
    trialsteps += k - first;
    return outcome;
}

// Carries a trial that stopped early on to the end, so work holds its whole
// plan: from where it stopped its steps are the base's.
void companyclass::finishtrial() {
    const int count = static_cast<int>(positions.size());
    for (int k = triallog.end; k < count; ++k)
        redostep(k, baselog[k]);
    triallog.end = count;
}

// Takes the trial's steps back, newest first, leaving the base state before
// its first position.
void companyclass::undotrial() {
    int k = triallog.end;
    for (std::size_t j = triallog.at.size(); j-- > 0;) {
        const int own = triallog.at[j];
        while (--k > own)
            undostep(k, baselog[k]);
        undostep(own, triallog.logs[j]);
    }
    while (--k >= triallog.first)
        undostep(k, baselog[k]);
    triallog.start(triallog.first);
}

// Makes the trial's steps again on the base state before its first position.
void companyclass::redotrial() {
    int k = triallog.first;
    for (std::size_t j = 0; j < triallog.at.size(); ++j) {
        const int own = triallog.at[j];
        for (; k < own; ++k)
            redostep(k, baselog[k]);
        redostep(own, triallog.logs[j]);
        k = own + 1;
    }
    for (; k < triallog.end; ++k)
        redostep(k, baselog[k]);
}

// The trial in work becomes the base: its own steps replace the base's; at
// its other positions, and past `stopped`, the base's steps hold.
void companyclass::adopttrial(int stopped) {
    for (std::size_t j = 0; j < triallog.at.size(); ++j) {
        baselog[triallog.at[j]] = triallog.logs[j];
        setbasebit(triallog.at[j], triallog.logs[j].allocated);
        setscaninfo(triallog.at[j]);
    }
    baseat = stopped;
    triallog.start(stopped);
}

// Each candidate is tried as the rent set's newest element; only a strictly
// cheaper plan replaces the current one, so the nearest candidate wins ties.
void companyclass::generate(Asolution &onesolution, const ovlsetarray &ovlset, int numoverlap,
                            int numrent) {
    if (referencemode) {
        referencegenerate(onesolution, ovlset, numoverlap, numrent);
        return;
    }
    if (!baseready) {
        attach(tempsolution);
        Initialize(tempsolution, false);
        runbase();
        baseready = true;
    }
    bool better = false;
    int chosen = 0;
    for (int i = 1; i <= numoverlap - 1; ++i) {
        ++trials;
        const Span span = spanof(ovlset[i]);
        const std::uint64_t key = entrykey(ovlset[i].onumber, ovlset[i].index);
        const auto cached = trialcache.find(key);
        bool ran = false;
        Outcome outcome;
        std::int64_t total = 0;
        if (cached != trialcache.end()) {
            total = cached->second.total;
        } else {
            movebase(span.first);
            outcome = runtrial(span.first, span.last, key, 0);
            total = basecost1 + basecost2 + outcome.rent + outcome.fleet;
            remembertrial(key, total);
            ran = true;
        }
        if (total < onesolution.totalcost) {
            if (!ran) {
                movebase(span.first);
                outcome = runtrial(span.first, span.last, key, 0);
                ran = true;
            }
            finishtrial();
            materialize();
            ComputeCost(tempsolution);
            setbest(onesolution, tempsolution);
            keptlog = triallog;
            keptcost1 = tempsolution.totalcost1;
            keptcost2 = tempsolution.totalcost2;
            chosen = i;
            better = true;
            planchanged = true;
        }
        if (ran)
            undotrial();
    }
    const rentstruct added = better ? ovlset[chosen] : ovlset[numoverlap];
    rentset[numrent] = added;
    if (better) {
        movebase(keptlog.first);
        std::swap(triallog, keptlog);
        redotrial();
        adopttrial(static_cast<int>(positions.size()));
        basecost1 = keptcost1;
        basecost2 = keptcost2;
    } else {
        const Span span = spanof(added);
        movebase(span.first);
        const Outcome outcome =
            runtrial(span.first, span.last, entrykey(added.onumber, added.index), 0);
        adopttrial(outcome.stopped);
        basecost1 += outcome.rent;
        basecost2 += outcome.fleet;
    }
    markrented(added);
    forgettrials(added);
}

// ---- Buy trials with the allocation heuristic ----

void companyclass::startbuybase() {
    attach(tempforbuy);
    runbase();
    buycache.clear();
}

// The plan's total with the car just bought of CarType, which takes the last
// car position of its type. Entries that start before its purchase day are
// served as in the base.
std::int64_t companyclass::buytrialcost(int CarType) {
    const CarStatType &bought = tempforbuy.cars[CarType][carsdata[CarType].Stock];
    // The same type bought on the same day with the same fleet plans alike.
    const std::int64_t key = static_cast<std::int64_t>(CarType) * kShopDays + bought.AvailableTime;
    buyran = false;
    if (const auto cached = buycache.find(key); cached != buycache.end())
        return cached->second;
    const auto from = std::lower_bound(
        views.begin(), views.end(), bought.AvailableTime,
        [](const EntryView &entry, int day) { return entry.sttime < day; });
    buyfrom = static_cast<int>(from - views.begin());
    buycost = bought.CostIncurred;
    movebase(buyfrom);
    const Outcome outcome = runtrial(buyfrom, -1, kNoKey, CarType);
    buyran = true;
    const std::int64_t total = basecost1 + basecost2 + buycost + outcome.rent + outcome.fleet;
    buycache[key] = total;
    return total;
}

// A remembered total was not cheaper when first tried, and the best plan has
// not changed since, so only a trial just run can be kept.
void companyclass::keepbuytrial() {
    buycache.clear();
    finishtrial();
    materialize();
    ComputeCost(tempforbuy);
    adopttrial(static_cast<int>(positions.size()));
    basecost1 = tempforbuy.totalcost1;
    basecost2 = tempforbuy.totalcost2;
}

void companyclass::dropbuytrial() {
    if (buyran)
        undotrial();
}
