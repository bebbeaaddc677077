#include "progress.h"

#include <chrono>
#include <cstdio>

#include <unistd.h>

long clockmillis() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Shown only on a terminal, only once planning has taken over a second, and
// redrawn at most five times a second; standard output stays the dialogue.
void progressmeter::start() {
    shown = ::isatty(STDERR_FILENO) != 0;
    drawn = false;
    started = clockmillis();
    lastdrawn = started;
}

void progressmeter::checkstop() const {
    if (deadline != 0 && clockmillis() >= deadline)
        throw PlanningStopped{};
}

void progressmeter::report(const char *phase, int iteration, int total) {
    checkstop();
    if (!shown)
        return;
    const long now = clockmillis();
    if (now - started < 1000 || now - lastdrawn < 200)
        return;
    lastdrawn = now;
    drawn = true;
    std::fprintf(stderr, "\r\033[K%s: iteration %d of %d, %.1f s", phase, iteration, total,
                 static_cast<double>(now - started) * 0.001);
    std::fflush(stderr);
}

void progressmeter::end() {
    if (drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    drawn = false;
}
