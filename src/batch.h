// Batch mode: the six answers as command-line flags, no dialogue.
#pragma once

#include <iosfwd>
#include <string>

#include "answers.h"

class companyclass;

// Exit statuses of fleetplan in both modes.
constexpr int kExitPlanned = 0;
constexpr int kExitRefused = 1; // a refused answer or flag value, or an unusable file
constexpr int kExitUsage = 2;   // the command line does not parse

struct BatchOptions {
    Answers answers;
    bool summary = false; // the summary block on standard output
    bool quiet = false;   // no progress line
};

// Reads the command line into `options`. Returns -1 when the run is to go on,
// else the status to exit with at once: after --help or --version (printed
// on `out`), or on a usage error (one sentence on `err`).
int parsebatch(int argc, const char *const *argv, BatchOptions &options, std::ostream &out,
               std::ostream &err);

// Plans as the dialogue would with the same answers; the summary, when asked
// for, goes to `out`. Throws InputError as the dialogue's run does.
void runbatch(companyclass &planner, const BatchOptions &options, std::ostream &out);
