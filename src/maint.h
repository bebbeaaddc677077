// The maintenance shop of one solution: a day-by-day timetable of slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "typecons.h"

// How the run search reads a word of days: every watched slot at once where
// the processor can, or slot by slot, unless a test narrows it to check each
// against the timetable's walk. Both find the same run.
enum class RunSearch { slotbyslot, allslots };
RunSearch widestrunsearch();
void setrunsearch(RunSearch way); // at most the widest

class maintclass {
public:
    bool Maintenance = false; // the shop is in use in this solution

    // The timetable, one record per day 0..730; written by this class only,
    // whose day masks follow it.
    const StatusArray &timetable() const { return status; }

    // Every day from start to the last day gets `capacity` empty slots.
    void setavailcap(int start, int capacity);
    // Whether a run of `duration` days fits in slots 1..4 between days start and end.
    bool maintfeasible(int capacity, int duration, int start, int end) const;
    // Books `car` on the first run of `mtime` days found in any slot.
    void maintalloc(ACar car, int capacity, int start, int end, int mtime);

    // The last day a run of `duration` days in slots 1..4 can start on and
    // still end by `end`, searching no earlier than `start`; below `start`
    // when there is none. maintfeasible(capacity, duration, a, end) holds
    // exactly when a <= latestrun(capacity, duration, start, end) for every
    // a >= start: the run that starts last lies inside every window that
    // holds any run.
    // The test of the no-run memo is inline: most calls end there.
    int latestrun(int capacity, int duration, int start, int end) const {
        if (!Maintenance || duration <= 0)
            return kLastDay + 1;
        const int first = std::max(start, 0);
        const int last = std::min(end, kLastDay);
        if (last - first + 1 < duration || capacity > kMaxShopSlots)
            return first - 1;
        const NoRun &fact = norunfact(capacity, duration);
        if (fact.era == freeera && fact.capacity == capacity && fact.duration == duration &&
            fact.start <= first && last <= fact.end)
            return first - 1;
        return latestrunwithin(capacity, duration, first, last);
    }

    // Where a booking went, so that it can be taken back or made again.
    struct Booking {
        bool made = false;
        int slot = 0;
        int firstday = 0;
        int lastday = 0;
    };
    // maintalloc that reports the booking it made.
    Booking maintbook(ACar car, int capacity, int start, int end, int mtime);
    // Frees the booking's slot on its days; it must be the latest booking of those cells.
    void unbook(const Booking &booking);
    // Whether the booking's cells hold `car` (its type and number) on every day.
    bool holds(const Booking &booking, ACar car) const;
    // Makes a booking taken back by unbook again.
    void rebook(const Booking &booking, ACar car);

    // Takes `from`'s timetable for the days from `firstday` to the last: its
    // free slot counts and the slots up to its day's slot count.
    void copydays(const maintclass &from, int firstday);

private:
    StatusArray status{};
    // Rebuilds the day masks from status.
    void syncbits();
    // Day masks kept beside status for latestrun: free days of the watched
    // slots, and the days with at least c free slots. Every write through this
    // class keeps them in step.
    static constexpr int kDayWords = (kShopDays + 63) / 64;
    using DayMask = std::array<std::uint64_t, kDayWords>;
    // Per word of days, each watched slot's free days, slot s in lane s - 1:
    // a run search reads every slot of a word at once.
    using SlotWords = std::array<std::uint64_t, kFeasibleSlots>;
    std::array<SlotWords, kDayWords> freewords{};
    std::array<DayMask, kMaxShopSlots + 1> qualbits{};
    // Per word of days, the free days of the slots past the watched ones,
    // slot s in lane s - kFeasibleSlots - 1 and the last lanes empty: the
    // booking's run search reads every slot of a word at once.
    using MoreSlotWords = std::array<std::uint64_t, 2 * kFeasibleSlots>;
    std::array<MoreSlotWords, kDayWords> morewords{};
    // Slot `slot`'s free days in word `word`, any slot 1..kMaxShopSlots.
    std::uint64_t slotdays(int slot, int word) const {
        return slot <= kFeasibleSlots
                   ? freebit(slot, word)
                   : morewords[static_cast<std::size_t>(word)]
                              [static_cast<std::size_t>(slot - kFeasibleSlots - 1)];
    }
    void setslotday(int slot, int day, bool free);
    std::uint64_t &freebit(int slot, int word) {
        return freewords[static_cast<std::size_t>(word)][static_cast<std::size_t>(slot - 1)];
    }
    std::uint64_t freebit(int slot, int word) const {
        return freewords[static_cast<std::size_t>(word)][static_cast<std::size_t>(slot - 1)];
    }
    bool uniformslots = false; // every day has the same slot count
    // Windows found to hold no run, valid while no cell has been freed since:
    // bookings only take runs away.
    struct NoRun {
        std::uint64_t era = ~std::uint64_t{0};
        int capacity = 0, duration = 0, start = 0, end = 0;
    };
    std::uint64_t freeera = 0;                  // raised whenever a cell may have been freed
    mutable std::array<NoRun, 16> norunfacts{}; // one per (capacity, duration) hash
    NoRun &norunfact(int capacity, int duration) const {
        return norunfacts[static_cast<std::size_t>(capacity * 7 + duration) % norunfacts.size()];
    }
    // latestrun inside a window already clipped to the timetable and long enough.
    int latestrunwithin(int capacity, int duration, int first, int last) const;
    int searchrun(int capacity, int duration, int first, int last) const;

    void setdaybits(int day);
    void setuniformbits(int capacity);
    // Every day has the same slot count, within the timetable's slots.
    bool sameslotsdaily() const;
    void markbooked(int day, int slot, bool booked);
    int latestrunscan(int capacity, int duration, int start, int end) const;
    int latestshortrun(int slots, int capacity, int duration, int first, int last) const;
    // Days on which a run of `duration` days in `slot` starts and ends by `last`,
    // searching from `first`.
    DayMask runstarts(int slot, int capacity, int duration, int first, int last) const;

    struct Run {
        bool found = false;
        int slot = 0;    // the slot holding the run
        int lastday = 0; // the run's last day
    };
    // The run that ends first, lowest slot on ties, watching slots 1..watched.
    Run findrun(int capacity, int length, int start, int end, int watched) const;
    // findrun day by day, and word by word where every day has the same slots.
    Run findrunscan(int capacity, int length, int start, int end, int watched) const;
    bool widerunsearch(int capacity, int length, int slots) const;
};
