/*
 * Prints a run's counters to standard error as one line of key=value pairs, and only if
 * FLEETPLAN_STATS exists in the environment; even an empty value enables it.
 */
#include "stats.h"

#include <cstdio>
#include <cstdlib>

void reportstats(const planstats &stats) {
    if (std::getenv("FLEETPLAN_STATS") == nullptr)
        return;
    std::fprintf(stderr,
                 "trials=%lld steps=%lld replays=%lld entries=%d allocate=%ld buy=%ld rent=%ld "
                 "ahead=%lld threads=%d\n",
                 stats.trials, stats.steps, stats.replays, stats.entries, stats.phasemillis[0],
                 stats.phasemillis[1], stats.phasemillis[2], stats.ahead, stats.threads);
}
