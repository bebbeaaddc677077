#include "progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

long clockmillis() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string spanoftime(long millis) {
    const long seconds = (millis + 500) / 1000;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

std::string timeleft(long phasemillis, int done, int left) {
    if (done <= 0 || left <= 0)
        return "";
    const double each = static_cast<double>(phasemillis) / done;
    return ", about " + spanoftime(static_cast<long>(each * left)) + " left";
}

namespace {

// A line this soon after the start would only flicker. Tests set
// FLEETPLAN_TEST_PROGRESS_AFTER_MS to see the line on a run of any length.
long firstdrawafter() {
    const char *after = std::getenv("FLEETPLAN_TEST_PROGRESS_AFTER_MS");
    return after == nullptr ? 1000 : std::max(0L, std::strtol(after, nullptr, 10));
}

} // namespace

// Shown only on a terminal, only once planning has taken over a second, and
// redrawn at most five times a second; standard output stays the dialogue.
void progressmeter::start() {
    shown = ::isatty(STDERR_FILENO) != 0;
    quiet = firstdrawafter();
    drawn = false;
    started = clockmillis();
    lastdrawn = started;
    phase = nullptr;
}

void progressmeter::checkstop() const {
    if (deadline != 0 && clockmillis() >= deadline)
        throw PlanningStopped{};
}

// Iteration `iteration` is about to start: the ones before it since the
// phase was first reported give the pace.
void progressmeter::report(const char *name, int iteration, int total) {
    checkstop();
    if (!shown)
        return;
    const long now = clockmillis();
    if (phase == nullptr || std::strcmp(name, phase) != 0) {
        phase = name;
        phasestarted = now;
        phasefirst = iteration;
    }
    if (now - started < quiet || (drawn && now - lastdrawn < 200))
        return;
    lastdrawn = now;
    drawn = true;
    const std::string left =
        timeleft(now - phasestarted, iteration - phasefirst, total - iteration + 1);
    std::fprintf(stderr, "\r\033[K%s: iteration %d of %d, %.1f s%s", name, iteration, total,
                 static_cast<double>(now - started) * 0.001, left.c_str());
    std::fflush(stderr);
}

void progressmeter::end() {
    if (drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    drawn = false;
}
