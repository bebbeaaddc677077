// Progress of a long planning run and the clock it is measured by.
#pragma once

// Milliseconds of a steady clock.
long clockmillis();

// Thrown out of the planning once its deadline has passed; the planner that
// threw holds no usable plan.
struct PlanningStopped {};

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
    bool shown = false; // standard error is a terminal
    bool drawn = false; // a line is on screen
    long started = 0;   // clock at start()
    long lastdrawn = 0; // clock at the last redraw
    long deadline = 0;  // see stopat()
};
