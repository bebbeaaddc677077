// The checker's private parts, shared by its stages: reading the lines,
// the readings of repeated order numbers, the cars and the shop, and the
// figures and warnings. Nothing outside fleetcheck/check*.cpp includes it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chain.h"
#include "check.h"
#include "placement.h"

namespace fleetcheck::detail {

constexpr int kMaxReadings = 256;            // ways to match one order number's lines, tried
constexpr long kMaxCombinations = 4096;      // joint readings of order numbers sharing cars, tried
constexpr long kMaxSteps = 200000;           // steps of one search for readings, before giving up
constexpr long kMaxUnitSteps = 50000;        // steps of the search for one car's readings
constexpr int kMaxUnitOptions = 4096;        // readings of one car's lines, when searched
constexpr std::size_t kMaxAlternatives = 16; // holding readings of a component kept for the shop
constexpr long kMaxShopTrials = 64;          // joint alternatives tried against the shop
constexpr long kMaxShiftTrials = 64; // joint shifts of cars' stay dates tried against the shop
constexpr std::size_t kMaxPlacedLines = 2000; // lines of one number tested one by one
constexpr int kCarKeyBase = kMaxCarsPerType + 1;
inline int carkey(int type, int car) {
    return type * kCarKeyBase + car;
}
// One way to match an order number's alloc lines to its distinct orders.
struct Reading {
    std::vector<int> variantof; // per alloc line of the number: index into its variants
    std::int64_t cost = 0;      // its allocations and rentals, maintenance aside
    bool inorder = true;        // keeps the writer's order of alloc and rent lines
};

// The readings of one kind that hold: how many, their costs, the cheapest.
struct Tally {
    long holding = 0;
    std::int64_t cheapest = 0;
    std::int64_t dearest = 0;
    std::vector<std::size_t> best;
    std::vector<std::vector<std::size_t>> some; // the first few that hold

    void add(std::int64_t cost, const std::vector<std::size_t> &pick) {
        if (some.size() < kMaxAlternatives)
            some.push_back(pick);
        if (holding == 0 || cost < cheapest) {
            cheapest = cost;
            best = pick;
        }
        dearest = holding == 0 ? cost : std::max(dearest, cost);
        ++holding;
    }
};

struct OrderNumber {
    int onumber = 0;
    std::vector<int> variants;   // problem variant indices
    std::vector<int> allocs;     // services naming it with a known type
    std::vector<int> lines;      // every alloc and rent line naming it, as (file line)
    std::vector<int> alloclines; // its alloc lines, as (file line)
    int claimed = 0;             // alloc lines naming it, of any type
    int total = 0;               // entries ordered under the number
    std::int64_t rentcount = 0;  // entries its rent lines cover
    std::vector<int> rents;      // rent line indices
    std::vector<Reading> readings;
    bool toomany = false;
    bool placeable = true;     // some reading gives every alloc line an order
    std::vector<int> unplaced; // alloc lines no reading can give an order
    int component = -1;
};

// Order numbers with several readings that share a resource, judged together.
struct Component {
    std::vector<int> numbers;   // order numbers
    std::vector<int> resources; // cars (shop on) or types (shop off)
    long holding = 0;           // joint readings that hold (in order, when some are)
    bool inorder = false;       // those readings keep the writer's order
    std::int64_t cheapest = 0;
    std::int64_t dearest = 0;
    bool tried = true;   // every joint reading was tried; else one was searched for
    bool decided = true; // the search ran to its end
    // Joint readings that hold (a reading per number), the applied one first.
    std::vector<std::vector<std::size_t>> alternatives;
};

// What a search for a reading that holds comes to.
enum class Found {
    reading,   // one holds, and is applied
    brokencar, // some car breaks under every reading of its lines
    none,      // every car holds under some reading, but no joint one fits
    undecided, // the search ran out before it ended
};

// The findings of one reading of the whole plan: certain violations,
// warnings and notes, and what it leaves open.
struct Booking;

struct Evaluation {
    std::vector<Finding> findings;
    std::vector<Finding> shop; // the shop's violations under this reading
    std::vector<std::string> undecided;
    bool shopfails = false;  // the shop breaks under this reading, whatever days stays take
    bool shopunsure = false; // it breaks on some of the days the stays may take

    bool holds() const;
};

class Checker {
public:
    Checker(const Problem &problem, const ResultPlan &plan) : p(problem), plan(plan) {}
    Report run();

private:
    const Problem &p;
    const ResultPlan &plan;
    Report r;
    std::map<int, int> boughtcar;                // car key -> purchase index (shop on)
    std::vector<std::vector<int>> typepurchases; // per type: purchase indices
    std::map<int, OrderNumber> numbers;
    std::map<int, std::vector<int>> resourceservices; // resource -> service indices
    std::map<int, std::vector<int>> carstays;         // car key -> stay indices
    std::vector<Component> components;
    std::vector<std::pair<int, int>> allocbounds;  // per service: start-day bounds from order
    std::vector<std::pair<int, int>> rentbounds;   // per rent line: the same
    std::vector<std::pair<int, int>> staypossible; // per stay: the days it may spend in the shop
    std::map<int, std::vector<int>> carshifts;     // car key -> shifts that place its stays
    std::vector<std::string> undecided;            // what the readings leave open
    std::set<int> undecidedresources;              // resources of components left undecided
    std::map<int, int> maintcharged;               // car key -> stays charged
    std::map<int, int> assumedzero;                // per type: stays taken as booked, of 0 days
    int assumedoutside = 0;                        // stays taken as booked: outside the horizon
    std::string assumedexample;

    void add(Kind kind, int line, std::string text) {
        r.findings.push_back(Finding{kind, line, std::move(text)});
    }
    void violate(int line, std::string text) { add(Kind::violation, line, std::move(text)); }
    bool validtype(int t) const { return t >= 1 && t <= p.types; }
    bool isbought(int type, int car) const {
        return car >= 1 && car <= kMaxCarsPerType && boughtcar.count(carkey(type, car)) > 0;
    }
    int bought(int type) const {
        return static_cast<int>(typepurchases[static_cast<std::size_t>(type)].size());
    }
    const OrderVariant &variant(int v) const { return p.variants[static_cast<std::size_t>(v)]; }
    int resourceof(const Service &s) const;

    void readbuys();
    void readallocs();
    void readrents();
    void readmaints();
    bool checkcount(OrderNumber &on);
    bool checkalloctypes(const OrderNumber &on);
    void findreadings(OrderNumber &on);
    PlacementProblem placement(const std::vector<int> &numbersof) const;
    void placeorreport(OrderNumber &on);
    bool rentsfit(const OrderNumber &on, const std::vector<int> &assigned) const;
    std::int64_t readingcost(const OrderNumber &on, const std::vector<int> &variantof) const;
    void apply(const OrderNumber &on, const Reading &reading);
    void formcomponents();
    void settle(Component &c);
    void search(Component &c);
    Found searchreadings(Component &c, bool inorder);
    bool keepsorder(const Component &c) const;
    void orderbounds();
    bool inorder(const OrderNumber &on, const std::vector<int> &variantof,
                 const std::vector<int> &assigned) const;
    std::vector<ChainService> servicesof(int resource) const;
    ChainResult evalcar(int key) const;
    std::vector<Finding> evaltype(int type) const;
    int evalresource(int resource, std::int64_t &maintcost) const;
    Evaluation evaluate();
    void clearreading();
    void judgeresources(Evaluation &ev);
    void takecar(int key, const ChainResult &res, Evaluation &ev);
    void takefindings(int resource, const std::vector<Finding> &found, Evaluation &ev) const;
    void checkshop(Evaluation &ev);
    void tryshifts(std::vector<Booking> bookings, Evaluation &ev) const;
    Evaluation tryalternatives(Evaluation first);
    void addcosts();
    void addcounts();
    void warnnumbers();
    void noteassumed();
};

} // namespace fleetcheck::detail
