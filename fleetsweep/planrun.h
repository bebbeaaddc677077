// Planning one problem under one combination, through the planner's own
// entry, on a planner object of its own.
#pragma once

#include <string>

#include "combination.h"
#include "summary.h"

struct PlanOutcome {
    bool stopped = false; // ran past its time limit: no plan
    Summary figures;      // of the plan; when stopped, only the time it ran
    std::string text;     // the result file's text
};

// Reads the problem file as the planner does and returns its order entries.
// Throws InputError with the planner's sentence when it is refused.
int checkproblem(const std::string &problem);

// Plans `problem` under `combination`; planning that runs longer than
// `limitmillis` (negative: no limit) is stopped at its next progress check.
// Throws InputError when the problem is refused.
PlanOutcome planproblem(const std::string &problem, const Combination &combination,
                        long limitmillis);
