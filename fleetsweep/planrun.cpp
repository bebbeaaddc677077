#include "planrun.h"

#include <memory>

#include "company.h"
#include "progress.h"

namespace {

// The answers as the dialogue would take them, with no result file: the
// sweep writes only the cheapest plan, itself.
Answers answersof(const std::string &problem, const Combination &c) {
    Answers answers;
    answers.problem = problem;
    answers.size = c.window;
    answers.type = c.search;
    answers.subschar = c.substitution;
    answers.buytype = c.buy;
    return answers;
}

std::unique_ptr<companyclass> quietplanner() {
    auto planner = std::make_unique<companyclass>();
    planner->showprogress = false; // one line of the sweep's own stands for all
    return planner;
}

} // namespace

int checkproblem(const std::string &problem) {
    const std::unique_ptr<companyclass> planner = quietplanner();
    planner->Load(answersof(problem, Combination{}));
    return planner->bestsolution.OrderList.getnumorder();
}

PlanOutcome planproblem(const std::string &problem, const Combination &combination,
                        long limitmillis) {
    const std::unique_ptr<companyclass> planner = quietplanner();
    planner->planlimit = limitmillis;
    PlanOutcome outcome;
    try {
        outcome.figures = planner->Solve(answersof(problem, combination));
    } catch (const PlanningStopped &) {
        outcome.stopped = true;
        outcome.figures.millis = clockmillis() - planner->planstart;
        return outcome;
    }
    outcome.text = planner->FormatOutput(planner->bestsolution);
    return outcome;
}
