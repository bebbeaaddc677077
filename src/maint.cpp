#include "maint.h"

#include <algorithm>
#include <bit>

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
    for (int slot = 1; slot <= kFeasibleSlots; ++slot)
        freebits[slot] = slot <= capacity ? all : DayMask{};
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
    auto merge = [first](DayMask &mine, const DayMask &theirs) {
        for (int w = 0; w < kDayWords; ++w) {
            const int low = w * 64;
            if (low + 63 < first)
                continue;
            const std::uint64_t taken =
                low >= first ? ~std::uint64_t{0} : ~std::uint64_t{0} << (first - low);
            mine[w] = (mine[w] & ~taken) | (theirs[w] & taken);
        }
    };
    for (int slot = 1; slot <= kFeasibleSlots; ++slot)
        merge(freebits[slot], from.freebits[slot]);
    for (int c = 0; c <= kMaxShopSlots; ++c)
        merge(qualbits[c], from.qualbits[c]);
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

void setbit(std::uint64_t *mask, int day, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (day % 64);
    if (on)
        mask[day / 64] |= bit;
    else
        mask[day / 64] &= ~bit;
}

} // namespace

void maintclass::setdaybits(int day) {
    const StatusType &today = status[day];
    for (int slot = 1; slot <= kFeasibleSlots; ++slot)
        setbit(freebits[slot].data(), day,
               slot <= today.Cars[0].CarID && today.Cars[slot].CarID == 0);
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
    if (slot <= kFeasibleSlots)
        setbit(freebits[slot].data(), day, !booked);
    const int available = status[day].maintavailable;
    // Only the mask of the count that was crossed changes.
    const int crossed = booked ? available + 1 : available;
    if (crossed >= 0 && crossed <= kMaxShopSlots)
        setbit(qualbits[crossed].data(), day, !booked);
}

// A day qualifies when it has at least `capacity` free slots; on a day that
// does not, every counter restarts even if a slot is free. Days outside the
// timetable never qualify.
maintclass::Run maintclass::findrun(int capacity, int length, int start, int end,
                                    int watched) const {
    if (length <= 0)
        return Run{true, 0, start - 1};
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
    if (duration <= 64)
        return latestshortrun(slots, capacity, duration, first, last);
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
    const int lowword = first / 64;
    const int highword = last / 64;
    const std::uint64_t lowmask = ~std::uint64_t{0} << (first % 64);
    const std::uint64_t highmask =
        last % 64 == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last % 64 + 1)) - 1;
    // The good days of each slot in the word above the one in hand.
    std::array<std::uint64_t, kFeasibleSlots + 1> above{};
    for (int w = highword; w >= lowword; --w) {
        std::uint64_t found = 0;
        for (int slot = 1; slot <= slots; ++slot) {
            std::uint64_t low = freebits[slot][w] & qualifying[w];
            if (w == highword)
                low &= highmask;
            if (w == lowword)
                low &= lowmask;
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
        run[w] = freebits[slot][w] & qualifying[w];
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
