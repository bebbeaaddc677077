// A sweep: every problem planned under every combination on a pool of
// threads, each combination on a planner of its own, and the cheapest plan of
// each problem chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "combination.h"
#include "planrun.h"

// One problem of a sweep.
struct SweepProblem {
    std::string path;   // the problem file, as named
    std::string result; // where its cheapest plan goes
    int entries = 0;    // its order entries, for ordering the work
};

// One combination planned on one problem: a row of the table.
struct Row {
    int problem = 0; // index into the sweep's problems
    int order = 0;   // the combination's place in the tie order
    Combination combination;
    bool stopped = false; // ran past the time limit: no figures, never chosen
    Summary figures;
    bool chosen = false; // its plan is the problem's cheapest, the one written
};

struct SweepSettings {
    std::vector<Combination> combinations; // in the tie order
    int jobs = 1;                          // combinations planned at once
    long limitmillis = -1;                 // per combination; negative: none
};

// Where a sweep tells what it has done. Each hook may be empty; both are
// called from the worker threads.
struct SweepHooks {
    // A combination has been planned (or stopped) with this result file text
    // (empty when stopped). One call at a time.
    std::function<void(const Row &, const std::string &text)> planned;
    // Every combination of a problem is done; `best` is its chosen row, or
    // null when every one was stopped. Calls for different problems may run at
    // once. Whatever it throws ends the sweep.
    std::function<void(const SweepProblem &, const Row *best, const std::string &text)> chosen;
};

// How far a sweep has come, for a progress line.
struct SweepStatus {
    int done = 0;  // combinations planned or stopped
    int total = 0; // combinations in all
    int stopped = 0;
    int problemsdone = 0;
    bool havebest = false; // some plan of the first problem is in
    std::int64_t best = 0; // the first problem's least total so far
};

// Whether `a` is a cheaper plan than `b`, ties going to the earlier combination.
bool cheaper(const Row &a, const Row &b);

// Plans every problem under every combination and returns the rows, the
// chosen one of each problem marked. Calls `watch` about five times a second
// on the calling thread until the sweep ends. Rethrows the first exception a
// planner or a hook threw once every running combination has ended.
std::vector<Row> runsweep(const std::vector<SweepProblem> &problems, const SweepSettings &settings,
                          const SweepHooks &hooks,
                          const std::function<void(const SweepStatus &)> &watch = {});
