/*
 * Turns the planner's best plan into the figures reported to the operator. One walk over the order
 * list yields a row per entry, replaying each car's allowance to find its maintenance stays; the
 * cost parts and the counts are then summed from those rows, purchases from the plan's newcars
 * records. The three plan totals are copied from the plan, not added up here, so they and the cost
 * parts are computed independently.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "company.h"

namespace {

// Bought cars take the positions after a type's own cars.
bool isbought(const companyclass &planner, const Asolution &plan, const ACar &car) {
    // Stock already includes the bought cars: with a Stock of 5 and 2 bought, cars 4 and 5 are the
    // bought ones.
    const int bought = plan.newcars[car.CarID][0].LeftTime;
    return car.number > planner.carsdata[car.CarID].Stock - bought;
}

// Every entry in list order, which is the order the allocation pass serves
// them in. Each car starts from full allowance, and with the shop on a car
// short of allowance for an entry is maintained just before it, as the pass
// does it; this counts the stays the result file cannot list too (outside
// the horizon, or of no days).
std::vector<EntryRow> entryrows(companyclass &planner, Asolution &plan) {
    std::vector<EntryRow> rows;
    std::map<std::pair<int, int>, CarStatType> cars;
    OrderListClass &list = plan.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct *entry = list.Current;
        EntryRow row;
        row.order = entry->onumber;
        row.index = entry->index;
        row.start = entry->sttime;
        row.end = entry->endtime;
        row.requested = entry->car[1];
        if (!entry->alloc) {
            row.rented = true;
            // Widened before multiplying, so that a long rental cannot overflow an int.
            row.cost =
                static_cast<std::int64_t>(planner.carsdata[row.requested].Crent) * row.days();
            rows.push_back(row);
            continue;
        }
        const ACar &serving = entry->allocatedcar;
        const CarAttrib &attrib = planner.carsdata[serving.CarID];
        row.type = serving.CarID;
        row.car = serving.number;
        row.bought = isbought(planner, plan, serving) ? 1 : 0;
        // Inserts a full allowance only the first time a car appears; later entries get the same
        // state back, which is why the list order matters.
        CarStatType &car =
            cars.try_emplace({row.type, row.car}, CarStatType{attrib.Utime, 0, 0}).first->second;
        // Asked before this entry's days are taken off, since the answer depends on what the
        // earlier entries left.
        row.maintained =
            plan.maintshop.Maintenance && planner.needsmaintenance(car, row.type, row.days());
        if (row.maintained)
            car.LeftTime = attrib.Utime;
        // With a Utime of 10 and 3 days left, a 5-day entry leaves 5 after maintenance; with the
        // shop off it leaves 0, as the allowance never goes negative.
        car.LeftTime = std::max(car.LeftTime - row.days(), 0);
        row.cost = static_cast<std::int64_t>(attrib.Catd) * row.days() + attrib.Cafix +
                   (row.maintained ? attrib.Cmaint : 0);
        rows.push_back(row);
    }
    return rows;
}

// Splits the same terms that entryrows adds into each row's cost, so a change to one formula must
// be made in both.
CostParts costparts(const companyclass &planner, const Asolution &plan,
                    const std::vector<EntryRow> &rows) {
    const int types = planner.carsdata[0].RType;
    CostParts costs;
    costs.rent.assign(static_cast<std::size_t>(types) + 1, 0);
    for (const EntryRow &row : rows) {
        if (row.rented) {
            costs.rent[static_cast<std::size_t>(row.requested)] += row.cost;
            continue;
        }
        const CarAttrib &attrib = planner.carsdata[row.type];
        costs.allocfixed += attrib.Cafix;
        costs.allocdays += static_cast<std::int64_t>(attrib.Catd) * row.days();
        if (row.maintained)
            costs.maintenance += attrib.Cmaint;
    }
    for (int k = 1; k <= types; ++k)
        for (int j = 1; j <= plan.newcars[k][0].LeftTime; ++j) {
            const CarAttrib &attrib = planner.carsdata[k];
            costs.purchase += attrib.Cbuy;
            // A purchase record's CostIncurred includes the price: 130 with a Cbuy of 100 splits
            // into 100 for purchase and 30 for holding.
            costs.holding += plan.newcars[k][j].CostIncurred - attrib.Cbuy;
        }
    return costs;
}

} // namespace

PlanFigures figuresof(companyclass &planner) {
    Asolution &plan = planner.bestsolution;
    PlanFigures figures;
    figures.entries = entryrows(planner, plan);
    figures.costs = costparts(planner, plan, figures.entries);
    Summary &summary = figures.summary;
    summary.total = plan.totalcost;
    summary.rent = plan.totalcost1;
    summary.fleet = plan.totalcost2;
    for (const EntryRow &row : figures.entries) {
        ++summary.entries;
        if (row.rented)
            ++summary.rented;
        else
            ++(row.bought == 1 ? summary.bybought : summary.byown);
        if (row.maintained)
            ++summary.stays;
    }
    // Counted from the purchase records, so a bought car that serves no entry still counts.
    for (int k = 1; k <= planner.carsdata[0].RType; ++k)
        summary.carsbought += plan.newcars[k][0].LeftTime;
    return figures;
}

std::string formatsummary(const Summary &s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Total cost: %lld (rent %lld, fleet %lld)\n"
                  "Entries: %d served by own cars, %d by bought cars, %d rented\n"
                  "Cars bought: %d\n"
                  "Maintenance stays: %d\n"
                  "Planning time: %.3f s\n",
                  static_cast<long long>(s.total), static_cast<long long>(s.rent),
                  static_cast<long long>(s.fleet), s.byown, s.bybought, s.rented, s.carsbought,
                  s.stays, static_cast<double>(s.millis) * 0.001);
    // The text is copied into the returned string, so the local buffer may go out of scope.
    return text;
}
