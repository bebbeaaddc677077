// fleetplan: asks six questions, plans the fleet and writes the result file;
// with arguments, takes the answers from its flags instead.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "batch.h"
#include "company.h"
#include "interrupt.h"
#include "workerpool.h"

namespace {

// The planner holds three complete solutions: it lives in static storage.
companyclass company;

// One key, without echo and without Enter, on a terminal; otherwise one
// character of whatever input is left, where the end of input is fine.
void waitforkey() {
    if (::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            // A stop signal while the key is awaited must not leave the terminal without echo.
            guardterminal(STDIN_FILENO, saved, raw);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            char key = 0;
            [[maybe_unused]] const ssize_t n = ::read(STDIN_FILENO, &key, 1);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            releaseterminal();
            return;
        }
    }
    std::cin.get();
}

// Runs `plan`; a refusal ends it with one sentence on standard error.
template <typename Plan> int refusing(Plan plan) {
    try {
        plan();
    } catch (const InputError &error) {
        std::cout << std::flush;
        std::cerr << "fleetplan: " << error.what() << '\n';
        return kExitRefused;
    } catch (const std::bad_alloc &) {
        std::cout << std::flush;
        // Written in pieces: memory may still be too short for building the
        // sentence as a string. Every thread beyond the first holds an engine
        // and a copy of the fleet.
        std::cerr << "fleetplan: out of memory: planning this problem needs more memory than "
                     "the run can get";
        if (company.threads > 1)
            std::cerr << " on " << company.threads
                      << " threads (FLEETPLAN_THREADS=1 needs the least)";
        std::cerr << ".\n";
        return kExitRefused;
    }
    return kExitPlanned;
}

} // namespace

int main(int argc, char **argv) {
    // The thread count comes first, so that a bad one stops the run before any question.
    const int counted =
        refusing([] { company.threads = thread_count_from(std::getenv("FLEETPLAN_THREADS")); });
    if (counted != kExitPlanned)
        return counted;
    if (argc > 1) {
        BatchOptions options;
        const int status = parsebatch(argc, argv, options, std::cout, std::cerr);
        if (status >= 0)
            return status;
        return refusing([&options] { runbatch(company, options, std::cout); });
    }
    const int status =
        refusing([] { company.Run(std::cin, std::cout, ::isatty(STDIN_FILENO) != 0); });
    if (status == kExitPlanned)
        waitforkey();
    return status;
}
