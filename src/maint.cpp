#include "maint.h"

#include <algorithm>

void maintclass::setavailcap(int start, int capacity) {
    capacity = std::clamp(capacity, 0, kMaxShopSlots);
    for (int day = std::max(start, 0); day <= kLastDay; ++day) {
        StatusType &today = status[day];
        today.maintavailable = capacity;
        today.Cars[0].CarID = capacity;
        for (int slot = 1; slot <= capacity; ++slot)
            today.Cars[slot] = ACar{};
    }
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

bool maintclass::maintfeasible(int capacity, int duration, int start, int end) const {
    if (!Maintenance)
        return true;
    return findrun(capacity, duration, start, end, kFeasibleSlots).found;
}

void maintclass::maintalloc(ACar car, int capacity, int start, int end, int mtime) {
    const Run run = findrun(capacity, mtime, start, end, kMaxShopSlots);
    if (!run.found || mtime <= 0)
        return;
    for (int day = run.lastday - mtime + 1; day <= run.lastday; ++day) {
        --status[day].maintavailable;
        status[day].Cars[run.slot] = car;
    }
}
