// What a finished plan comes to, in the figures the operator asks about first.
#pragma once

#include <cstdint>
#include <string>

class companyclass;

struct Summary {
    std::int64_t total = 0; // rent plus fleet: the figure plans are compared by
    std::int64_t rent = 0;  // rent of the entries no company car serves
    std::int64_t fleet = 0; // allocation, maintenance, purchase and holding of the company's cars
    int entries = 0;        // order entries in the problem
    int byown = 0;          // entries served by the company's own cars
    int bybought = 0;       // entries served by bought cars
    int rented = 0;         // entries no company car serves
    int carsbought = 0;
    int stays = 0;   // maintenance stays (none with the shop off)
    long millis = 0; // planning time, as the dialogue's timing line measures it
};

// The figures of the planner's best plan; planning time is left to the caller.
// Moves the best plan's list cursor.
Summary summarize(companyclass &planner);

// A short block of lines for the operator.
std::string formatsummary(const Summary &summary);
