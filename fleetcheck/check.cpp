#include "check.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "chain.h"

namespace fleetcheck {

std::int64_t Costs::rentsum() const {
    std::int64_t sum = 0;
    for (std::int64_t r : rent)
        sum += r;
    return sum;
}

int Report::count(Kind kind) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [kind](const Finding &f) { return f.kind == kind; }));
}

namespace {

constexpr int kMaxReadings = 256;       // ways to match one order number's lines, tried
constexpr long kMaxCombinations = 4096; // joint readings of order numbers sharing cars, tried
constexpr int kCarKeyBase = kMaxCarsPerType + 1;

int carkey(int type, int car) {
    return type * kCarKeyBase + car;
}

std::string carname(int type, int car) {
    return "type " + std::to_string(type) + " car " + std::to_string(car);
}

std::string counted(int n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string period(int from, int to) {
    return "days " + std::to_string(from) + " to " + std::to_string(to);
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

    void add(std::int64_t cost, const std::vector<std::size_t> &pick) {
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
    std::vector<int> variants; // problem variant indices
    std::vector<int> allocs;   // services naming it with a known type
    std::vector<int> lines;    // every alloc and rent line naming it, as (file line)
    int claimed = 0;           // alloc lines naming it, of any type
    int total = 0;             // entries ordered under the number
    int rentcount = 0;         // entries its rent lines cover
    std::vector<int> rents;    // rent line indices
    std::vector<Reading> readings;
    bool toomany = false;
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
    bool tried = true;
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
    std::vector<std::pair<int, int>> allocbounds; // per service: start-day bounds from order
    std::vector<std::pair<int, int>> rentbounds;  // per rent line: the same
    std::set<int> unsettled;                      // resources whose readings were too many to try
    std::map<int, int> maintcharged;              // car key -> stays charged
    std::map<int, int> assumedzero;               // per type: stays taken as booked, of 0 days
    int assumedoutside = 0;                       // stays taken as booked: outside the horizon
    std::string assumedexample;

    void add(Kind kind, int line, std::string text) {
        r.findings.push_back(Finding{kind, line, std::move(text)});
    }
    void violate(int line, std::string text) { add(Kind::violation, line, std::move(text)); }
    bool validtype(int t) const { return t >= 1 && t <= p.types; }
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
    bool rentsfit(const OrderNumber &on, const std::vector<int> &assigned) const;
    std::int64_t readingcost(const OrderNumber &on, const std::vector<int> &variantof) const;
    void apply(const OrderNumber &on, const Reading &reading);
    void formcomponents();
    void settle(Component &c);
    bool keepsorder(const Component &c) const;
    void orderbounds();
    bool inorder(const OrderNumber &on, const std::vector<int> &variantof,
                 const std::vector<int> &assigned) const;
    std::vector<ChainService> servicesof(int resource) const;
    ChainResult evalcar(int key) const;
    std::vector<Finding> evaltype(int type) const;
    int evalresource(int resource, std::int64_t &maintcost) const;
    void judgeresources();
    void takecar(int key, const ChainResult &res);
    void checkshop();
    void checkslots(const std::vector<std::vector<int>> &onday);
    void checkthreshold(const std::vector<std::vector<int>> &onday);
    void addcosts();
    void addcounts();
    void warnnumbers();
    void noteassumed();
};

// ---- Buy, alloc, rent and maint lines, one by one ----

// Bought cars follow the own cars in purchase order, Maxbuy at most per type.
void Checker::readbuys() {
    typepurchases.assign(static_cast<std::size_t>(p.types) + 1, {});
    for (const ResultLine &l : plan.buys) {
        r.purchases.push_back(Purchase{l.line, l.a, l.b, l.c});
        if (!validtype(l.a)) {
            violate(l.line, "the buy line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        const CarAttrib &attrib = p.cars[static_cast<std::size_t>(l.a)];
        const int n = bought(l.a) + 1;
        if (n > attrib.Maxbuy)
            violate(l.line, "type " + std::to_string(l.a) + " may be bought at most " +
                                counted(attrib.Maxbuy, "time", "times") +
                                ", and this is purchase " + std::to_string(n));
        if (l.b < 0 || l.b > kLastDay)
            violate(l.line, "the purchase day " + std::to_string(l.b) + " lies outside days 0 to " +
                                std::to_string(kLastDay));
        if (p.shopon()) {
            const int expected = attrib.Stock + n;
            if (l.c != expected)
                violate(l.line, "bought cars of type " + std::to_string(l.a) +
                                    " are numbered after its " +
                                    counted(attrib.Stock, "own car", "own cars") +
                                    " in purchase order, so this one is car " +
                                    std::to_string(expected) + ", not " + std::to_string(l.c));
            if (l.c > attrib.Stock && l.c <= kMaxCarsPerType)
                boughtcar.emplace(carkey(l.a, l.c), static_cast<int>(r.purchases.size()) - 1);
        } else if (l.c != 1) {
            violate(l.line,
                    "with the shop off every buy line names car 1, not " + std::to_string(l.c));
        }
        typepurchases[static_cast<std::size_t>(l.a)].push_back(
            static_cast<int>(r.purchases.size()) - 1);
    }
}

void Checker::readallocs() {
    for (const ResultLine &l : plan.allocs) {
        const int index = static_cast<int>(r.services.size());
        r.services.push_back(Service{l.line, -1, l.a, l.c});
        Service &s = r.services.back();
        const auto it = numbers.find(l.b);
        if (it == numbers.end()) {
            violate(l.line, "order number " + std::to_string(l.b) + " is not in the problem");
            continue;
        }
        OrderNumber &on = it->second;
        ++on.claimed;
        on.lines.push_back(l.line);
        if (!validtype(l.a)) {
            violate(l.line, "the alloc line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        on.allocs.push_back(index);
        const int own = p.cars[static_cast<std::size_t>(l.a)].Stock;
        if (!p.shopon()) {
            s.usable = true;
            if (l.c != 1)
                violate(l.line, "with the shop off every alloc line names car 1, not " +
                                    std::to_string(l.c));
        } else if (l.c >= 1 && l.c <= own) {
            s.usable = true;
        } else if (boughtcar.count(carkey(l.a, l.c)) > 0) {
            s.usable = true;
            s.bought = true;
        } else {
            violate(l.line, "type " + std::to_string(l.a) + " has no car " + std::to_string(l.c) +
                                ": it has " + counted(own, "own car", "own cars") + " and " +
                                std::to_string(bought(l.a)) + " bought");
        }
        if (s.usable)
            resourceservices[resourceof(s)].push_back(index);
    }
}

void Checker::readrents() {
    for (std::size_t k = 0; k < plan.rents.size(); ++k) {
        const ResultLine &l = plan.rents[k];
        const auto it = numbers.find(l.b);
        if (it == numbers.end()) {
            violate(l.line, "order number " + std::to_string(l.b) + " is not in the problem");
            continue;
        }
        OrderNumber &on = it->second;
        on.lines.push_back(l.line);
        if (l.c < 1) {
            violate(l.line, "a rent line covers at least one entry, not " + std::to_string(l.c));
            continue;
        }
        on.rents.push_back(static_cast<int>(k));
        on.rentcount += l.c;
        bool requested = false;
        std::string types;
        for (int v : on.variants) {
            requested = requested || variant(v).reqtype == l.a;
            types += (types.empty() ? "" : " or ") + std::to_string(variant(v).reqtype);
        }
        if (!requested)
            violate(l.line, "order " + std::to_string(l.b) + " requests type " + types +
                                ", and a rent line names the requested type, not " +
                                std::to_string(l.a));
    }
}

void Checker::readmaints() {
    for (const ResultLine &l : plan.maints) {
        const int index = static_cast<int>(r.stays.size());
        r.stays.push_back(Stay{l.line, l.a, l.b, 0, -1, -1, false});
        Stay &st = r.stays.back();
        if (!p.shopon()) {
            violate(l.line, "the shop is off (shop capacity 0), so no car is maintained and "
                            "the file has no maint lines");
            continue;
        }
        if (!validtype(l.a)) {
            violate(l.line, "the maint line names type " + std::to_string(l.a) +
                                ", but the problem has types 1 to " + std::to_string(p.types));
            continue;
        }
        const int own = p.cars[static_cast<std::size_t>(l.a)].Stock;
        if ((l.b < 1 || l.b > own) && boughtcar.count(carkey(l.a, l.b)) == 0) {
            violate(l.line, "type " + std::to_string(l.a) + " has no car " + std::to_string(l.b) +
                                ": it has " + counted(own, "own car", "own cars") + " and " +
                                std::to_string(bought(l.a)) + " bought");
            continue;
        }
        if (l.c < p.glob.glsttime || l.c > p.glob.glendtime)
            violate(l.line, "the stay is dated day " + std::to_string(l.c) +
                                ", but maint lines show only the horizon's " +
                                period(p.glob.glsttime, p.glob.glendtime));
        st.usable = true;
        carstays[carkey(l.a, l.b)].push_back(index);
    }
}

int Checker::resourceof(const Service &s) const {
    return p.shopon() ? carkey(s.type, s.car) : s.type;
}

// ---- Each order number served exactly once per entry ----

// Where every line of a number requests one type, each unserved entry stands
// on exactly one rent line. Across types the writer's rent groups may run on
// into the next line of the same number and count an entry twice, so there
// only too few is wrong.
bool Checker::checkcount(OrderNumber &on) {
    int &total = on.total;
    bool onetype = true;
    for (int v : on.variants) {
        total += variant(v).entries;
        onetype = onetype && variant(v).reqtype == variant(on.variants[0]).reqtype;
    }
    std::sort(on.lines.begin(), on.lines.end());
    const std::string name = "order " + std::to_string(on.onumber);
    if (on.claimed > total || (onetype && on.claimed + on.rentcount > total)) {
        // The line that first takes the count past the entries ordered.
        std::map<int, int> weight;
        for (const ResultLine &l : plan.allocs)
            if (l.b == on.onumber)
                weight[l.line] = 1;
        for (int k : on.rents)
            weight[plan.rents[static_cast<std::size_t>(k)].line] =
                onetype ? plan.rents[static_cast<std::size_t>(k)].c : 0;
        int served = 0;
        for (const auto &[line, w] : weight) {
            served += w;
            if (served > total) {
                violate(line, name + " has " + counted(total, "entry", "entries") +
                                  ", and this line brings the entries its alloc and "
                                  "rent lines serve to " +
                                  std::to_string(served));
                break;
            }
        }
        return false;
    }
    if (on.claimed + on.rentcount < total) {
        violate(on.lines.empty() ? 0 : on.lines.back(),
                name + " has " + counted(total, "entry", "entries") +
                    ", but its alloc and rent lines serve only " +
                    std::to_string(on.claimed + on.rentcount));
        return false;
    }
    return true;
}

bool Checker::checkalloctypes(const OrderNumber &on) {
    bool fine = true;
    for (int i : on.allocs) {
        const Service &s = r.services[static_cast<std::size_t>(i)];
        bool accepted = false;
        std::string types;
        for (int v : on.variants) {
            accepted = accepted || variant(v).accepts(s.type);
            for (int t : variant(v).accepted)
                types += (types.empty() ? "" : ", ") + std::to_string(t);
        }
        if (!accepted) {
            violate(s.line, "order " + std::to_string(on.onumber) + " may be served by type " +
                                types + " (requested or substitute), not by type " +
                                std::to_string(s.type));
            fine = false;
        }
    }
    return fine;
}

// With several requested types, each type's rented entries show on rent
// lines of that type, which count each of them at least once.
bool Checker::rentsfit(const OrderNumber &on, const std::vector<int> &assigned) const {
    std::map<int, int> rented;
    std::map<int, int> listed;
    for (std::size_t k = 0; k < on.variants.size(); ++k) {
        const OrderVariant &v = variant(on.variants[k]);
        rented[v.reqtype] += v.entries - assigned[k];
        listed[v.reqtype] += 0;
    }
    if (rented.size() < 2)
        return true;
    std::map<int, bool> hasline;
    for (int k : on.rents) {
        const ResultLine &l = plan.rents[static_cast<std::size_t>(k)];
        listed[l.a] += l.c;
        hasline[l.a] = true;
    }
    for (const auto &[type, n] : rented)
        if ((n > 0) != hasline[type] || listed[type] < n)
            return false;
    return true;
}

std::int64_t Checker::readingcost(const OrderNumber &on, const std::vector<int> &variantof) const {
    std::int64_t cost = 0;
    std::vector<int> assigned(on.variants.size(), 0);
    for (std::size_t k = 0; k < on.allocs.size(); ++k) {
        const Service &s = r.services[static_cast<std::size_t>(on.allocs[k])];
        const OrderVariant &v = variant(on.variants[static_cast<std::size_t>(variantof[k])]);
        const CarAttrib &a = p.cars[static_cast<std::size_t>(s.type)];
        cost += static_cast<std::int64_t>(a.Catd) * v.duration() + a.Cafix;
        ++assigned[static_cast<std::size_t>(variantof[k])];
    }
    for (std::size_t k = 0; k < on.variants.size(); ++k) {
        const OrderVariant &v = variant(on.variants[k]);
        cost += static_cast<std::int64_t>(p.cars[static_cast<std::size_t>(v.reqtype)].Crent) *
                v.duration() * std::max(0, v.entries - assigned[k]);
    }
    return cost;
}

// Every way to give each alloc line of the number one of its distinct orders,
// of an accepted type and within the entries ordered. Alloc lines naming the
// same car are interchangeable, so their orders are taken in rising order.
void Checker::findreadings(OrderNumber &on) {
    const std::size_t n = on.allocs.size();
    std::sort(on.allocs.begin(), on.allocs.end(), [&](int a, int b) {
        const Service &x = r.services[static_cast<std::size_t>(a)];
        const Service &y = r.services[static_cast<std::size_t>(b)];
        return std::tie(x.type, x.car, x.line) < std::tie(y.type, y.car, y.line);
    });
    if (on.variants.size() == 1) {
        on.readings.push_back(Reading{std::vector<int>(n, 0), 0});
        on.readings.back().cost = readingcost(on, on.readings.back().variantof);
        return;
    }
    std::vector<int> chosen(n, 0);
    std::vector<int> assigned(on.variants.size(), 0);
    auto same = [&](std::size_t k) {
        const Service &x = r.services[static_cast<std::size_t>(on.allocs[k])];
        const Service &y = r.services[static_cast<std::size_t>(on.allocs[k - 1])];
        return x.type == y.type && x.car == y.car;
    };
    auto search = [&](auto &&self, std::size_t k) -> void {
        if (on.toomany)
            return;
        if (k == n) {
            if (!rentsfit(on, assigned))
                return;
            if (on.readings.size() == static_cast<std::size_t>(kMaxReadings)) {
                on.toomany = true;
                return;
            }
            on.readings.push_back(
                Reading{chosen, readingcost(on, chosen), inorder(on, chosen, assigned)});
            return;
        }
        const int type = r.services[static_cast<std::size_t>(on.allocs[k])].type;
        const std::size_t start = (k > 0 && same(k)) ? static_cast<std::size_t>(chosen[k - 1]) : 0;
        for (std::size_t v = start; v < on.variants.size(); ++v) {
            const OrderVariant &ov = variant(on.variants[v]);
            if (!ov.accepts(type) || assigned[v] == ov.entries)
                continue;
            chosen[k] = static_cast<int>(v);
            ++assigned[v];
            self(self, k + 1);
            --assigned[v];
        }
    };
    search(search, 0);
}

void Checker::apply(const OrderNumber &on, const Reading &reading) {
    for (std::size_t k = 0; k < on.allocs.size(); ++k)
        r.services[static_cast<std::size_t>(on.allocs[k])].variant =
            on.variants[static_cast<std::size_t>(reading.variantof[k])];
}

// ---- Readings that share cars are judged together ----

void Checker::formcomponents() {
    std::map<int, int> owner; // resource -> component
    for (auto &[number, on] : numbers) {
        if (on.readings.size() < 2)
            continue;
        std::set<int> joined;
        for (int i : on.allocs) {
            const Service &s = r.services[static_cast<std::size_t>(i)];
            if (!s.usable)
                continue;
            const auto it = owner.find(resourceof(s));
            if (it != owner.end())
                joined.insert(it->second);
        }
        Component merged;
        merged.numbers.push_back(number);
        for (int c : joined) {
            Component &old = components[static_cast<std::size_t>(c)];
            merged.numbers.insert(merged.numbers.end(), old.numbers.begin(), old.numbers.end());
            old.numbers.clear();
        }
        const int id = static_cast<int>(components.size());
        for (int n : merged.numbers)
            for (int i : numbers[n].allocs)
                if (r.services[static_cast<std::size_t>(i)].usable)
                    owner[resourceof(r.services[static_cast<std::size_t>(i)])] = id;
        components.push_back(merged);
    }
    for (std::size_t c = 0; c < components.size(); ++c) {
        std::set<int> resources;
        for (int n : components[c].numbers) {
            numbers[n].component = static_cast<int>(c);
            for (int i : numbers[n].allocs)
                if (r.services[static_cast<std::size_t>(i)].usable)
                    resources.insert(resourceof(r.services[static_cast<std::size_t>(i)]));
        }
        components[c].resources.assign(resources.begin(), resources.end());
    }
}

// Tries every joint reading and keeps the cheapest that holds, or when none
// holds the one with the fewest violations. The writer lists each type's
// alloc and rent lines in order of start day; readings that keep that order
// are preferred, since the planner's own reading is among them.
void Checker::settle(Component &c) {
    if (c.numbers.empty())
        return;
    long combinations = 1;
    for (int n : c.numbers) {
        combinations *= static_cast<long>(numbers[n].readings.size());
        if (combinations > kMaxCombinations || numbers[n].toomany)
            c.tried = false;
        if (!c.tried)
            break;
    }
    if (!c.tried) {
        unsettled.insert(c.resources.begin(), c.resources.end());
        return;
    }
    std::vector<std::size_t> pick(c.numbers.size(), 0);
    std::vector<std::size_t> fewestpick = pick;
    Tally any;
    Tally ordered;
    int fewest = -1;
    for (long combo = 0; combo < combinations; ++combo) {
        long rest = combo;
        std::int64_t cost = 0;
        bool inorder = true;
        for (std::size_t k = 0; k < c.numbers.size(); ++k) {
            const OrderNumber &on = numbers[c.numbers[k]];
            pick[k] = static_cast<std::size_t>(rest % static_cast<long>(on.readings.size()));
            rest /= static_cast<long>(on.readings.size());
            apply(on, on.readings[pick[k]]);
            cost += on.readings[pick[k]].cost;
            inorder = inorder && on.readings[pick[k]].inorder;
        }
        int violations = 0;
        for (int res : c.resources)
            violations += evalresource(res, cost);
        if (violations == 0) {
            any.add(cost, pick);
            if (inorder && keepsorder(c))
                ordered.add(cost, pick);
        } else if (fewest < 0 || violations < fewest) {
            fewest = violations;
            fewestpick = pick;
        }
    }
    const Tally &chosen = ordered.holding > 0 ? ordered : any;
    c.inorder = ordered.holding > 0;
    c.holding = chosen.holding;
    c.cheapest = chosen.cheapest;
    c.dearest = chosen.dearest;
    const std::vector<std::size_t> &best = chosen.holding > 0 ? chosen.best : fewestpick;
    for (std::size_t k = 0; k < c.numbers.size(); ++k)
        apply(numbers[c.numbers[k]], numbers[c.numbers[k]].readings[best[k]]);
}

// The component's ambiguous alloc lines, read as now applied, keep rising
// start days within each type's lines.
bool Checker::keepsorder(const Component &c) const {
    std::vector<int> lines;
    for (int n : c.numbers)
        lines.insert(lines.end(), numbers.at(n).allocs.begin(), numbers.at(n).allocs.end());
    std::sort(lines.begin(), lines.end());
    std::map<int, int> latest; // type -> start day of its last line so far
    for (int i : lines) {
        const Service &s = r.services[static_cast<std::size_t>(i)];
        const int start = variant(s.variant).sttime;
        const auto it = latest.find(s.type);
        if (it != latest.end() && start < it->second)
            return false;
        latest[s.type] = start;
    }
    return true;
}

// Bounds on the start day of each line of an ambiguous number, from the
// nearest lines of the same type and section whose number is not ambiguous.
void Checker::orderbounds() {
    auto bound = [&](const std::vector<ResultLine> &lines,
                     std::vector<std::pair<int, int>> &bounds) {
        bounds.assign(lines.size(),
                      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
        std::map<int, int> seen;
        auto plain = [&](const ResultLine &l, int &start) {
            const auto it = numbers.find(l.b);
            if (it == numbers.end() || it->second.variants.size() != 1)
                return false;
            start = variant(it->second.variants[0]).sttime;
            return true;
        };
        for (std::size_t k = 0; k < lines.size(); ++k) {
            int start = 0;
            if (plain(lines[k], start))
                seen[lines[k].a] = start;
            else if (seen.count(lines[k].a) > 0)
                bounds[k].first = seen[lines[k].a];
        }
        seen.clear();
        for (std::size_t k = lines.size(); k-- > 0;) {
            int start = 0;
            if (plain(lines[k], start))
                seen[lines[k].a] = start;
            else if (seen.count(lines[k].a) > 0)
                bounds[k].second = seen[lines[k].a];
        }
    };
    bound(plan.allocs, allocbounds);
    bound(plan.rents, rentbounds);
}

// A reading keeps the writer's order when each alloc line's start day lies
// within its bounds, and each rent line can begin with a rented entry of its
// type whose start day does.
bool Checker::inorder(const OrderNumber &on, const std::vector<int> &variantof,
                      const std::vector<int> &assigned) const {
    for (std::size_t k = 0; k < on.allocs.size(); ++k) {
        const auto &[low, high] = allocbounds[static_cast<std::size_t>(on.allocs[k])];
        const int start = variant(on.variants[static_cast<std::size_t>(variantof[k])]).sttime;
        if (start < low || start > high)
            return false;
    }
    for (int k : on.rents) {
        const ResultLine &l = plan.rents[static_cast<std::size_t>(k)];
        const auto &[low, high] = rentbounds[static_cast<std::size_t>(k)];
        bool fits = false;
        for (std::size_t v = 0; v < on.variants.size(); ++v) {
            const OrderVariant &ov = variant(on.variants[v]);
            fits = fits || (ov.reqtype == l.a && ov.entries > assigned[v] && ov.sttime >= low &&
                            ov.sttime <= high);
        }
        if (!fits)
            return false;
    }
    return true;
}

// ---- Resources: a car's timeline, or a type's count with the shop off ----

// The order entries one resource (a car, or a type with the shop off) serves.
std::vector<ChainService> Checker::servicesof(int resource) const {
    std::vector<ChainService> services;
    if (const auto it = resourceservices.find(resource); it != resourceservices.end())
        for (int i : it->second) {
            const Service &s = r.services[static_cast<std::size_t>(i)];
            if (s.variant < 0)
                continue;
            const OrderVariant &v = variant(s.variant);
            services.push_back(ChainService{s.line, v.onumber, v.sttime, v.endtime});
        }
    return services;
}

ChainResult Checker::evalcar(int key) const {
    CarIdentity identity;
    identity.type = key / kCarKeyBase;
    identity.car = key % kCarKeyBase;
    const auto bought = boughtcar.find(key);
    if (identity.car > p.cars[static_cast<std::size_t>(identity.type)].Stock && bought != boughtcar.end()) {
        const Purchase &pu = r.purchases[static_cast<std::size_t>(bought->second)];
        identity.bought = true;
        identity.from = pu.day;
        identity.buyline = pu.line;
    }
    const std::vector<ChainService> services = servicesof(key);
    std::vector<ChainStay> stays;
    if (const auto it = carstays.find(key); it != carstays.end())
        for (int k : it->second)
            stays.push_back(ChainStay{r.stays[static_cast<std::size_t>(k)].line,
                                      plan.maints[static_cast<std::size_t>(k)].c});
    return checkchain(identity, p.cars[static_cast<std::size_t>(identity.type)], p.glob, services, stays);
}

std::vector<Finding> Checker::evaltype(int type) const {
    const std::vector<ChainService> services = servicesof(type);
    std::vector<int> days;
    for (int k : typepurchases[static_cast<std::size_t>(type)])
        days.push_back(r.purchases[static_cast<std::size_t>(k)].day);
    return checktypecount(type, p.cars[static_cast<std::size_t>(type)].Stock, days, services);
}

int Checker::evalresource(int resource, std::int64_t &maintcost) const {
    if (!p.shopon())
        return static_cast<int>(evaltype(resource).size());
    const ChainResult res = evalcar(resource);
    maintcost += static_cast<std::int64_t>(res.charged) *
                 p.cars[static_cast<std::size_t>(resource / kCarKeyBase)].Cmaint;
    return res.violations;
}

void Checker::takecar(int key, const ChainResult &res) {
    const bool unsure = unsettled.count(key) > 0;
    for (Finding f : res.findings) {
        if (unsure) {
            f.kind = Kind::note;
            f.text = "unverified, as its order numbers have too many readings: " + f.text;
        }
        r.findings.push_back(f);
    }
    const auto svc = resourceservices.find(key);
    std::vector<int> inputs;
    if (svc != resourceservices.end())
        for (int i : svc->second)
            if (r.services[static_cast<std::size_t>(i)].variant >= 0)
                inputs.push_back(i);
    for (std::size_t k = 0; k < inputs.size(); ++k)
        r.services[static_cast<std::size_t>(inputs[k])].maint = res.maint[k];
    const auto st = carstays.find(key);
    if (st != carstays.end())
        for (std::size_t k = 0; k < st->second.size(); ++k) {
            Stay &stay = r.stays[static_cast<std::size_t>(st->second[k])];
            stay.firstday = res.certain[k].first;
            stay.lastday = res.certain[k].second;
            stay.prepares =
                res.prepares[k] >= 0 ? inputs[static_cast<std::size_t>(res.prepares[k])] : -1;
        }
    maintcharged[key] = res.charged;
    const CarAttrib &attrib = p.cars[static_cast<std::size_t>(key / kCarKeyBase)];
    for (int k : res.assumed) {
        if (attrib.Mtime <= 0)
            ++assumedzero[key / kCarKeyBase];
        else
            ++assumedoutside;
        if (assumedexample.empty() && attrib.Mtime > 0) {
            const Service &s =
                r.services[static_cast<std::size_t>(inputs[static_cast<std::size_t>(k)])];
            assumedexample = carname(s.type, s.car) + " before order " +
                             std::to_string(variant(s.variant).onumber) + " (alloc line " +
                             std::to_string(s.line) + ")";
        }
    }
}

void Checker::judgeresources() {
    if (!p.shopon()) {
        for (const auto &[type, services] : resourceservices)
            for (const Finding &f : evaltype(type))
                r.findings.push_back(f);
        return;
    }
    std::set<int> cars;
    for (const auto &[key, services] : resourceservices)
        cars.insert(key);
    for (const auto &[key, stays] : carstays)
        cars.insert(key);
    for (int key : cars)
        takecar(key, evalcar(key));
}

// ---- The shop: slots per day, and the free slots a type needs ----

void Checker::checkshop() {
    r.occupancy.assign(kShopDays, 0);
    std::vector<std::vector<int>> onday(kShopDays);
    for (std::size_t k = 0; k < r.stays.size(); ++k) {
        const Stay &st = r.stays[k];
        if (!st.usable)
            continue;
        for (int d = std::max(st.firstday, 0); d <= std::min(st.lastday, kLastDay); ++d) {
            ++r.occupancy[static_cast<std::size_t>(d)];
            onday[static_cast<std::size_t>(d)].push_back(static_cast<int>(k));
        }
    }
    if (!p.shopon())
        return;
    checkslots(onday);
    checkthreshold(onday);
}

// The stay that does not fit is the first one listed beyond the capacity.
void Checker::checkslots(const std::vector<std::vector<int>> &onday) {
    const int capacity = p.glob.glmcap;
    for (int d = 0; d < kShopDays; ++d) {
        if (r.occupancy[static_cast<std::size_t>(d)] <= capacity)
            continue;
        int last = d;
        while (last + 1 < kShopDays && r.occupancy[static_cast<std::size_t>(last + 1)] > capacity)
            ++last;
        std::vector<int> lines;
        for (int k : onday[static_cast<std::size_t>(d)])
            lines.push_back(r.stays[static_cast<std::size_t>(k)].line);
        std::sort(lines.begin(), lines.end());
        const std::string when = d == last ? "day " + std::to_string(d) : period(d, last);
        violate(lines[static_cast<std::size_t>(capacity)],
                "the shop holds " + std::to_string(r.occupancy[static_cast<std::size_t>(d)]) +
                    " cars on " + when + ", above its capacity of " + std::to_string(capacity));
        d = last;
    }
}

// A type's stay needs Mcap free slots on each of its days when it is booked.
// Stays for orders that start earlier were surely booked before it; those
// for orders starting the same day may not have been, and are not counted.
void Checker::checkthreshold(const std::vector<std::vector<int>> &onday) {
    auto preparedstart = [&](const Stay &st) {
        if (st.prepares < 0)
            return -1;
        const Service &s = r.services[static_cast<std::size_t>(st.prepares)];
        if (numbers.at(variant(s.variant).onumber).readings.size() > 1)
            return -1;
        return variant(s.variant).sttime;
    };
    for (const Stay &st : r.stays) {
        const int mine = st.usable ? preparedstart(st) : -1;
        if (mine < 0)
            continue;
        const int need = p.cars[static_cast<std::size_t>(st.type)].Mcap;
        for (int d = std::max(st.firstday, 0); d <= std::min(st.lastday, kLastDay); ++d) {
            int before = 0;
            for (int k : onday[static_cast<std::size_t>(d)]) {
                const int other = preparedstart(r.stays[static_cast<std::size_t>(k)]);
                before += (other >= 0 && other < mine) ? 1 : 0;
            }
            if (p.glob.glmcap - before < need) {
                violate(st.line, carname(st.type, st.car) + "'s stay needs " +
                                     std::to_string(need) + " free shop slots on day " +
                                     std::to_string(d) + ", but stays booked before it for " +
                                     "earlier orders leave " +
                                     std::to_string(p.glob.glmcap - before));
                break;
            }
        }
    }
}

// ---- Figures ----

void Checker::addcosts() {
    Costs &c = r.costs;
    c.rent.assign(static_cast<std::size_t>(p.types) + 1, 0);
    r.rented.assign(p.variants.size(), 0);
    std::vector<int> assigned(p.variants.size(), 0);
    for (Service &s : r.services) {
        if (s.variant < 0)
            continue;
        ++assigned[static_cast<std::size_t>(s.variant)];
        const CarAttrib &a = p.cars[static_cast<std::size_t>(s.type)];
        const int days = variant(s.variant).duration();
        c.allocfixed += a.Cafix;
        c.allocdays += static_cast<std::int64_t>(a.Catd) * days;
        s.cost = static_cast<std::int64_t>(a.Catd) * days + a.Cafix +
                 (s.maint != Maint::none ? a.Cmaint : 0);
    }
    for (const auto &[key, charged] : maintcharged)
        c.maintenance += static_cast<std::int64_t>(charged) *
                         p.cars[static_cast<std::size_t>(key / kCarKeyBase)].Cmaint;
    for (std::size_t v = 0; v < p.variants.size(); ++v) {
        const OrderVariant &ov = p.variants[v];
        r.rented[v] = std::max(0, ov.entries - assigned[v]);
        c.rent[static_cast<std::size_t>(ov.reqtype)] +=
            static_cast<std::int64_t>(p.cars[static_cast<std::size_t>(ov.reqtype)].Crent) *
            ov.duration() * r.rented[v];
    }
    for (const Purchase &pu : r.purchases) {
        if (!validtype(pu.type))
            continue;
        const CarAttrib &a = p.cars[static_cast<std::size_t>(pu.type)];
        c.purchase += a.Cbuy;
        c.holding += static_cast<std::int64_t>(a.Cstock) * (p.glob.glendtime - pu.day);
    }
    c.total = c.rentsum() + c.allocfixed + c.allocdays + c.maintenance + c.purchase + c.holding;
    c.dearest = c.total;
    for (const Component &comp : components) {
        if (comp.numbers.empty())
            continue;
        if (!comp.tried)
            c.settled = false;
        else if (comp.holding > 0)
            c.dearest += comp.dearest - comp.cheapest;
    }
}

void Checker::addcounts() {
    Counts &n = r.counts;
    n.entries = p.entries();
    for (const Service &s : r.services) {
        if (s.variant < 0)
            continue;
        ++n.bycompany;
        if (p.shopon() && s.usable)
            ++(s.bought ? n.bybought : n.byown);
    }
    for (int k : r.rented)
        n.rented += k;
    for (const auto &[key, charged] : maintcharged)
        n.stays += charged;
    for (int d = 0; d < kShopDays; ++d)
        if (r.occupancy[static_cast<std::size_t>(d)] > n.busiest) {
            n.busiest = r.occupancy[static_cast<std::size_t>(d)];
            n.busiestday = d;
        }
}

// ---- Order numbers on several lines, and what the file cannot show ----

void Checker::warnnumbers() {
    for (const auto &[number, on] : numbers) {
        int lines = 0;
        std::string which;
        for (int v : on.variants) {
            lines += variant(v).orderlines;
            which += (which.empty() ? "" : "; ") + period(variant(v).sttime, variant(v).endtime) +
                     ", type " + std::to_string(variant(v).reqtype);
        }
        if (lines < 2)
            continue;
        const std::string head = "order number " + std::to_string(number) + " stands on " +
                                 std::to_string(lines) + " order lines";
        if (on.variants.size() == 1) {
            add(Kind::warning, 0,
                head +
                    " with the same days and type; they are checked as one "
                    "order of " +
                    counted(variant(on.variants[0]).entries, "car", "cars"));
            continue;
        }
        std::string outcome;
        if (on.readings.size() < 2) {
            outcome = "only one reading of its alloc and rent lines fits";
        } else {
            const Component &c = components[static_cast<std::size_t>(on.component)];
            std::string joint;
            for (int n : c.numbers)
                if (n != number)
                    joint += (joint.empty() ? " (with order " : ", ") + std::to_string(n);
            joint += joint.empty() ? "" : ", sharing cars)";
            if (!c.tried)
                outcome = "its readings" + joint +
                          " are too many to try; one is checked and its "
                          "findings are notes";
            else if (c.holding == 0)
                outcome = "no reading" + joint +
                          " holds; the findings are those of the reading "
                          "with the fewest violations";
            else if (c.holding == 1)
                outcome = "one reading" + joint + " holds" +
                          (c.inorder ? " and keeps the writer's order of lines" : "");
            else if (c.cheapest == c.dearest)
                outcome = std::to_string(c.holding) + " readings" + joint + " hold" +
                          (c.inorder ? " and keep the writer's order of lines" : "") +
                          ", all at the same cost";
            else
                outcome = std::to_string(c.holding) + " readings" + joint + " hold" +
                          (c.inorder ? " and keep the writer's order of lines" : "") +
                          ", costing " + std::to_string(c.cheapest) + " to " +
                          std::to_string(c.dearest) + "; the figures are the cheapest's";
        }
        add(Kind::warning, 0,
            head + " that differ (" + which +
                "), so the result file cannot tell their entries apart: " + outcome);
        if (on.claimed + on.rentcount > on.total)
            add(Kind::note, 0,
                "the rent lines of order " + std::to_string(number) + " count " +
                    std::to_string(on.rentcount) +
                    " entries, more than are rented: the result file's rent "
                    "groups run on across the order's lines of other types");
    }
}

void Checker::noteassumed() {
    for (const auto &[type, count] : assumedzero)
        add(Kind::note, 0,
            "type " + std::to_string(type) + "'s maintenance takes " +
                std::to_string(p.cars[static_cast<std::size_t>(type)].Mtime) +
                " days, so the result file lists none of its stays; " +
                counted(count, "is", "are") +
                " taken as booked where its allowance rule needs them");
    if (assumedoutside > 0)
        add(Kind::note, 0,
            counted(assumedoutside, "maintenance stay is", "maintenance stays are") +
                " taken as booked without a maint line, as the allowance rule "
                "needs them where they may lie outside the horizon's " +
                period(p.glob.glsttime, p.glob.glendtime) +
                ", the only days whose stays the result file lists (first: " + assumedexample +
                ")");
}

Report Checker::run() {
    for (const auto &[number, variants] : p.byonumber) {
        OrderNumber &on = numbers[number];
        on.onumber = number;
        on.variants = variants;
    }
    readbuys();
    readallocs();
    readrents();
    readmaints();
    orderbounds();
    for (auto &[number, on] : numbers) {
        const bool countfits = checkcount(on);
        const bool typesfit = checkalloctypes(on);
        findreadings(on);
        if (on.readings.empty()) {
            if (typesfit && countfits)
                violate(on.lines.empty() ? 0 : on.lines.back(),
                        "the alloc and rent lines of order " + std::to_string(number) +
                            " fit none of the ways its order lines can be served");
            Reading fallback;
            for (int i : on.allocs) {
                int pick = 0;
                for (std::size_t v = 0; v < on.variants.size(); ++v)
                    if (variant(on.variants[v])
                            .accepts(r.services[static_cast<std::size_t>(i)].type)) {
                        pick = static_cast<int>(v);
                        break;
                    }
                fallback.variantof.push_back(pick);
            }
            on.readings.push_back(fallback);
        }
        apply(on, on.readings[0]);
    }
    formcomponents();
    for (Component &c : components)
        settle(c);
    judgeresources();
    checkshop();
    addcosts();
    addcounts();
    warnnumbers();
    noteassumed();
    return std::move(r);
}

} // namespace

Report checkplan(const Problem &problem, const ResultPlan &plan) {
    Checker checker(problem, plan);
    return checker.run();
}

} // namespace fleetcheck
