#include "allocation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpufeatures.h"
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

// A waiting type's cars that could still win: idle, short of allowance and
// keyed below `bound`. The least key among those whose AvailableTime is no
// later than `latest` (its shop's latest run), and the earliest AvailableTime
// among the rest, which a freed cell could let in.
struct WaitingCars {
    std::int32_t fitkey = kNoKey;
    int lateavailable = std::numeric_limits<int>::max();
};

// waitingcars car by car.
WaitingCars waitingone(const OneCarArray &cars, int stock, int day, int duration, int utime,
                       int latest, std::int32_t bound) {
    WaitingCars found;
    for (int n = 1; n <= stock; ++n) {
        const CarStatType &state = cars[n];
        const std::int32_t key = state.LeftTime * (1 << kNumberBits) + n;
        if (state.AvailableTime > day || !shortofallowance(state.LeftTime, utime, duration) ||
            key >= bound)
            continue;
        if (state.AvailableTime > latest)
            found.lateavailable = std::min(found.lateavailable, state.AvailableTime);
        else
            found.fitkey = std::min(found.fitkey, key);
    }
    return found;
}

// The cars one by one, without a branch per car.
TypeCars scanone(const OneCarArray &cars, int stock, int day, int duration, int utime, bool shop) {
    TypeCars found;
    for (int n = 1; n <= stock; ++n) {
        const CarStatType &state = cars[n];
        const int left = state.LeftTime;
        const bool idle = state.AvailableTime <= day;
        const bool waits = shop & (left < duration) & (left != utime);
        const std::int32_t key = left * (1 << kNumberBits) + n;
        found.readykey = std::min(found.readykey, (idle & !waits) ? key : kNoKey);
        found.waitkey = std::min(found.waitkey, (idle & waits) ? key : kNoKey);
        found.minavailable =
            std::min(found.minavailable, (idle & waits) ? state.AvailableTime : kLastDay + 1);
    }
    return found;
}

#if defined(__SSE2__)
// Four cars at a time. SSE2 has no 32-bit minimum, so each least value is
// kept as the greatest of a positive margin below a bound, and a car that
// does not count gives 0: a mask and an AND instead of a blend. A last group
// that would run past the stock is taken as the last four cars, overlapping
// cars already seen, which changes no least value.
template <bool Shop>
TypeCars scanfour(const OneCarArray &cars, int stock, int day, int duration, int utime) {
    static_assert(sizeof(CarStatType) == 16 && offsetof(CarStatType, LeftTime) == 0 &&
                  offsetof(CarStatType, AvailableTime) == 4);
    const __m128i nextday = _mm_set1_epi32(day + 1);
    const __m128i vduration = _mm_set1_epi32(duration);
    const __m128i vutime = _mm_set1_epi32(utime);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    // kNoKey less the key of each lane's car with LeftTime 0.
    const auto marginsat = [&](int n) { return _mm_sub_epi32(_mm_set1_epi32(kNoKey - n), lanes); };
    const auto greatest = [](__m128i a, __m128i b) {
        const __m128i more = _mm_cmpgt_epi32(b, a);
        return _mm_or_si128(_mm_and_si128(more, b), _mm_andnot_si128(more, a));
    };
    __m128i ready = _mm_setzero_si128();
    __m128i wait = _mm_setzero_si128();
    __m128i early = _mm_setzero_si128(); // day + 1 less AvailableTime
    const auto group = [&](int n, __m128i margin) {
        const auto at = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&cars[n + k]));
        };
        const __m128i low = _mm_unpacklo_epi32(at(0), at(1));  // left0 left1 avail0 avail1
        const __m128i high = _mm_unpacklo_epi32(at(2), at(3)); // left2 left3 avail2 avail3
        const __m128i left = _mm_unpacklo_epi64(low, high);
        const __m128i avail = _mm_unpackhi_epi64(low, high);
        const __m128i idle = _mm_cmplt_epi32(avail, nextday);
        const __m128i keymargin = _mm_sub_epi32(margin, _mm_slli_epi32(left, kNumberBits));
        if constexpr (Shop) {
            const __m128i waits =
                _mm_andnot_si128(_mm_cmpeq_epi32(left, vutime), _mm_cmplt_epi32(left, vduration));
            const __m128i idlewaits = _mm_and_si128(idle, waits);
            ready = greatest(ready, _mm_and_si128(_mm_andnot_si128(waits, idle), keymargin));
            wait = greatest(wait, _mm_and_si128(idlewaits, keymargin));
            early = greatest(early, _mm_and_si128(idlewaits, _mm_sub_epi32(nextday, avail)));
        } else {
            ready = greatest(ready, _mm_and_si128(idle, keymargin));
        }
    };
    int n = 1;
    __m128i margin = marginsat(1);
    const __m128i four = _mm_set1_epi32(4);
    for (; n + 3 <= stock; n += 4) {
        group(n, margin);
        margin = _mm_sub_epi32(margin, four);
    }
    if (n <= stock)
        group(stock - 3, marginsat(stock - 3));
    const auto fold = [&](__m128i v) {
        v = greatest(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = greatest(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(v);
    };
    TypeCars found;
    found.readykey = kNoKey - fold(ready);
    if constexpr (Shop) {
        found.waitkey = kNoKey - fold(wait);
        const int most = fold(early);
        if (most > 0)
            found.minavailable = std::min(found.minavailable, day + 1 - most);
    }
    return found;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::int32_t leastlane(__m256i v) {
    __m128i half = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    half = _mm_min_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_min_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(half);
}

// Eight cars from car `at` on: LeftTime, AvailableTime and key. The loads of
// two cars at a time leave each lane holding the cars at + 0, 2, 4, 6, 1, 3,
// 5, 7.
struct EightCars {
    __m256i left;
    __m256i avail;
    __m256i key;
};

__attribute__((target("avx2"))) inline EightCars loadeight(const OneCarArray &cars, int at) {
    const __m256i *pair = reinterpret_cast<const __m256i *>(&cars[at]);
    const __m256i low =
        _mm256_unpacklo_epi32(_mm256_loadu_si256(pair), _mm256_loadu_si256(pair + 1));
    const __m256i high =
        _mm256_unpacklo_epi32(_mm256_loadu_si256(pair + 2), _mm256_loadu_si256(pair + 3));
    const __m256i left = _mm256_unpacklo_epi64(low, high);
    const __m256i offsets = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return EightCars{left, _mm256_unpackhi_epi64(low, high),
                     _mm256_add_epi32(_mm256_slli_epi32(left, kNumberBits),
                                      _mm256_add_epi32(_mm256_set1_epi32(at), offsets))};
}

// Lanes whose car is short of allowance, so needs the shop first.
__attribute__((target("avx2"))) inline __m256i shortlanes(__m256i left, int duration, int utime) {
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(left, _mm256_set1_epi32(utime)),
                               _mm256_cmpgt_epi32(_mm256_set1_epi32(duration), left));
}

// Eight cars at a time, where the processor has AVX2: its minimum and blend
// take one instruction each.
template <bool Shop>
__attribute__((target("avx2"))) TypeCars scaneight(const OneCarArray &cars, int stock, int day,
                                                   int duration, int utime) {
    const __m256i nextday = _mm256_set1_epi32(day + 1);
    const __m256i none = _mm256_set1_epi32(kNoKey);
    const __m256i noday = _mm256_set1_epi32(kLastDay + 1);
    __m256i ready = none;
    __m256i wait = none;
    __m256i available = noday;
    for (int n = 1; n <= stock; n += 8) {
        // A last group that would run past the stock is the last eight cars.
        const EightCars group = loadeight(cars, std::min(n, stock - 7));
        const __m256i left = group.left;
        const __m256i avail = group.avail;
        const __m256i key = group.key;
        const __m256i idle = _mm256_cmpgt_epi32(nextday, avail);
        if constexpr (Shop) {
            const __m256i waits = shortlanes(left, duration, utime);
            const __m256i idlewaits = _mm256_and_si256(idle, waits);
            ready = _mm256_min_epi32(
                ready, _mm256_blendv_epi8(none, key, _mm256_andnot_si256(waits, idle)));
            wait = _mm256_min_epi32(wait, _mm256_blendv_epi8(none, key, idlewaits));
            available = _mm256_min_epi32(available, _mm256_blendv_epi8(noday, avail, idlewaits));
        } else {
            ready = _mm256_min_epi32(ready, _mm256_blendv_epi8(none, key, idle));
        }
    }
    TypeCars found;
    found.readykey = leastlane(ready);
    if constexpr (Shop) {
        found.waitkey = leastlane(wait);
        found.minavailable = leastlane(available);
    }
    return found;
}

__attribute__((target("avx2"))) WaitingCars waitingeight(const OneCarArray &cars, int stock,
                                                         int day, int duration, int utime,
                                                         int latest, std::int32_t bound) {
    const __m256i none = _mm256_set1_epi32(kNoKey);
    const __m256i noday = _mm256_set1_epi32(std::numeric_limits<int>::max());
    __m256i fit = none;
    __m256i late = noday;
    for (int n = 1; n <= stock; n += 8) {
        const EightCars group = loadeight(cars, std::min(n, stock - 7));
        const __m256i wins = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(day + 1), group.avail),
                             shortlanes(group.left, duration, utime)),
            _mm256_cmpgt_epi32(_mm256_set1_epi32(bound), group.key));
        const __m256i islate = _mm256_cmpgt_epi32(group.avail, _mm256_set1_epi32(latest));
        fit = _mm256_min_epi32(
            fit, _mm256_blendv_epi8(none, group.key, _mm256_andnot_si256(islate, wins)));
        late = _mm256_min_epi32(
            late, _mm256_blendv_epi8(noday, group.avail, _mm256_and_si256(islate, wins)));
    }
    return WaitingCars{leastlane(fit), leastlane(late)};
}

#endif

CarScan widestscan() {
    if (cpuhasavx2())
        return CarScan::eight;
#if defined(__SSE2__)
    return CarScan::four;
#else
    return CarScan::one;
#endif
}

const CarScan kWidestScan = widestscan();
std::atomic<CarScan> scanwidth{kWidestScan};

TypeCars scancars(const OneCarArray &cars, int stock, int day, int duration, int utime, bool shop) {
    const CarScan width = scanwidth.load(std::memory_order_relaxed);
#if defined(__x86_64__) && defined(__GNUC__)
    if (width == CarScan::eight && stock >= 8)
        return shop ? scaneight<true>(cars, stock, day, duration, utime)
                    : scaneight<false>(cars, stock, day, duration, utime);
#endif
#if defined(__SSE2__)
    if (width != CarScan::one && stock >= 4)
        return shop ? scanfour<true>(cars, stock, day, duration, utime)
                    : scanfour<false>(cars, stock, day, duration, utime);
#endif
    return scanone(cars, stock, day, duration, utime, shop);
}

WaitingCars waitingcars(const OneCarArray &cars, int stock, int day, int duration, int utime,
                        int latest, std::int32_t bound) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (stock >= 8 && scanwidth.load(std::memory_order_relaxed) == CarScan::eight)
        return waitingeight(cars, stock, day, duration, utime, latest, bound);
#endif
    return waitingone(cars, stock, day, duration, utime, latest, bound);
}

} // namespace

CarScan widestcarscan() {
    return kWidestScan;
}

void setcarscan(CarScan width) {
    scanwidth.store(std::min(width, kWidestScan), std::memory_order_relaxed);
}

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

namespace {

// The bound below which a car's key beats `best` at `cost`, for a type at
// `place`: cars of least LeftTime first, then by rank, which within a type
// goes by car number.
std::int32_t keybound(const Best &best, std::int64_t cost, int place) {
    if (!best.have || cost < best.cost)
        return kNoKey;
    if (cost > best.cost)
        return std::numeric_limits<std::int32_t>::min();
    const int numbers = std::clamp(best.rank - candidaterank(place, 0), 0, (1 << kNumberBits) - 1);
    return best.left * (1 << kNumberBits) + numbers;
}

} // namespace

// Cars that need no maintenance are keyed at once; the shop is asked only
// about cars that need maintenance and could beat that best, with one backward
// search per type: its latest run lies in every window that holds a run. A
// type listed twice adds the same cars again later in the list, which never win.
bool allocationrule::choose(const Asolution &solution, const EntryView &entry, Choice &choice,
                            std::int16_t *norunfrom) const {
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
        const std::int64_t cost = servingcost(t, duration);
        // The best only gets better, so a type all of whose cars cost more
        // than it adds no candidate, and none of its cars could lower the
        // shopfrom; where a best is found no type's days of no run are kept.
        if (best.have && std::min(cost, servingcost(t, duration, shop)) > best.cost)
            return false;
        const OneCarArray &cars = solution.cars[t];
        const int utime = attrib(t).Utime;
        const TypeCars found = scancars(cars, attrib(t).Stock, day, duration, utime, shop);
        const int minavailable = found.minavailable;
        const int readyleft = found.readykey == kNoKey ? kNone : found.readykey >> kNumberBits;
        const int readynumber = found.readykey & ((1 << kNumberBits) - 1);
        const int minleft = found.waitkey == kNoKey ? kNone : found.waitkey >> kNumberBits;
        const int minnumber = found.waitkey & ((1 << kNumberBits) - 1);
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
        const WaitingCars found = waitingcars(cars, car.Stock, day, duration, car.Utime, latest,
                                              keybound(best, cost, scan.place));
        choice.shopfrom = std::min(choice.shopfrom, found.lateavailable);
        if (found.fitkey != kNoKey) {
            fitleft = found.fitkey >> kNumberBits;
            fitnumber = found.fitkey & ((1 << kNumberBits) - 1);
        }
        if (fitleft != kNone)
            best.take(choice, scan.type, fitnumber, cost, fitleft,
                      candidaterank(scan.place, fitnumber), latest);
    }
    // Where no car serves, no searched type's shop holds a run from its
    // first car waiting for maintenance on (that car would have had it); a
    // type with none waiting gets the entry's day, from which no run ends
    // before it, unless its stays take no days: those fit in any window.
    if (!best.have && norunfrom != nullptr) {
        anysearchedtype(entry, [&](int t, int /*place*/) {
            norunfrom[t] = static_cast<std::int16_t>(attrib(t).Mtime > 0 ? day : day + 1);
            return false;
        });
        for (int k = 0; k < numscans; ++k)
            norunfrom[scans[k].type] = static_cast<std::int16_t>(scans[k].minavailable);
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
