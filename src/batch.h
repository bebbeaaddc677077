// Batch mode: the six answers as command-line flags, no dialogue.
#pragma once

#include <iosfwd>
#include <string>

#include "answers.h"

class companyclass;

// Exit statuses of fleetplan in both modes; a command line that does not
// parse exits with kExitUsageError (commandline.h).
constexpr int kExitPlanned = 0;
constexpr int kExitRefused = 1; // a refused answer, a refused file name or an unusable file

struct BatchOptions {
    Answers answers;
    bool summary = false; // the summary block on standard output
    bool quiet = false;   // no progress line
    std::string json;     // the plan's figures as JSON to this file; empty: none
};

// Reads the command line into `options`. Returns -1 when the run is to go on,
// else the status to exit with at once: after --help or --version (printed
// on `out`), or on a usage error (one sentence on `err`).
int parsebatch(int argc, const char *const *argv, BatchOptions &options, std::ostream &out,
               std::ostream &err);

// Plans as the dialogue would with the same answers; the summary, when asked
// for, goes to `out`. Throws InputError as the dialogue's run does.
void runbatch(companyclass &planner, const BatchOptions &options, std::ostream &out);
