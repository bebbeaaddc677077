// The statistics line of a run, printed on standard error when the
// environment variable FLEETPLAN_STATS is set.
#pragma once

struct planstats {
    long long trials = 0;     // trial plans evaluated
    long long steps = 0;      // entries those trials allocated
    long long replays = 0;    // of those, steps taken over from the base allocation
    int entries = 0;          // order entries of the problem
    long phasemillis[3] = {}; // time of the first allocation, buy and rent phases
    // Purchase trials evaluated ahead on other threads and dropped because an
    // earlier purchase was kept; they are not counted in `trials`, which
    // counts each trial the rules make once, however it was evaluated.
    long long ahead = 0;
    int threads = 1; // threads the trials were evaluated on
};

void reportstats(const planstats &stats);
