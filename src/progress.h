// Progress of a long planning run and the clock it is measured by.
#pragma once

#include <string>

// Milliseconds of a steady clock.
long clockmillis();

// Thrown out of the planning once its deadline has passed; the planner that
// threw holds no usable plan.
struct PlanningStopped {};

// A span of time as an operator reads it: "45 s", "12 min 5 s", "3 h 20 min".
std::string spanoftime(long millis);
// What is left of a phase that has done `done` of its iterations in
// `phasemillis` and has `left` to go, at the pace so far: ", about 2 min 5 s
// left", or empty while no iteration has been done to go by.
std::string timeleft(long phasemillis, int done, int left);

// One line on a terminal's standard error, redrawn in place.
class progressmeter {
public:
    void start();
    // Planning that reaches a check after `deadline` (clockmillis) stops with
    // PlanningStopped; 0: never. start() leaves it as it is.
    void stopat(long when) { deadline = when; }
    void checkstop() const;
    void report(const char *phase, int iteration, int total);
    void end();

private:
    bool shown = false;          // standard error is a terminal
    bool drawn = false;          // a line is on screen
    long started = 0;            // clock at start()
    long quiet = 1000;           // milliseconds from start() before the first line
    long lastdrawn = 0;          // clock at the last redraw
    long deadline = 0;           // see stopat()
    const char *phase = nullptr; // the phase reported last
    long phasestarted = 0;       // clock when it was first reported
    int phasefirst = 0;          // the iteration it was first reported at
};
