// Each order number served exactly once per entry, and the readings of
// numbers that stand on several order lines.
#include "checker.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "placement.h"
#include "text.h"

namespace fleetcheck::detail {

// Where every line of a number requests one type, each unserved entry stands
// on exactly one rent line. Across types the writer's rent groups may run on
// into the next line of the same number and count an entry twice, so there
// only too few is wrong.
bool Checker::checkcount(OrderNumber &on) {
    const int total = on.total;
    bool onetype = true;
    for (int v : on.variants) {
        onetype = onetype && variant(v).reqtype == variant(on.variants[0]).reqtype;
    }
    std::sort(on.lines.begin(), on.lines.end());
    const std::string name = "order " + std::to_string(on.onumber);
    if (on.claimed > total || (onetype && on.claimed + on.rentcount > total)) {
        // The line that first takes the count past the entries ordered.
        std::map<int, int> weight;
        for (int line : on.alloclines)
            weight[line] = 1;
        for (int k : on.rents)
            weight[plan.rents[static_cast<std::size_t>(k)].line] =
                onetype ? plan.rents[static_cast<std::size_t>(k)].c : 0;
        std::int64_t served = 0;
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
// A flow first tells whether any way exists, so the walk is spared numbers
// that have none; a walk that runs too long stops as too many.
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
    placeorreport(on);
    if (!on.placeable)
        return;
    if (static_cast<long>(n) > kMaxSteps) {
        on.toomany = true;
        return;
    }
    std::vector<int> chosen(n, 0);
    std::vector<int> assigned(on.variants.size(), 0);
    long steps = 0;
    auto same = [&](std::size_t k) {
        const Service &x = r.services[static_cast<std::size_t>(on.allocs[k])];
        const Service &y = r.services[static_cast<std::size_t>(on.allocs[k - 1])];
        return x.type == y.type && x.car == y.car;
    };
    auto walk = [&](auto &&self, std::size_t k) -> void {
        if (on.toomany)
            return;
        if (++steps > kMaxSteps) {
            on.toomany = true;
            return;
        }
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
    walk(walk, 0);
    if (on.toomany && on.readings.empty()) {
        // Stopped before the first reading: keep the flow's, which fits the counts.
        Reading found{placelines(placement({on.onumber})).value(), 0};
        found.cost = readingcost(on, found.variantof);
        on.readings.push_back(found);
    }
}

// The number's orders, per requested type, take between the least and the
// most alloc lines that leave its rent lines true: with rent lines of a type
// its rented entries are at least one and at most what those lines count;
// without any, none of its entries is rented. With one requested type the
// count of every line is checked on its own.
PlacementProblem Checker::placement(const std::vector<int> &numbersof) const {
    PlacementProblem pp;
    for (int number : numbersof) {
        const OrderNumber &on = numbers.at(number);
        const int firstorder = static_cast<int>(pp.room.size());
        std::map<int, std::pair<int, int>> groups; // requested type -> (group, entries)
        for (int v : on.variants) {
            const auto [it, fresh] = groups.try_emplace(
                variant(v).reqtype, std::pair<int, int>{static_cast<int>(pp.bounds.size()), 0});
            if (fresh)
                pp.bounds.push_back({0, 0});
            it->second.second += variant(v).entries;
            pp.room.push_back(variant(v).entries);
            pp.groupof.push_back(it->second.first);
        }
        std::map<int, std::int64_t> listed;
        for (int k : on.rents)
            listed[plan.rents[static_cast<std::size_t>(k)].a] +=
                plan.rents[static_cast<std::size_t>(k)].c;
        for (const auto &[type, group] : groups) {
            const auto &[g, entries] = group;
            auto &bound = pp.bounds[static_cast<std::size_t>(g)];
            if (groups.size() == 1)
                bound = {0, entries};
            else if (listed.count(type) == 0)
                bound = {entries, entries};
            else
                bound = {static_cast<int>(std::max<std::int64_t>(0, entries - listed[type])),
                         entries - 1};
        }
        for (int i : on.allocs) {
            std::vector<int> choices;
            for (std::size_t v = 0; v < on.variants.size(); ++v)
                if (variant(on.variants[v]).accepts(r.services[static_cast<std::size_t>(i)].type))
                    choices.push_back(firstorder + static_cast<int>(v));
            pp.choices.push_back(choices);
        }
    }
    return pp;
}

// Whether some reading gives every alloc line of the number an order; when
// none does, the lines that no reading can place are violations of their own.
void Checker::placeorreport(OrderNumber &on) {
    PlacementProblem pp = placement({on.onumber});
    on.placeable = placelines(pp).has_value();
    if (on.placeable || on.allocs.size() > kMaxPlacedLines)
        return;
    for (std::size_t k = 0; k < on.allocs.size(); ++k) {
        const std::vector<int> choices = pp.choices[k];
        bool fits = false;
        for (std::size_t c = 0; c < choices.size() && !fits; ++c) {
            pp.choices[k] = {choices[c]};
            fits = placelines(pp).has_value();
        }
        pp.choices[k] = choices;
        if (fits)
            continue;
        const Service &s = r.services[static_cast<std::size_t>(on.allocs[k])];
        on.unplaced.push_back(s.line);
        violate(s.line, "no reading of the alloc and rent lines of order " +
                            std::to_string(on.onumber) +
                            " gives this line one of the order's lines that type " +
                            std::to_string(s.type) +
                            " may serve: those are taken by its other lines, or its rent lines "
                            "leave them unrented");
    }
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
        if (on.readings.size() < 2 && !on.toomany)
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
        search(c);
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
    if (chosen.holding > 0) {
        c.alternatives.push_back(best);
        for (const std::vector<std::size_t> &other : chosen.some)
            if (other != best)
                c.alternatives.push_back(other);
    }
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

} // namespace fleetcheck::detail
