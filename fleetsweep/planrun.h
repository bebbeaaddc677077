// Planning one problem under one combination, with the planner's own code,
// on a planner object of its own.
#pragma once

#include <cstdint>
#include <string>

#include "combination.h"

// What a plan costs and holds, as the result file shows it.
struct Figures {
    std::int64_t total = 0; // what the plans are compared by
    std::int64_t rent = 0;  // the rented entries' part of it
    std::int64_t fleet = 0; // the company cars' part
    int rented = 0;         // entries served by rented cars
    int carsbought = 0;
    int stays = 0;   // maintenance stays
    long millis = 0; // planning time
};

struct PlanOutcome {
    bool stopped = false; // ran past its time limit: no plan
    Figures figures;
    std::string text; // the result file's text
};

// Reads the problem file as the planner does and returns its order entries.
// Throws InputError with the planner's sentence when it is refused.
int checkproblem(const std::string &problem);

// Plans `problem` under `combination`; planning that runs longer than
// `limitmillis` (negative: no limit) is stopped at its next progress check. Throws InputError when
// the problem is refused.
PlanOutcome planproblem(const std::string &problem, const Combination &combination,
                        long limitmillis);
