#include "allocation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileread.h"

namespace {

// A car's (LeftTime, number) as one key: the least key is the first car of
// least LeftTime. LeftTime never exceeds a field's largest value.
constexpr int kNumberBits = 6;
static_assert(kMaxCarsPerType < (1 << kNumberBits));
static_assert(kMaxFieldValue < (std::numeric_limits<std::int32_t>::max() >> kNumberBits));
constexpr std::int32_t kNoKey = std::numeric_limits<std::int32_t>::max();

// One type's idle cars (AvailableTime by the day) reduced to the least key
// among those free of maintenance (ready) and among those that wait for it,
// with the earliest AvailableTime of the waiting ones.
struct TypeCars {
    std::int32_t readykey = kNoKey;
    std::int32_t waitkey = kNoKey;
    int minavailable = kLastDay + 1;
};

TypeCars scancars(const OneCarArray &cars, int stock, int day, int duration, int utime, bool shop) {
    TypeCars found;
    int n = 1;
#if defined(__SSE2__)
    // Four cars at a time, without a branch per car; the cars past the last
    // multiple of four go through the loop below.
    static_assert(sizeof(CarStatType) == 16 && offsetof(CarStatType, LeftTime) == 0 &&
                  offsetof(CarStatType, AvailableTime) == 4);
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i none = _mm_set1_epi32(kNoKey);
    const __m128i noday = _mm_set1_epi32(kLastDay + 1);
    const __m128i vday = _mm_set1_epi32(day);
    const __m128i vduration = _mm_set1_epi32(duration);
    const __m128i vutime = _mm_set1_epi32(utime);
    const __m128i vshop = _mm_set1_epi32(shop ? -1 : 0);
    const __m128i four = _mm_set1_epi32(4);
    __m128i number = _mm_setr_epi32(1, 2, 3, 4);
    __m128i ready = none;
    __m128i wait = none;
    __m128i available = noday;
    // Lanes of `a` where `take`, else of `b`.
    const auto pick = [](__m128i take, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(take, a), _mm_andnot_si128(take, b));
    };
    const auto least = [&](__m128i a, __m128i b) { return pick(_mm_cmpgt_epi32(a, b), b, a); };
    for (; n + 3 <= stock; n += 4) {
        const auto at = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&cars[n + k]));
        };
        const __m128i low = _mm_unpacklo_epi32(at(0), at(1));  // left0 left1 avail0 avail1
        const __m128i high = _mm_unpacklo_epi32(at(2), at(3)); // left2 left3 avail2 avail3
        const __m128i left = _mm_unpacklo_epi64(low, high);
        const __m128i avail = _mm_unpackhi_epi64(low, high);
        const __m128i idle = _mm_andnot_si128(_mm_cmpgt_epi32(avail, vday), ones);
        const __m128i waits = _mm_and_si128(_mm_and_si128(vshop, _mm_cmplt_epi32(left, vduration)),
                                            _mm_andnot_si128(_mm_cmpeq_epi32(left, vutime), ones));
        const __m128i key = _mm_add_epi32(_mm_slli_epi32(left, kNumberBits), number);
        const __m128i idlewaits = _mm_and_si128(idle, waits);
        ready = least(ready, pick(_mm_andnot_si128(waits, idle), key, none));
        wait = least(wait, pick(idlewaits, key, none));
        available = least(available, pick(idlewaits, avail, noday));
        number = _mm_add_epi32(number, four);
    }
    alignas(16) std::array<std::int32_t, 4> lanes{};
    const auto fold = [&](__m128i v, auto &into) {
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes.data()), v);
        for (const std::int32_t lane : lanes)
            into = std::min<std::int32_t>(into, lane);
    };
    fold(ready, found.readykey);
    fold(wait, found.waitkey);
    fold(available, found.minavailable);
#endif
    for (; n <= stock; ++n) {
        const CarStatType &state = cars[n];
        const int left = state.LeftTime;
        const bool idle = state.AvailableTime <= day;
        const bool waits = shop & (left < duration) & (left != utime);
        const std::int32_t key = left * (1 << kNumberBits) + n;
        found.readykey = std::min(found.readykey, idle & !waits ? key : kNoKey);
        found.waitkey = std::min(found.waitkey, idle & waits ? key : kNoKey);
        found.minavailable =
            std::min(found.minavailable, idle & waits ? state.AvailableTime : kLastDay + 1);
    }
    return found;
}

} // namespace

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
        const TypeCars found = scancars(cars, attrib(t).Stock, day, duration, utime, shop);
        const int minavailable = found.minavailable;
        const int readyleft = found.readykey == kNoKey ? kNone : found.readykey >> kNumberBits;
        const int readynumber = found.readykey & ((1 << kNumberBits) - 1);
        const int minleft = found.waitkey == kNoKey ? kNone : found.waitkey >> kNumberBits;
        const int minnumber = found.waitkey & ((1 << kNumberBits) - 1);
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
