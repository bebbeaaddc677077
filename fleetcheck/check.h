// The plan checker: judges a result file against its problem from the two
// files alone, and works out what the plan costs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "problem.h"
#include "resultfile.h"

namespace fleetcheck {

// ---- Findings ----

enum class Kind {
    violation, // the plan breaks a rule
    warning,   // the files leave something open that the operator should know
    note,      // an item the result file cannot show, taken as the planner's rules make it
};

struct Finding {
    Kind kind = Kind::violation;
    int line = 0; // the result-file line it concerns; 0 for none
    std::string text;
};

// ---- What the plan does, as read ----

enum class Maint { none, listed, assumed };

// One alloc line, as the checker reads it.
struct Service {
    int line = 0;
    int variant = -1;          // the order it serves; -1 when it names none
    int type = 0;              // serving car's type
    int car = 0;               // its number within the type (1 with the shop off)
    bool usable = false;       // names an order and an existing car of a known type
    bool bought = false;       // the car is a bought one (known only with the shop on)
    Maint maint = Maint::none; // maintenance charged to this service
    std::int64_t cost = 0;     // Catd x days + Cafix, plus Cmaint when maintained
};

// One maint line, as the checker reads it.
struct Stay {
    int line = 0;
    int type = 0;
    int car = 0;
    int firstday = 0;    // the days the car is surely in the shop
    int lastday = -1;    // (empty when the stay could not be placed)
    int prepares = -1;   // index of the service it is charged to; -1 none
    bool usable = false; // names an existing car of a known type
};

// A bought car, from a buy line.
struct Purchase {
    int line = 0;
    int type = 0;
    int day = 0;         // purchase day: the car serves orders from it
    int car = 0;         // its number within the type (1 with the shop off)
    bool usable = false; // names a known type and a purchase day of the shop's days
};

// ---- Figures ----

struct Costs {
    std::vector<std::int64_t> rent; // per requested type, [1..types]
    std::int64_t allocfixed = 0;    // Cafix per served entry
    std::int64_t allocdays = 0;     // Catd x days per served entry
    std::int64_t maintenance = 0;   // Cmaint per maintenance stay
    std::int64_t purchase = 0;      // Cbuy per bought car
    std::int64_t holding = 0;       // Cstock x max(0, last horizon day - purchase day)
    std::int64_t total = 0;
    // When orders on several lines share a number, the result file may allow
    // several readings; `total` is the cheapest that holds, `dearest` the
    // dearest. `settled` is false when some readings were too many to try
    // one by one, and the figures are those of one reading that was found.
    std::int64_t dearest = 0;
    bool settled = true;

    std::int64_t rentsum() const;
};

struct Counts {
    int entries = 0;     // order entries in the problem
    int byown = 0;       // served by own cars (shop on)
    int bybought = 0;    // served by bought cars (shop on)
    int bycompany = 0;   // served by company cars, own and bought
    int rented = 0;      // entries no company car serves
    int stays = 0;       // maintenance stays, listed and assumed
    int busiestday = -1; // a day with the most cars in the shop; -1 when none
    int busiest = 0;     // cars in the shop on that day
};

struct Report {
    std::vector<Finding> findings; // in the order found; violations carry their line
    Costs costs;
    Counts counts;
    std::vector<Service> services;   // one per alloc line, in file order
    std::vector<Stay> stays;         // one per maint line, in file order
    std::vector<Purchase> purchases; // one per buy line, in file order
    std::vector<int> rented;         // per problem variant: its entries rented
    std::vector<int> occupancy;      // per day 0..730: cars surely in the shop
    // What the checker could not decide, each a sentence; when any is left
    // and no violation is certain, the plan is not verified.
    std::vector<std::string> undecided;

    int count(Kind kind) const;
    bool holds() const { return count(Kind::violation) == 0; }
    bool verified() const { return holds() && undecided.empty(); }
};

Report checkplan(const Problem &problem, const ResultPlan &plan);

// The findings as the report lists them: violations by line, then warnings,
// then notes, each in the order found.
std::vector<Finding> listedfindings(const Report &report);

// The report as text: findings ("<file>:<line>: ..."), costs and counts.
std::string formatreport(const Problem &problem, const ResultPlan &plan, const Report &report);

} // namespace fleetcheck
