// Progress of a long planning run and the clock it is measured by.
#pragma once

// Milliseconds of a steady clock.
long clockmillis();

// One line on a terminal's standard error, redrawn in place.
class progressmeter {
public:
    void start();
    void report(const char *phase, int iteration, int total);
    void end();

private:
    bool shown = false; // standard error is a terminal
    bool drawn = false; // a line is on screen
    long started = 0;   // clock at start()
    long lastdrawn = 0; // clock at the last redraw
};
