/*
 * Turns a plan into a Report by reading its lines into records, choosing a reading for each order
 * number, then judging cars and shop under the readings applied. checkplan builds one Checker per
 * call, and run drives it through steps that share its members, so their order matters. Each
 * number has a reading applied before components are formed and settled, and costs and counts are
 * added only after the evaluation is merged.
 */
#include "check.h"

#include <algorithm>

#include "checker.h"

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

namespace detail {

Report Checker::run() {
    for (const auto &[number, variants] : p.byonumber) {
        OrderNumber &on = numbers[number];
        on.onumber = number;
        on.variants = variants;
        for (int v : variants)
            on.total += p.variants[static_cast<std::size_t>(v)].entries;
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
            if (typesfit && countfits && on.unplaced.empty())
                violate(on.lines.empty() ? 0 : on.lines.back(),
                        "the alloc and rent lines of order " + std::to_string(number) +
                            " fit none of the ways its order lines can be served");
            // With no reading found, each alloc line takes the first variant that accepts its car
            // type, or position 0 when none does, so that readings[0] exists for the apply below.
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
    // This may leave other readings applied than settling did. Findings stay in the Evaluation
    // until one is chosen, so those of discarded trials never reach the report.
    Evaluation ev = tryalternatives(evaluate());
    r.findings.insert(r.findings.end(), ev.findings.begin(), ev.findings.end());
    r.findings.insert(r.findings.end(), ev.shop.begin(), ev.shop.end());
    r.undecided = undecided;
    r.undecided.insert(r.undecided.end(), ev.undecided.begin(), ev.undecided.end());
    addcosts();
    addcounts();
    warnnumbers();
    noteassumed();
    return std::move(r);
}

} // namespace detail

Report checkplan(const Problem &problem, const ResultPlan &plan) {
    detail::Checker checker(problem, plan);
    return checker.run();
}

} // namespace fleetcheck
