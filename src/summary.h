// What a finished plan comes to: the figures the operator asks about first,
// the cost by kind and every order entry with what serves it.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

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

// The total by kind; the parts add up to it.
struct CostParts {
    std::vector<std::int64_t> rent; // per requested type, [1..types]; [0] unused
    std::int64_t allocfixed = 0;    // Cafix per served entry
    std::int64_t allocdays = 0;     // Catd x days per served entry
    std::int64_t maintenance = 0;   // Cmaint per maintenance stay
    std::int64_t purchase = 0;      // Cbuy per bought car
    std::int64_t holding = 0;       // Cstock x max(0, last horizon day - purchase day)
    // Defined here, not beside the planner's figures, because the checker,
    // which links no planning code, totals its own parts too.
    std::int64_t total() const {
        return std::accumulate(rent.begin(), rent.end(), std::int64_t{0}) + allocfixed + allocdays +
               maintenance + purchase + holding;
    }
};

// One order entry and what serves it.
struct EntryRow {
    int order = 0;           // order number
    int index = 0;           // the entry's place among its order's entries, from 1
    int start = 0;           // first day
    int end = 0;             // end day: the car is free again from it
    int requested = 0;       // requested type
    bool rented = false;     // no company car serves it
    int type = 0;            // serving car's type; 0 when rented
    int car = 0;             // its number within the type; 0 when rented
    int bought = 0;          // 1: a bought car, 0: an own car, -1: not known
    bool maintained = false; // the car is maintained just before it
    std::int64_t cost = 0;   // its rent, or Catd x days + Cafix (+ Cmaint when maintained)
    int days() const { return end - start; }
};

struct PlanFigures {
    Summary summary; // planning time left to the caller
    CostParts costs;
    std::vector<EntryRow> entries; // in the planner's list order (by start day)
};

// The figures of the planner's best plan. Moves the best plan's list cursor.
PlanFigures figuresof(companyclass &planner);

// A short block of lines for the operator.
std::string formatsummary(const Summary &summary);
