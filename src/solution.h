// One complete plan of the fleet: its order entries, cars, purchases, shop
// and totals.
#pragma once

#include <cstdint>

#include "listindex.h"
#include "maint.h"
#include "orderlist.h"
#include "typecons.h"

struct Asolution {
    OrderListClass OrderList; // the plan's own order entries
    CarStatArray cars{};      // cars[t][j]: car j of type t; own cars first, then bought ones
    CarStatArray newcars{};   // newcars[t][0].LeftTime: cars bought; [1..]: purchase records
    maintclass maintshop;
    cartypearray numofbuy{};     // [0]: number of types; [t]: cars of type t bought
    std::int64_t totalcost1 = 0; // rent of the entries no company car serves
    std::int64_t totalcost2 = 0; // what the company's cars cost
    std::int64_t totalcost = 0;  // the sum: the one figure plans are compared by

    // OrderList's entries by position, rebuilt first if the list has changed.
    const listindex &positions() {
        index.refresh(OrderList);
        return index;
    }

private:
    listindex index; // written by positions() only
};
