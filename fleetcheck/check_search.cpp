// When the joint readings of repeated order numbers are too many to try one
// by one, a search looks for one under which every car's orders hold. Each
// car's own lines keep only the readings under which that car holds; a car
// with one such line leaves its choice to the flow that places the lines on
// the orders' entries, and cars with several lines are tried in turn.
#include "checker.h"

#include <algorithm>
#include <limits>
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

// Two orders on one car clash when the later one (by start, then end)
// starts before the earlier one ends: a car is free again on an end day.
bool clash(std::pair<int, int> a, std::pair<int, int> b) {
    if (b < a)
        std::swap(a, b);
    return b.first < a.second;
}

} // namespace

// The planner's own reading keeps the writer's order: each type's alloc
// lines come by start day. So readings in that order are searched first, and
// only when none of them holds are all readings searched.
void Checker::search(Component &c) {
    c.tried = false;
    Found found = searchreadings(c, true);
    if (found == Found::reading) {
        c.holding = 1;
        c.inorder = true;
        return;
    }
    c.decided = true;
    found = searchreadings(c, false);
    if (found == Found::reading) {
        c.holding = 1;
        return;
    }
    if (found == Found::brokencar) {
        c.holding = 0;
        return;
    }
    std::string which;
    int last = 0;
    for (int n : c.numbers) {
        which += (which.empty() ? "" : ", ") + std::to_string(n);
        if (!numbers[n].lines.empty())
            last = std::max(last, numbers[n].lines.back());
    }
    if (found == Found::undecided) {
        undecidedresources.insert(c.resources.begin(), c.resources.end());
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

// One reading under which every car of the component holds and the lines
// fit the orders' entries and rent lines; `inorder` keeps to readings in the
// writer's order of lines.
Found Checker::searchreadings(Component &c, bool inorder) {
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
    long steps = 0; // of the search over cars, once each car's readings are known
    bool broken = false;
    std::vector<Unit> units;
    for (auto &entry : lineson) {
        const int resource = entry.first; // named, not bound: lambdas below use them
        std::vector<int> &lines = entry.second;
        std::sort(lines.begin(), lines.end(), [&](int a, int b) {
            const int la = r.services[static_cast<std::size_t>(a)].line;
            const int lb = r.services[static_cast<std::size_t>(b)].line;
            return inorder ? la < lb
                           : std::make_tuple(numberof(a), la) < std::make_tuple(numberof(b), lb);
        });
        Unit u{resource, lines, {}, {}};
        bool unitdecided = true;
        long steps = 0;
        std::vector<int> number(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
            number[k] = numberof(lines[k]);
        std::vector<int> chosen(lines.size());       // variant per line
        std::vector<std::size_t> at(lines.size());   // its index among the number's variants
        std::vector<int> used(p.variants.size(), 0); // per variant: lines of this car on it
        int tried = 0;
        int fewest = -1;
        // With the shop on a car serves one order at a time from its purchase
        // day: a line that breaks this beside the car's other lines is not tried.
        std::vector<std::pair<int, int>> fixed;
        int from = std::numeric_limits<int>::min();
        if (p.shopon()) {
            for (int i : resourceservices[resource]) {
                const Service &s = r.services[static_cast<std::size_t>(i)];
                if (s.variant >= 0 && std::find(lines.begin(), lines.end(), i) == lines.end())
                    fixed.push_back({variant(s.variant).sttime, variant(s.variant).endtime});
            }
            if (const auto b = boughtcar.find(resource); b != boughtcar.end())
                from = r.purchases[static_cast<std::size_t>(b->second)].day;
        }
        auto fitsbeside = [&](const OrderVariant &ov, const std::vector<int> &chosen, std::size_t k,
                              const std::vector<std::pair<int, int>> &fixed) {
            if (!p.shopon())
                return true;
            if (ov.sttime < from)
                return false;
            const std::pair<int, int> mine{ov.sttime, ov.endtime};
            for (const std::pair<int, int> &other : fixed)
                if (clash(mine, other))
                    return false;
            for (std::size_t j = 0; j < k; ++j)
                if (clash(mine, {variant(chosen[j]).sttime, variant(chosen[j]).endtime}))
                    return false;
            return true;
        };
        // The car's lines read as `chosen`: kept when the car holds.
        auto judge = [&]() {
            ++tried;
            std::int64_t maintcost = 0;
            const int violations = evalresource(resource, maintcost);
            if (violations == 0)
                u.options.push_back(chosen);
            else if (fewest < 0 || violations < fewest) {
                fewest = violations;
                u.fewest = chosen;
            }
        };
        auto walk = [&](auto &&self, std::size_t k) -> void {
            if (!unitdecided)
                return;
            if (++steps > kMaxUnitSteps || tried == kMaxUnitOptions) {
                unitdecided = false;
                return;
            }
            if (k == lines.size()) {
                for (std::size_t j = 0; j < lines.size(); ++j)
                    r.services[static_cast<std::size_t>(lines[j])].variant = chosen[j];
                judge();
                return;
            }
            const OrderNumber &on = numbers[number[k]];
            const int type = r.services[static_cast<std::size_t>(lines[k])].type;
            const bool same = !inorder && k > 0 && number[k - 1] == number[k];
            const auto &[low, high] = allocbounds[static_cast<std::size_t>(lines[k])];
            for (std::size_t v = same ? at[k - 1] : 0; v < on.variants.size(); ++v) {
                const int gv = on.variants[v];
                if (!variant(gv).accepts(type) ||
                    used[static_cast<std::size_t>(gv)] == variant(gv).entries ||
                    !fitsbeside(variant(gv), chosen, k, fixed))
                    continue;
                const int start = variant(gv).sttime;
                if (inorder && (start < low || start > high ||
                                (k > 0 && start < variant(chosen[k - 1]).sttime)))
                    continue;
                chosen[k] = gv;
                at[k] = v;
                ++used[static_cast<std::size_t>(gv)];
                self(self, k + 1);
                --used[static_cast<std::size_t>(gv)];
            }
        };
        // All readings of a car's lines, with the shop on: its orders taken
        // one after another by start day, the car's own lines among them, so
        // that an overlap, or an order that needs a stay where none is listed
        // and none can be hidden, ends a whole branch at once. What a branch
        // might still pass is judged in full at its end.
        auto timeline = [&]() {
            const CarAttrib &attrib = p.cars[static_cast<std::size_t>(resource / kCarKeyBase)];
            const int length = attrib.Mtime;
            std::vector<int> staydays;
            if (const auto st = carstays.find(resource); st != carstays.end())
                for (int k : st->second)
                    staydays.push_back(plan.maints[static_cast<std::size_t>(k)].c);
            const int shifts =
                (length >= 2 && !staydays.empty() &&
                 *std::min_element(staydays.begin(), staydays.end()) == p.glob.glsttime)
                    ? length
                    : 1;
            auto staylisted = [&](int from, int to) {
                for (int day : staydays)
                    for (int shift = 0; shift < shifts; ++shift)
                        if (length > 0 && day - shift >= from && day - shift + length - 1 <= to)
                            return true;
                return false;
            };
            auto hideable = [&](int from, int to) {
                if (length <= 0)
                    return true;
                if (attrib.Mcap > p.glob.glmcap || to - from + 1 < length)
                    return false;
                return from + length - 1 < p.glob.glsttime ||
                       to - length + 1 + (shifts - 1) > p.glob.glendtime;
            };
            // A listed stay overlaps the order under every shift the car's
            // dates allow.
            auto stayinside = [&](int st, int et) {
                if (length <= 0)
                    return false;
                for (int shift = 0; shift < shifts; ++shift) {
                    bool overlapped = false;
                    for (int day : staydays)
                        overlapped =
                            overlapped || (day - shift < et && st <= day - shift + length - 1);
                    if (!overlapped)
                        return false;
                }
                return !staydays.empty();
            };
            std::sort(fixed.begin(), fixed.end());
            std::map<int, std::vector<std::size_t>> linesof; // number -> positions in `lines`
            for (std::size_t k = 0; k < lines.size(); ++k)
                linesof[number[k]].push_back(k);
            std::map<int, std::size_t> taken;           // number -> its lines given an order so far
            std::map<int, std::vector<int>> startorder; // number -> its variants by start day
            for (const auto &[n, positions] : linesof) {
                std::vector<int> &bystart = startorder[n];
                bystart = numbers[n].variants;
                std::sort(bystart.begin(), bystart.end(),
                          [&](int a, int b) { return variant(a).sttime < variant(b).sttime; });
            }
            using Key = std::tuple<int, int, int>;
            auto step = [&](auto &&self, std::size_t nextfixed, Key last, int busy,
                            int left) -> void {
                if (!unitdecided)
                    return;
                if (++steps > kMaxUnitSteps || tried == kMaxUnitOptions) {
                    unitdecided = false;
                    return;
                }
                auto serve = [&](int st, int et, Key key, std::size_t fixedafter) {
                    if (st < busy || st < from || stayinside(st, et))
                        return;
                    const int days = et - st;
                    const bool listed = staylisted(busy, st - 1);
                    const bool needs = left < days && left != attrib.Utime;
                    if (needs && !listed && !hideable(busy, st - 1))
                        return;
                    const int after = std::max((listed || needs ? attrib.Utime : left) - days, 0);
                    self(self, fixedafter, key, et, after);
                };
                bool done = nextfixed == fixed.size();
                for (const auto &[n, positions] : linesof)
                    done = done && taken[n] == positions.size();
                if (done) {
                    judge();
                    return;
                }
                const bool hasfixed = nextfixed < fixed.size();
                if (hasfixed)
                    serve(fixed[nextfixed].first, fixed[nextfixed].second,
                          Key{fixed[nextfixed].first, fixed[nextfixed].second, -1}, nextfixed + 1);
                for (const auto &[n, positions] : linesof) {
                    std::size_t &count = taken[n];
                    if (count == positions.size())
                        continue;
                    const std::size_t k = positions[count];
                    const std::vector<int> &bystart = startorder[n];
                    const auto first =
                        std::lower_bound(bystart.begin(), bystart.end(), std::max(busy, from),
                                         [&](int gv, int day) { return variant(gv).sttime < day; });
                    for (auto it = first; it != bystart.end(); ++it) {
                        const int gv = *it;
                        const OrderVariant &ov = variant(gv);
                        const Key key{ov.sttime, ov.endtime, gv};
                        if (!ov.accepts(r.services[static_cast<std::size_t>(lines[k])].type) ||
                            used[static_cast<std::size_t>(gv)] == ov.entries || key < last ||
                            (hasfixed &&
                             std::pair<int, int>{ov.sttime, ov.endtime} >= fixed[nextfixed]))
                            continue;
                        chosen[k] = gv;
                        r.services[static_cast<std::size_t>(lines[k])].variant = gv;
                        ++used[static_cast<std::size_t>(gv)];
                        ++count;
                        serve(ov.sttime, ov.endtime, key, nextfixed);
                        --count;
                        --used[static_cast<std::size_t>(gv)];
                    }
                }
            };
            step(step, 0, Key{std::numeric_limits<int>::min(), 0, 0},
                 from == std::numeric_limits<int>::min() ? 0 : from, attrib.Utime);
        };
        if (!inorder && p.shopon())
            timeline();
        else
            walk(walk, 0);
        // A car left undecided does not stop the others: one that breaks
        // under every reading of its lines settles the verdict.
        if (!unitdecided) {
            c.decided = false;
            continue;
        }
        const std::vector<int> &keep = u.options.empty() ? u.fewest : u.options.front();
        for (std::size_t j = 0; j < keep.size(); ++j)
            r.services[static_cast<std::size_t>(lines[j])].variant = keep[j];
        broken = broken || u.options.empty();
        units.push_back(u);
    }
    if (broken)
        return inorder ? Found::none : Found::brokencar;
    if (!c.decided)
        return Found::undecided;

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
    // Cars with fewest readings first; each still untried car's lines may
    // take any order some reading of it gives them, which a choice so far
    // must leave room for.
    std::sort(branched.begin(), branched.end(),
              [](const Unit *a, const Unit *b) { return a->options.size() < b->options.size(); });
    std::vector<std::vector<std::vector<int>>> loosened(branched.size());
    for (std::size_t b = 0; b < branched.size(); ++b)
        for (std::size_t j = 0; j < branched[b]->services.size(); ++j) {
            std::vector<int> choices;
            for (const std::vector<int> &option : branched[b]->options)
                choices.push_back(localof.at(option[j]));
            std::sort(choices.begin(), choices.end());
            choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
            loosened[b].push_back(choices);
        }
    auto relaxedfits = [&](const PlacementProblem &pp, std::size_t from) {
        PlacementProblem relaxed = pp;
        for (std::size_t b = from; b < branched.size(); ++b)
            relaxed.choices.insert(relaxed.choices.end(), loosened[b].begin(), loosened[b].end());
        for (std::pair<int, int> &bound : relaxed.bounds)
            bound.first = std::max(bound.first, 0);
        return placelines(relaxed).has_value();
    };
    std::vector<std::size_t> pick(branched.size(), 0);
    bool reached = false;
    auto tryall = [&](auto &&self, std::size_t k, PlacementProblem &pp) -> void {
        if (reached || !c.decided)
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
            reached = true;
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
        for (std::size_t o = 0; o < branched[k]->options.size() && !reached; ++o) {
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
            if (!fits || !relaxedfits(next, k + 1))
                continue;
            pick[k] = o;
            self(self, k + 1, next);
        }
    };
    tryall(tryall, 0, base);
    if (reached)
        return Found::reading;
    return c.decided ? Found::none : Found::undecided;
}

} // namespace fleetcheck::detail
