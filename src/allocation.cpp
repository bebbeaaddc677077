#include "allocation.h"

#include <algorithm>
#include <array>
#include <limits>

std::uint32_t allocationrule::searchmask(const EntryView &entry) const {
    std::uint32_t mask = 0;
    anysearchedtype(entry, [&](int type, int /*place*/) {
        mask |= 1u << type;
        return false;
    });
    return mask;
}

int allocationrule::placeof(const EntryView &entry, int type) {
    int place = 0;
    while (entry.car[place + 1] != type)
        ++place;
    return place;
}

// Cars that need no maintenance are keyed at once; the shop is asked only
// about cars that need maintenance and could beat that best, with one backward
// search per type: its latest run lies in every window that holds a run. A
// type listed twice adds the same cars again later in the list, which never win.
bool allocationrule::choose(const Asolution &solution, const EntryView &entry,
                            Choice &choice) const {
    struct TypeScan {
        int type;
        int place;
        int minavailable; // earliest AvailableTime among its cars needing maintenance
        int minleft;      // least LeftTime among them, first at car number minnumber
        int minnumber;
    };
    constexpr int kNone = std::numeric_limits<int>::max();
    constexpr int kNumberBits = 6;
    static_assert(kMaxCarsPerType < (1 << kNumberBits));
    constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::max();
    const int day = entry.sttime;
    const int duration = entry.endtime - entry.sttime;
    const bool shop = solution.maintshop.Maintenance;
    choice.shopfrom = day;
    std::array<TypeScan, kMaxCarTypes + 1> scans;
    int numscans = 0;
    Best best;
    // Within a type every car costs the same, so only its first car of least
    // LeftTime can win: each type is reduced to that car, kept apart for the
    // cars that need maintenance.
    anysearchedtype(entry, [&](int t, int place) {
        const OneCarArray &cars = solution.cars[t];
        const int utime = attrib(t).Utime;
        const int stock = attrib(t).Stock;
        // Each car's (LeftTime, number) as one key, so that the least key is
        // the first car of least LeftTime, kept without branches.
        std::int64_t readykey = kNoKey;
        std::int64_t waitkey = kNoKey;
        int minavailable = kLastDay + 1;
        for (int n = 1; n <= stock; ++n) {
            const CarStatType &state = cars[n];
            const int left = state.LeftTime;
            const bool idle = state.AvailableTime <= day;
            const bool waits = shop & (left < duration) & (left != utime);
            const std::int64_t key = static_cast<std::int64_t>(left) * (1 << kNumberBits) + n;
            readykey = std::min(readykey, idle & !waits ? key : kNoKey);
            waitkey = std::min(waitkey, idle & waits ? key : kNoKey);
            minavailable =
                std::min(minavailable, idle & waits ? state.AvailableTime : kLastDay + 1);
        }
        const int readyleft =
            readykey == kNoKey ? kNone : static_cast<int>(readykey >> kNumberBits);
        const int readynumber = static_cast<int>(readykey & ((1 << kNumberBits) - 1));
        const int minleft = waitkey == kNoKey ? kNone : static_cast<int>(waitkey >> kNumberBits);
        const int minnumber = static_cast<int>(waitkey & ((1 << kNumberBits) - 1));
        const std::int64_t cost = servingcost(t, duration);
        if (readyleft != kNone && best.beatenby(cost, readyleft, candidaterank(place, readynumber)))
            best.take(choice, t, readynumber, cost, readyleft, candidaterank(place, readynumber),
                      -1);
        if (minleft != kNone)
            scans[numscans++] = TypeScan{t, place, minavailable, minleft, minnumber};
        return false;
    });
    for (int k = 0; k < numscans; ++k) {
        const TypeScan &scan = scans[k];
        const CarAttrib &car = attrib(scan.type);
        const std::int64_t cost = servingcost(scan.type, duration, true);
        if (!best.beatenby(cost, scan.minleft, candidaterank(scan.place, scan.minnumber)))
            continue;
        const int latest =
            solution.maintshop.latestrun(car.Mcap, car.Mtime, scan.minavailable, day - 1);
        // A car that could beat the best but finds no run might find one in
        // cells a trial frees: choice.shopfrom notes the earliest such car.
        if (latest < scan.minavailable) {
            choice.shopfrom = std::min(choice.shopfrom, scan.minavailable);
            continue;
        }
        const OneCarArray &cars = solution.cars[scan.type];
        int fitleft = kNone;
        int fitnumber = 0;
        for (int n = 1; n <= car.Stock; ++n) {
            const CarStatType &state = cars[n];
            if (state.AvailableTime > day)
                continue;
            const int left = state.LeftTime;
            if (left >= duration || left == car.Utime ||
                !best.beatenby(cost, left, candidaterank(scan.place, n)))
                continue;
            if (state.AvailableTime > latest) {
                choice.shopfrom = std::min(choice.shopfrom, state.AvailableTime);
            } else if (left < fitleft) {
                fitleft = left;
                fitnumber = n;
            }
        }
        if (fitleft != kNone)
            best.take(choice, scan.type, fitnumber, cost, fitleft,
                      candidaterank(scan.place, fitnumber), latest);
    }
    return best.have;
}

void allocationrule::commit(Asolution &solution, const Choice &choice, const EntryView &entry,
                            StepLog &log) const {
    const CarAttrib &car = attrib(choice.type);
    CarStatType &state = solution.cars[choice.type][choice.number];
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
    if (solution.maintshop.Maintenance && needsmaintenance(state, choice.type, duration)) {
        log.shopfrom = std::min(log.shopfrom, state.AvailableTime);
        log.booking = solution.maintshop.maintbook(named, car.Mcap, state.AvailableTime,
                                                   entry.sttime - 1, car.Mtime);
        if (log.booking.made) {
            log.keepfirst = std::min(log.booking.firstday, choice.runday);
            log.keeplast = std::max(log.booking.lastday, choice.runday + car.Mtime - 1);
        }
        state.LeftTime = car.Utime;
    }
    state.AvailableTime = entry.endtime;
    state.LeftTime = std::max(state.LeftTime - duration, 0);
    state.CostIncurred += choice.cost;
    log.after = state;
}

void allocationrule::markentry(orderstruct *entry, const StepLog &log) {
    entry->alloc = log.allocated;
    entry->allocatedcar = log.allocated ? ACar{log.type, log.number, entry->onumber} : ACar{};
}
