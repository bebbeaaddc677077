#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "company.h"

namespace {

// Bought cars take the positions after a type's own cars.
bool isbought(const companyclass &planner, const Asolution &plan, const ACar &car) {
    const int bought = plan.newcars[car.CarID][0].LeftTime;
    return car.number > planner.carsdata[car.CarID].Stock - bought;
}

// The stays the plan's cars make, listed or not: stays outside the horizon
// and stays of no days have no maint line. Entries are served in list order,
// each car from full allowance, and a car short of allowance for an entry is
// maintained first, as the allocation pass does it.
int countstays(companyclass &planner, Asolution &plan) {
    if (!plan.maintshop.Maintenance)
        return 0;
    std::map<std::pair<int, int>, CarStatType> cars;
    int stays = 0;
    OrderListClass &list = plan.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct *entry = list.Current;
        if (!entry->alloc)
            continue;
        const int type = entry->allocatedcar.CarID;
        const int utime = planner.carsdata[type].Utime;
        CarStatType &car =
            cars.try_emplace({type, entry->allocatedcar.number}, CarStatType{utime, 0, 0})
                .first->second;
        const int duration = entry->endtime - entry->sttime;
        if (planner.needsmaintenance(car, type, duration)) {
            ++stays;
            car.LeftTime = utime;
        }
        car.LeftTime = std::max(car.LeftTime - duration, 0);
    }
    return stays;
}

} // namespace

Summary summarize(companyclass &planner) {
    Asolution &plan = planner.bestsolution;
    Summary summary;
    summary.total = plan.totalcost;
    summary.rent = plan.totalcost1;
    summary.fleet = plan.totalcost2;
    OrderListClass &list = plan.OrderList;
    for (list.gotohead(); !list.last(); list.gotonext()) {
        const orderstruct *entry = list.Current;
        ++summary.entries;
        if (!entry->alloc)
            ++summary.rented;
        else if (isbought(planner, plan, entry->allocatedcar))
            ++summary.bybought;
        else
            ++summary.byown;
    }
    for (int k = 1; k <= planner.carsdata[0].RType; ++k)
        summary.carsbought += plan.newcars[k][0].LeftTime;
    summary.stays = countstays(planner, plan);
    return summary;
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
    return text;
}
