#include "planrun.h"

#include <cstring>
#include <memory>

#include "company.h"
#include "progress.h"

namespace {

std::unique_ptr<companyclass> loadplanner(const std::string &problem) {
    if (problem.size() > static_cast<std::size_t>(kMaxFileName))
        throw InputError("The problem file name " + problem + " is longer than " +
                         std::to_string(kMaxFileName) + " characters.");
    auto planner = std::make_unique<companyclass>();
    std::memcpy(planner->FileName, problem.c_str(), problem.size() + 1);
    planner->filereader.ReadFile(planner->FileName, planner->glob, planner->carsdata,
                                 planner->tempsolution.OrderList, planner->subs);
    planner->filereader.ReadFile(planner->FileName, planner->glob, planner->carsdata,
                                 planner->bestsolution.OrderList, planner->subs);
    return planner;
}

Figures figuresof(companyclass &planner, const std::string &text) {
    Asolution &plan = planner.bestsolution;
    Figures figures;
    figures.total = plan.totalcost;
    figures.rent = plan.totalcost1;
    figures.fleet = plan.totalcost2;
    OrderListClass &list = plan.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext())
        figures.rented += list.Current->alloc ? 0 : 1;
    for (int t = 1; t <= plan.numofbuy[0]; ++t)
        figures.carsbought += plan.numofbuy[t];
    for (std::size_t at = text.find("maint("); at != std::string::npos;
         at = text.find("maint(", at + 1))
        ++figures.stays;
    return figures;
}

} // namespace

int checkproblem(const std::string &problem) {
    return loadplanner(problem)->bestsolution.OrderList.getnumorder();
}

PlanOutcome planproblem(const std::string &problem, const Combination &combination,
                        long limitmillis) {
    std::unique_ptr<companyclass> planner = loadplanner(problem);
    planner->size = combination.window;
    planner->type = combination.search;
    planner->buytype = combination.buy;
    PlanOutcome outcome;
    const long start = clockmillis();
    planner->stopat(limitmillis >= 0 ? start + limitmillis : 0);
    try {
        planner->Plan(combination.substitution);
    } catch (const PlanningStopped &) {
        outcome.stopped = true;
        outcome.figures.millis = clockmillis() - start;
        return outcome;
    }
    const long end = clockmillis();
    outcome.text = planner->FormatOutput(planner->bestsolution);
    outcome.figures = figuresof(*planner, outcome.text);
    outcome.figures.millis = end - start;
    return outcome;
}
