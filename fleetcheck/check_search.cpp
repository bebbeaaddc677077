// When the joint readings of repeated order numbers are too many to try one
// by one, a search looks for one under which every car's orders hold. Each
// car's own lines keep only the readings under which that car holds; a car
// with one such line leaves its choice to the flow that places the lines on
// the orders' entries, and cars with several lines are tried in turn.
#include "checker.h"

#include <algorithm>
#include <tuple>

#include "placement.h"

namespace fleetcheck::detail {

namespace {

// A car (or a type with the shop off) and the component's lines on it.
struct Unit {
    int resource = 0;
    std::vector<int> services;             // by order number, then line
    std::vector<std::vector<int>> options; // readings that hold: a variant per line
    std::vector<int> fewest;               // the reading with fewest violations
};

} // namespace

void Checker::search(Component &c) {
    c.tried = false;
    std::map<int, std::vector<int>> lineson; // resource -> its lines of the component
    std::vector<int> loose;                  // lines that name no car of the plan
    for (int n : c.numbers)
        for (int i : numbers[n].allocs) {
            const Service &s = r.services[static_cast<std::size_t>(i)];
            if (s.usable)
                lineson[resourceof(s)].push_back(i);
            else
                loose.push_back(i);
        }
    auto numberof = [&](int i) {
        return variant(r.services[static_cast<std::size_t>(i)].variant).onumber;
    };
    long steps = 0;
    bool broken = false;
    std::vector<Unit> units;
    for (auto &[resource, lines] : lineson) {
        std::sort(lines.begin(), lines.end(), [&](int a, int b) {
            return std::make_tuple(numberof(a), r.services[static_cast<std::size_t>(a)].line) <
                   std::make_tuple(numberof(b), r.services[static_cast<std::size_t>(b)].line);
        });
        Unit u{resource, lines, {}, {}};
        std::vector<int> number(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
            number[k] = numberof(lines[k]);
        std::vector<int> chosen(lines.size());     // variant per line
        std::vector<std::size_t> at(lines.size()); // its index among the number's variants
        std::map<int, int> used;                   // variant -> lines of this car on it
        int tried = 0;
        int fewest = -1;
        auto walk = [&](auto &&self, std::size_t k) -> void {
            if (!c.decided)
                return;
            if (++steps > kMaxSteps || tried == kMaxUnitOptions) {
                c.decided = false;
                return;
            }
            if (k == lines.size()) {
                ++tried;
                for (std::size_t j = 0; j < lines.size(); ++j)
                    r.services[static_cast<std::size_t>(lines[j])].variant = chosen[j];
                std::int64_t maintcost = 0;
                const int violations = evalresource(resource, maintcost);
                if (violations == 0)
                    u.options.push_back(chosen);
                else if (fewest < 0 || violations < fewest) {
                    fewest = violations;
                    u.fewest = chosen;
                }
                return;
            }
            const OrderNumber &on = numbers[number[k]];
            const int type = r.services[static_cast<std::size_t>(lines[k])].type;
            const bool same = k > 0 && number[k - 1] == number[k];
            for (std::size_t v = same ? at[k - 1] : 0; v < on.variants.size(); ++v) {
                const int gv = on.variants[v];
                if (!variant(gv).accepts(type) || used[gv] == variant(gv).entries)
                    continue;
                chosen[k] = gv;
                at[k] = v;
                ++used[gv];
                self(self, k + 1);
                --used[gv];
            }
        };
        walk(walk, 0);
        if (!c.decided)
            break;
        const std::vector<int> &keep = u.options.empty() ? u.fewest : u.options.front();
        for (std::size_t j = 0; j < keep.size(); ++j)
            r.services[static_cast<std::size_t>(lines[j])].variant = keep[j];
        broken = broken || u.options.empty();
        units.push_back(u);
    }
    if (broken && c.decided) {
        c.holding = 0; // some car breaks under every reading of its lines
        return;
    }
    if (!c.decided) {
        std::string which;
        for (int n : c.numbers)
            which += (which.empty() ? "" : ", ") + std::to_string(n);
        undecided.push_back("order numbers " + which +
                            " stand on several order lines in too many ways to decide whether "
                            "some reading of their alloc and rent lines holds");
        return;
    }

    // The orders of the component as one placement; fixed and tried cars
    // take their entries out of it, the rest are its lines.
    PlacementProblem base = placement(c.numbers);
    std::map<int, int> localof; // variant -> order of the placement
    {
        int local = 0;
        for (int n : c.numbers)
            for (int v : numbers[n].variants)
                localof[v] = local++;
    }
    base.choices.clear();
    std::vector<int> flowlines;
    std::vector<const Unit *> branched;
    auto take = [&](PlacementProblem &pp, int v, int delta) {
        const int o = localof.at(v);
        pp.room[static_cast<std::size_t>(o)] -= delta;
        auto &bound = pp.bounds[static_cast<std::size_t>(pp.groupof[static_cast<std::size_t>(o)])];
        bound.first -= delta;
        bound.second -= delta;
    };
    for (const Unit &u : units) {
        if (u.options.size() == 1) {
            for (int v : u.options.front())
                take(base, v, 1);
        } else if (u.services.size() == 1) {
            std::vector<int> choices;
            for (const std::vector<int> &option : u.options)
                choices.push_back(localof.at(option.front()));
            std::sort(choices.begin(), choices.end());
            choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
            base.choices.push_back(choices);
            flowlines.push_back(u.services.front());
        } else {
            branched.push_back(&u);
        }
    }
    for (int i : loose) {
        std::vector<int> choices;
        for (int v : numbers[numberof(i)].variants)
            if (variant(v).accepts(r.services[static_cast<std::size_t>(i)].type))
                choices.push_back(localof.at(v));
        base.choices.push_back(choices);
        flowlines.push_back(i);
    }
    std::vector<std::size_t> pick(branched.size(), 0);
    bool found = false;
    auto tryall = [&](auto &&self, std::size_t k, PlacementProblem &pp) -> void {
        if (found || !c.decided)
            return;
        if (++steps > kMaxSteps) {
            c.decided = false;
            return;
        }
        if (k == branched.size()) {
            for (std::pair<int, int> &bound : pp.bounds)
                bound.first = std::max(bound.first, 0);
            const auto placed = placelines(pp);
            if (!placed)
                return;
            found = true;
            std::map<int, int> variantof; // order of the placement -> variant
            for (const auto &[v, o] : localof)
                variantof[o] = v;
            for (std::size_t j = 0; j < flowlines.size(); ++j)
                r.services[static_cast<std::size_t>(flowlines[j])].variant =
                    variantof.at((*placed)[j]);
            for (std::size_t b = 0; b < branched.size(); ++b)
                for (std::size_t j = 0; j < branched[b]->services.size(); ++j)
                    r.services[static_cast<std::size_t>(branched[b]->services[j])].variant =
                        branched[b]->options[pick[b]][j];
            return;
        }
        for (std::size_t o = 0; o < branched[k]->options.size() && !found; ++o) {
            PlacementProblem next = pp;
            bool fits = true;
            for (int v : branched[k]->options[o]) {
                take(next, v, 1);
                const int local = localof.at(v);
                fits = fits && next.room[static_cast<std::size_t>(local)] >= 0 &&
                       next.bounds[static_cast<std::size_t>(
                                       next.groupof[static_cast<std::size_t>(local)])]
                               .second >= 0;
            }
            if (!fits)
                continue;
            pick[k] = o;
            self(self, k + 1, next);
        }
    };
    tryall(tryall, 0, base);
    if (found) {
        c.holding = 1;
        return;
    }
    std::string which;
    int last = 0;
    for (int n : c.numbers) {
        which += (which.empty() ? "" : ", ") + std::to_string(n);
        if (!numbers[n].lines.empty())
            last = std::max(last, numbers[n].lines.back());
    }
    if (!c.decided) {
        undecided.push_back("order numbers " + which +
                            " stand on several order lines in too many ways to decide whether "
                            "some reading of their alloc and rent lines holds");
        return;
    }
    c.holding = 0;
    violate(last, "under every reading of the alloc and rent lines of order numbers " + which +
                      " that keeps each car's orders apart and maintained, some order gets more "
                      "cars than it has entries or the rent lines count its rented entries "
                      "wrongly");
}

} // namespace fleetcheck::detail
