#include "maint.h"

#include <algorithm>
#include <atomic>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "cpufeatures.h"

void maintclass::setavailcap(int start, int capacity) {
    capacity = std::clamp(capacity, 0, kMaxShopSlots);
    for (int day = std::max(start, 0); day <= kLastDay; ++day) {
        StatusType &today = status[day];
        today.maintavailable = capacity;
        today.Cars[0].CarID = capacity;
        for (int slot = 1; slot <= capacity; ++slot)
            today.Cars[slot] = ACar{};
    }
    if (start <= 0)
        setuniformbits(capacity);
    else
        syncbits();
}

// The masks of a timetable whose every day has `capacity` empty slots, set
// word by word: Initialize resets the shop before every trial plan.
void maintclass::setuniformbits(int capacity) {
    ++freeera;
    uniformslots = true;
    DayMask all{};
    all.fill(~std::uint64_t{0});
    if (kShopDays % 64 != 0)
        all[kDayWords - 1] = (std::uint64_t{1} << (kShopDays % 64)) - 1;
    for (int w = 0; w < kDayWords; ++w)
        for (int slot = 1; slot <= kFeasibleSlots; ++slot)
            freebit(slot, w) = slot <= capacity ? all[static_cast<std::size_t>(w)] : 0;
    for (int w = 0; w < kDayWords; ++w)
        for (int slot = kFeasibleSlots + 1; slot <= kMaxShopSlots; ++slot)
            morewords[w][slot - kFeasibleSlots - 1] =
                slot <= capacity ? all[static_cast<std::size_t>(w)] : 0;
    for (int c = 0; c <= kMaxShopSlots; ++c)
        qualbits[c] = c <= capacity ? all : DayMask{};
}

void maintclass::copydays(const maintclass &from, int firstday) {
    const int first = std::max(firstday, 0);
    for (int d = first; d <= kLastDay; ++d) {
        const StatusType &day = from.status[d];
        StatusType &into = status[d];
        into.maintavailable = day.maintavailable;
        const int slots = std::clamp(day.Cars[0].CarID, 0, kMaxShopSlots);
        for (int s = 0; s <= slots; ++s)
            into.Cars[s] = day.Cars[s];
    }
    // A day's mask bits follow from the fields just copied, so `from`'s bits
    // hold for the copied days and this shop's own for the days before.
    ++freeera;
    for (int w = 0; w < kDayWords; ++w) {
        const int low = w * 64;
        if (low + 63 < first)
            continue;
        const std::uint64_t taken =
            low >= first ? ~std::uint64_t{0} : ~std::uint64_t{0} << (first - low);
        const auto merge = [taken](std::uint64_t &mine, std::uint64_t theirs) {
            mine = (mine & ~taken) | (theirs & taken);
        };
        for (int slot = 1; slot <= kFeasibleSlots; ++slot)
            merge(freebit(slot, w), from.freebit(slot, w));
        for (int c = 0; c <= kMaxShopSlots; ++c)
            merge(qualbits[c][w], from.qualbits[c][w]);
        for (std::size_t lane = 0; lane < morewords[w].size(); ++lane)
            merge(morewords[w][lane], from.morewords[w][lane]);
    }
    uniformslots = sameslotsdaily();
}

bool maintclass::sameslotsdaily() const {
    for (int day = 0; day <= kLastDay; ++day)
        if (status[day].Cars[0].CarID != status[0].Cars[0].CarID ||
            status[day].Cars[0].CarID > kMaxShopSlots)
            return false;
    return true;
}

namespace {

void setbitin(std::uint64_t &word, int place, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << place;
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

void setbit(std::uint64_t *mask, int day, bool on) {
    setbitin(mask[day / 64], day % 64, on);
}

RunSearch widestsearch() {
    return cpuhasavx2() ? RunSearch::allslots : RunSearch::slotbyslot;
}

const RunSearch kWidestSearch = widestsearch();
std::atomic<RunSearch> searchway{kWidestSearch};

// The words of days first..last, with the days of its end words outside it masked off.
struct WordWindow {
    int lowword;
    int highword;
    std::uint64_t lowmask;
    std::uint64_t highmask;
    WordWindow(int first, int last)
        : lowword(first / 64), highword(last / 64), lowmask(~std::uint64_t{0} << (first % 64)),
          highmask(last % 64 == 63 ? ~std::uint64_t{0}
                                   : (std::uint64_t{1} << (last % 64 + 1)) - 1) {}
    // Word w of `mask`, within the window.
    std::uint64_t daysof(const std::uint64_t *mask, int w) const {
        std::uint64_t days = mask[w];
        if (w == highword)
            days &= highmask;
        if (w == lowword)
            days &= lowmask;
        return days;
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
static_assert(kFeasibleSlots == 4, "a word's slots fill one 256-bit register");

// latestshortrun with the watched slots of a word in the lanes of one
// register (`words` holds kFeasibleSlots lanes per word): a run lies in one
// slot, so the lanes never mix until the word's answer is read.
__attribute__((target("avx2"))) int latestshortrunwide(const std::array<std::uint64_t, 4> *words,
                                                       const std::uint64_t *qualifying, int slots,
                                                       int duration, int first, int last) {
    const WordWindow window(first, last);
    // Lanes of the slots past `slots` stay empty.
    const __m256i watched =
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(slots), _mm256_setr_epi64x(0, 1, 2, 3));
    __m256i above = _mm256_setzero_si256();
    for (int w = window.highword; w >= window.lowword; --w) {
        const std::uint64_t days = window.daysof(qualifying, w);
        const __m256i lanes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(words[w].data()));
        __m256i low = _mm256_and_si256(_mm256_and_si256(lanes, watched),
                                       _mm256_set1_epi64x(static_cast<long long>(days)));
        __m256i high = above;
        above = low;
        int covered = 1;
        while (covered < duration && _mm256_testz_si256(low, low) == 0) {
            const int shift = std::min(covered, duration - covered);
            const __m128i right = _mm_cvtsi32_si128(shift);
            const __m128i left = _mm_cvtsi32_si128(64 - shift);
            low = _mm256_and_si256(
                low, _mm256_or_si256(_mm256_srl_epi64(low, right), _mm256_sll_epi64(high, left)));
            high = _mm256_and_si256(high, _mm256_srl_epi64(high, right));
            covered += shift;
        }
        if (_mm256_testz_si256(low, low) == 0) {
            const __m128i half =
                _mm_or_si128(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
            const std::uint64_t found = static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) |
                                        static_cast<std::uint64_t>(_mm_extract_epi64(half, 1));
            return w * 64 + 63 - std::countl_zero(found);
        }
    }
    return first - 1;
}

// A word's slots 1..12 in three registers of four lanes.
struct WordLanes {
    __m256i r[3];
};

__attribute__((target("avx2"))) inline __m256i loadlanes(const std::uint64_t *at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

// Word w's free days of the watched slots on the good days `days`.
__attribute__((target("avx2"))) inline WordLanes lanesof(const std::array<std::uint64_t, 4> *low,
                                                         const std::array<std::uint64_t, 8> *more,
                                                         int w, std::uint64_t days,
                                                         const WordLanes &watched) {
    const __m256i good = _mm256_set1_epi64x(static_cast<long long>(days));
    const __m256i words[3] = {loadlanes(low[w].data()), loadlanes(more[w].data()),
                              loadlanes(more[w].data() + 4)};
    WordLanes lanes;
    for (int k = 0; k < 3; ++k)
        lanes.r[k] = _mm256_and_si256(_mm256_and_si256(words[k], watched.r[k]), good);
    return lanes;
}

__attribute__((target("avx2"))) inline __m256i unionof(const WordLanes &lanes) {
    return _mm256_or_si256(_mm256_or_si256(lanes.r[0], lanes.r[1]), lanes.r[2]);
}

__attribute__((target("avx2"))) inline bool anyset(const WordLanes &lanes) {
    const __m256i all = unionof(lanes);
    return _mm256_testz_si256(all, all) == 0;
}

struct EarliestRun {
    int slot = 0; // 0: none
    int firstday = 0;
};

// The run of `length` days (at most 64) that starts first, lowest slot on
// ties, among slots 1..slots: `low` holds slots 1..4 of each word, `more`
// slots 5..12. The run that starts first ends first, and a run starting in
// one word ends in it or the next, so words are tried from the first up.
__attribute__((target("avx2"))) EarliestRun
earliestshortrunwide(const std::array<std::uint64_t, 4> *low,
                     const std::array<std::uint64_t, 8> *more, const std::uint64_t *qualifying,
                     int slots, int length, int first, int last) {
    static_assert(kMaxShopSlots <= 12, "a word's slots fill three 256-bit registers");
    const WordWindow window(first, last);
    const __m256i vslots = _mm256_set1_epi64x(slots);
    WordLanes watched;
    for (int k = 0; k < 3; ++k)
        watched.r[k] = _mm256_cmpgt_epi64(
            vslots, _mm256_add_epi64(_mm256_set1_epi64x(4 * k), _mm256_setr_epi64x(0, 1, 2, 3)));
    WordLanes next =
        lanesof(low, more, window.lowword, window.daysof(qualifying, window.lowword), watched);
    for (int w = window.lowword; w <= window.highword; ++w) {
        WordLanes now = next;
        if (w < window.highword)
            next = lanesof(low, more, w + 1, window.daysof(qualifying, w + 1), watched);
        else
            next =
                WordLanes{{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}};
        WordLanes high = next;
        int covered = 1;
        while (covered < length && anyset(now)) {
            const int shift = std::min(covered, length - covered);
            const __m128i right = _mm_cvtsi32_si128(shift);
            const __m128i left = _mm_cvtsi32_si128(64 - shift);
            for (int k = 0; k < 3; ++k) {
                now.r[k] =
                    _mm256_and_si256(now.r[k], _mm256_or_si256(_mm256_srl_epi64(now.r[k], right),
                                                               _mm256_sll_epi64(high.r[k], left)));
                high.r[k] = _mm256_and_si256(high.r[k], _mm256_srl_epi64(high.r[k], right));
            }
            covered += shift;
        }
        if (!anyset(now))
            continue;
        const __m256i all = unionof(now);
        const __m128i half =
            _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
        const std::uint64_t starts = static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) |
                                     static_cast<std::uint64_t>(_mm_extract_epi64(half, 1));
        const int day = std::countr_zero(starts);
        // Each lane's bit `day` moved to its sign bit.
        const __m128i tosign = _mm_cvtsi32_si128(63 - day);
        for (int k = 0; k < 3; ++k) {
            const int lanes =
                _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(now.r[k], tosign)));
            if (lanes != 0)
                return EarliestRun{4 * k + std::countr_zero(static_cast<unsigned>(lanes)) + 1,
                                   w * 64 + day};
        }
    }
    return EarliestRun{};
}
#endif

} // namespace

RunSearch widestrunsearch() {
    return kWidestSearch;
}

void setrunsearch(RunSearch way) {
    searchway.store(std::min(way, kWidestSearch), std::memory_order_relaxed);
}

void maintclass::setslotday(int slot, int day, bool free) {
    if (slot <= kFeasibleSlots)
        setbitin(freebit(slot, day / 64), day % 64, free);
    else
        setbitin(morewords[static_cast<std::size_t>(day / 64)]
                          [static_cast<std::size_t>(slot - kFeasibleSlots - 1)],
                 day % 64, free);
}

void maintclass::setdaybits(int day) {
    const StatusType &today = status[day];
    for (int slot = 1; slot <= kMaxShopSlots; ++slot)
        setslotday(slot, day, slot <= today.Cars[0].CarID && today.Cars[slot].CarID == 0);
    for (int c = 0; c <= kMaxShopSlots; ++c)
        setbit(qualbits[c].data(), day, today.maintavailable >= c);
}

void maintclass::syncbits() {
    ++freeera;
    for (int day = 0; day <= kLastDay; ++day)
        setdaybits(day);
    uniformslots = sameslotsdaily();
}

void maintclass::markbooked(int day, int slot, bool booked) {
    if (slot >= 1 && slot <= kMaxShopSlots) {
        const auto w = static_cast<std::size_t>(day / 64);
        std::uint64_t &word =
            slot <= kFeasibleSlots
                ? freewords[w][static_cast<std::size_t>(slot - 1)]
                : morewords[w][static_cast<std::size_t>(slot - kFeasibleSlots - 1)];
        setbitin(word, day % 64, !booked);
    }
    const int available = status[day].maintavailable;
    // Only the mask of the count that was crossed changes.
    const int crossed = booked ? available + 1 : available;
    if (crossed >= 0 && crossed <= kMaxShopSlots)
        setbit(qualbits[crossed].data(), day, !booked);
}

maintclass::Run maintclass::findrun(int capacity, int length, int start, int end,
                                    int watched) const {
    if (length <= 0)
        return Run{true, 0, start - 1};
#if defined(__x86_64__) && defined(__GNUC__)
    const int slots = std::min({status[0].Cars[0].CarID, watched, kMaxShopSlots});
    if (widerunsearch(capacity, length, slots)) {
        const int first = std::max(start, 0);
        const int last = std::min(end, kLastDay);
        if (last - first + 1 < length)
            return Run{};
        const EarliestRun run =
            earliestshortrunwide(freewords.data(), morewords.data(), qualbits[capacity].data(),
                                 slots, length, first, last);
        return run.slot == 0 ? Run{} : Run{true, run.slot, run.firstday + length - 1};
    }
#endif
    return findrunscan(capacity, length, start, end, watched);
}

// The day masks answer for runs of at most 64 days where every day has the
// same slots and the processor reads a word's slots at once. On a few slots
// the walk, which mostly stops within days, costs less.
bool maintclass::widerunsearch(int capacity, int length, int slots) const {
    return uniformslots && slots > kFeasibleSlots && length <= 64 && capacity >= 0 &&
           capacity <= kMaxShopSlots &&
           searchway.load(std::memory_order_relaxed) == RunSearch::allslots;
}

// A day qualifies when it has at least `capacity` free slots; on a day that
// does not, every counter restarts even if a slot is free. Days outside the
// timetable never qualify.
maintclass::Run maintclass::findrunscan(int capacity, int length, int start, int end,
                                        int watched) const {
    std::array<int, kMaxShopSlots + 1> counter{};
    for (int day = std::max(start, 0); day <= std::min(end, kLastDay); ++day) {
        const StatusType &today = status[day];
        if (today.maintavailable < capacity) {
            counter.fill(0);
            continue;
        }
        const int slots = std::min({today.Cars[0].CarID, watched, kMaxShopSlots});
        for (int slot = 1; slot <= slots; ++slot) {
            if (today.Cars[slot].CarID != 0) {
                counter[slot] = 0;
            } else if (++counter[slot] >= length) {
                return Run{true, slot, day};
            }
        }
    }
    return Run{};
}

int maintclass::latestrunwithin(int capacity, int duration, int first, int last) const {
    // Until a cell is freed, a window known to hold no run leaves only the
    // runs that end after it.
    NoRun &fact = norunfact(capacity, duration);
    const bool known = fact.era == freeera && fact.capacity == capacity &&
                       fact.duration == duration && fact.start <= first;
    const int from = known ? std::max(first, fact.end - duration + 2) : first;
    if (last - from + 1 >= duration) {
        const int answer = searchrun(capacity, duration, from, last);
        if (answer >= from)
            return answer;
    }
    // A run inside fact.start..last would lie inside the known window or start
    // in the one just searched.
    if (known && from == fact.end - duration + 2)
        fact.end = std::max(fact.end, last);
    else if (!known || last >= fact.end)
        fact = NoRun{freeera, capacity, duration, first, last};
    return first - 1;
}

// latestrun inside a window already clipped to the timetable.
int maintclass::searchrun(int capacity, int duration, int first, int last) const {
    if (!uniformslots)
        return latestrunscan(capacity, duration, first, last);
    const int slots = std::min(status[0].Cars[0].CarID, kFeasibleSlots);
    if (duration <= 64) {
#if defined(__x86_64__) && defined(__GNUC__)
        if (searchway.load(std::memory_order_relaxed) == RunSearch::allslots)
            return latestshortrunwide(freewords.data(),
                                      qualbits[std::clamp(capacity, 0, kMaxShopSlots)].data(),
                                      slots, duration, first, last);
#endif
        return latestshortrun(slots, capacity, duration, first, last);
    }
    int best = first - 1;
    for (int slot = 1; slot <= slots; ++slot) {
        const DayMask starts = runstarts(slot, capacity, duration, first, last);
        for (int w = last / 64; w >= first / 64; --w) {
            if (starts[w] != 0) {
                best = std::max(best, w * 64 + 63 - std::countl_zero(starts[w]));
                break;
            }
        }
    }
    return best;
}

// latestrun for runs of at most 64 days: a run starting in one word ends in it
// or the next, so words are tried from the last down and the search stops at
// the first word holding a start. A word's good days are the next word's
// tail on the way down, so each is read once.
int maintclass::latestshortrun(int slots, int capacity, int duration, int first, int last) const {
    const DayMask &qualifying = qualbits[std::clamp(capacity, 0, kMaxShopSlots)];
    const WordWindow window(first, last);
    // The good days of each slot in the word above the one in hand.
    std::array<std::uint64_t, kFeasibleSlots + 1> above{};
    for (int w = window.highword; w >= window.lowword; --w) {
        const std::uint64_t days = window.daysof(qualifying.data(), w);
        std::uint64_t found = 0;
        for (int slot = 1; slot <= slots; ++slot) {
            std::uint64_t low = freebit(slot, w) & days;
            std::uint64_t high = above[slot];
            above[slot] = low;
            int covered = 1;
            while (covered < duration && low != 0) {
                const int shift = std::min(covered, duration - covered);
                // (high:low) &= (high:low) >> shift, for shift from 1 to 63
                low &= (low >> shift) | (high << (64 - shift));
                high &= high >> shift;
                covered += shift;
            }
            found |= low;
        }
        if (found != 0)
            return w * 64 + 63 - std::countl_zero(found);
    }
    return first - 1;
}

// A day starts a run when it and the next duration - 1 days are all good:
// AND the good-day mask with itself shifted by 1, 2, 4, ... days.
maintclass::DayMask maintclass::runstarts(int slot, int capacity, int duration, int first,
                                          int last) const {
    const int lowword = first / 64;
    const int highword = last / 64;
    const DayMask &qualifying = qualbits[std::clamp(capacity, 0, kMaxShopSlots)];
    DayMask run{};
    for (int w = lowword; w <= highword; ++w)
        run[w] = freebit(slot, w) & qualifying[w];
    run[lowword] &= ~std::uint64_t{0} << (first % 64);
    if (last % 64 != 63)
        run[highword] &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
    int covered = 1;
    while (covered < duration) {
        const int shift = std::min(covered, duration - covered);
        const int words = shift / 64;
        const int bits = shift % 64;
        for (int w = lowword; w <= highword; ++w) {
            const int src = w + words;
            std::uint64_t shifted = 0;
            if (src <= highword) {
                shifted = run[src] >> bits;
                if (bits != 0 && src + 1 <= highword)
                    shifted |= run[src + 1] << (64 - bits);
            }
            run[w] &= shifted;
        }
        covered += shift;
    }
    return run;
}

int maintclass::latestrunscan(int capacity, int duration, int start, int end) const {
    std::array<int, kMaxShopSlots + 1> counter{};
    const int first = std::max(start, 0);
    for (int day = std::min(end, kLastDay); day >= first; --day) {
        const StatusType &today = status[day];
        if (today.maintavailable < capacity) {
            counter.fill(0);
            continue;
        }
        const int slots = std::min({today.Cars[0].CarID, kFeasibleSlots, kMaxShopSlots});
        for (int slot = 1; slot <= slots; ++slot) {
            if (today.Cars[slot].CarID != 0)
                counter[slot] = 0;
            else if (++counter[slot] >= duration)
                return day;
        }
    }
    return first - 1;
}

bool maintclass::maintfeasible(int capacity, int duration, int start, int end) const {
    if (!Maintenance)
        return true;
    return findrun(capacity, duration, start, end, kFeasibleSlots).found;
}

void maintclass::maintalloc(ACar car, int capacity, int start, int end, int mtime) {
    maintbook(car, capacity, start, end, mtime);
}

maintclass::Booking maintclass::maintbook(ACar car, int capacity, int start, int end, int mtime) {
    const Run run = findrun(capacity, mtime, start, end, kMaxShopSlots);
    if (!run.found || mtime <= 0)
        return Booking{};
    const Booking booking{true, run.slot, run.lastday - mtime + 1, run.lastday};
    rebook(booking, car);
    return booking;
}

void maintclass::unbook(const Booking &booking) {
    if (!booking.made)
        return;
    ++freeera;
    for (int day = booking.firstday; day <= booking.lastday; ++day) {
        ++status[day].maintavailable;
        status[day].Cars[booking.slot] = ACar{};
        markbooked(day, booking.slot, false);
    }
}

bool maintclass::holds(const Booking &booking, ACar car) const {
    for (int day = booking.firstday; day <= booking.lastday; ++day) {
        const ACar &held = status[day].Cars[booking.slot];
        if (held.CarID != car.CarID || held.number != car.number)
            return false;
    }
    return true;
}

void maintclass::rebook(const Booking &booking, ACar car) {
    if (!booking.made)
        return;
    for (int day = booking.firstday; day <= booking.lastday; ++day) {
        --status[day].maintavailable;
        status[day].Cars[booking.slot] = car;
        markbooked(day, booking.slot, true);
    }
}
