// The maintenance shop of one solution: a day-by-day timetable of slots.
#pragma once

#include "typecons.h"

class maintclass {
public:
    StatusArray status{}; // one record per day 0..730
    bool Maintenance = false; // the shop is in use in this solution

    // Every day from start to the last day gets `capacity` empty slots.
    void setavailcap(int start, int capacity);
    // Whether a run of `duration` days fits in slots 1..4 between days start and end.
    bool maintfeasible(int capacity, int duration, int start, int end) const;
    // Books `car` on the first run of `mtime` days found in any slot.
    void maintalloc(ACar car, int capacity, int start, int end, int mtime);

private:
    struct Run {
        bool found = false;
        int slot = 0;    // the slot holding the run
        int lastday = 0; // the run's last day
    };
    // The run that ends first, lowest slot on ties, watching slots 1..watched.
    Run findrun(int capacity, int length, int start, int end, int watched) const;
};
