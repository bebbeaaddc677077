// The result file's text: rent groups, buy lines by descending type, alloc
// lines by car type and maint lines dated by the first counted day.
#include <gtest/gtest.h>

#include "testutil.h"

namespace {

using testutil::findentry;
using testutil::loadproblem;
using testutil::TempDir;

// Loads one small problem, marks entries of its best solution as served or books its shop by hand,
// and compares the whole formatted text. The text has four sections in fixed order, rent, buy,
// alloc and maint, with an empty line between them that stays even when a section has no lines.
// Order 5 wants three cars of type 1 and order 6 one car of type 2. No solver runs, so each test
// sets just the state its lines are formed from.
const char *const kProblem = "global (0, 30, 1)\n"
                             "resource(1,2,10,2,1,5,1,1,0,0,0,0)\n"
                             "resource(2,1,10,1,1,5,1,1,0,0,0,0)\n"
                             "resource(3,2,10,2,1,5,1,1,0,0,0,0)\n"
                             "order(5, 2, 6, 3, 1)\n"
                             "order(6, 3, 7, 1, 2)\n";

// Sets only the entry's own fields; no stock or car timetable is changed. The car carries the
// entry's order number.
void serve(orderstruct *entry, int type, int number) {
    entry->alloc = true;
    entry->allocatedcar = ACar{type, number, entry->onumber};
}

TEST(ResultFile, AdjacentUnservedEntriesOfOneOrderShareARentLine) {
    TempDir dir;
    auto c = loadproblem(dir, kProblem);
    EXPECT_EQ(c->FormatOutput(c->bestsolution), "rent(1,5,3)\nrent(2,6,1)\n\n\n\n");
}

TEST(ResultFile, ServedMiddleEntrySplitsTheRentGroup) {
    TempDir dir;
    auto c = loadproblem(dir, kProblem);
    // Entry 2 lies between entries 1 and 3 of order 5, so these two no longer adjoin and give two
    // lines of one car instead of one line of two.
    serve(findentry(c->bestsolution.OrderList, 5, 2), 1, 1);
    EXPECT_EQ(c->FormatOutput(c->bestsolution),
              "rent(1,5,1)\nrent(1,5,1)\nrent(2,6,1)\n\n\nalloc(1,5,1)\n\n");
}

TEST(ResultFile, AllocLinesGoByCarTypeThenListPosition) {
    TempDir dir;
    auto c = loadproblem(dir, kProblem);
    OrderListClass &list = c->bestsolution.OrderList;
    // Type 3 gets car 2 on the earlier entry and car 1 on the later one, so sorting by car number
    // within a type would give a different text.
    serve(findentry(list, 5, 1), 3, 2);
    serve(findentry(list, 5, 2), 1, 2);
    serve(findentry(list, 5, 3), 3, 1);
    serve(findentry(list, 6, 1), 1, 1);
    EXPECT_EQ(c->FormatOutput(c->bestsolution),
              "\n\nalloc(1,5,2)\nalloc(1,6,1)\nalloc(3,5,2)\nalloc(3,5,1)\n\n");
}

TEST(ResultFile, BuyLinesGoByDescendingTypeWithCarNumbersWhenTheShopIsOn) {
    for (const bool shop : {true, false}) {
        TempDir dir;
        auto c = loadproblem(dir, kProblem);
        Asolution &s = c->bestsolution;
        // The stock includes the bought cars. With 4 in stock and 2 bought, the new ones are
        // numbers 3 and 4; type 1 has 2 in stock and 1 bought, so its new car is number 2.
        c->carsdata[3].Stock = 4;
        // Element 0 holds the number of purchases in LeftTime, and the purchases themselves follow
        // from element 1 with their day in AvailableTime.
        s.newcars[3][0].LeftTime = 2;
        s.newcars[3][1].AvailableTime = 5;
        s.newcars[3][2].AvailableTime = 7;
        s.newcars[1][0].LeftTime = 1;
        s.newcars[1][1].AvailableTime = 3;
        // With every entry served the rent section stays empty.
        for (orderstruct *entry : testutil::entries(s.OrderList))
            serve(entry, 2, 1);
        s.maintshop.Maintenance = shop;
        EXPECT_EQ(c->FormatOutput(s),
                  shop ? "\nbuy(3,5,3)\nbuy(3,7,4)\nbuy(1,3,2)\n\n"
                         "alloc(2,5,1)\nalloc(2,5,1)\nalloc(2,5,1)\nalloc(2,6,1)\n\n"
                       : "\nbuy(3,5,1)\nbuy(3,7,1)\nbuy(1,3,1)\n\n"
                         "alloc(2,5,1)\nalloc(2,5,1)\nalloc(2,5,1)\nalloc(2,6,1)\n\n")
            << (shop ? "shop on" : "shop off");
    }
}

TEST(ResultFile, EachBookingGivesOneMaintLineDatedByItsFirstDay) {
    TempDir dir;
    auto c = loadproblem(dir, kProblem);
    maintclass &shop = c->bestsolution.maintshop;
    // Type 2 needs one shop day, so bookings on the adjoining days 4 and 5 must give two lines,
    // not one.
    shop.maintalloc(ACar{2, 1, 6}, 1, 4, 4, 1);
    shop.maintalloc(ACar{2, 1, 6}, 1, 5, 5, 1);
    shop.maintalloc(ACar{1, 1, 5}, 1, 8, 12, 2);
    // The single slot is taken on days 8 and 9 by car 1, so car 2 is booked on days 10 and 11. The
    // lines come out by type and car number, not in booking order.
    shop.maintalloc(ACar{1, 2, 5}, 1, 8, 12, 2);
    for (orderstruct *entry : testutil::entries(c->bestsolution.OrderList))
        serve(entry, 3, 1);
    EXPECT_EQ(c->FormatOutput(c->bestsolution),
              "\n\nalloc(3,5,1)\nalloc(3,5,1)\nalloc(3,5,1)\nalloc(3,6,1)\n\n"
              "maint(1,1,8)\nmaint(1,2,10)\nmaint(2,1,4)\nmaint(2,1,5)\n");
}

// Days before the horizon are not counted, so a booking cut by the horizon
// start shifts where the next line falls.
TEST(ResultFile, BookingCutByTheHorizonStartShiftsTheCounter) {
    TempDir dir;
    auto c = loadproblem(dir, kProblem);
    maintclass &shop = c->bestsolution.maintshop;
    shop.maintalloc(ACar{1, 2, 5}, 1, 8, 9, 2);
    shop.maintalloc(ACar{1, 2, 5}, 1, 12, 13, 2);
    // Of the booked days 8, 9, 12 and 13 only the last three count. Type 1 needs two days a
    // booking, so a line falls on the first and third counted day, 9 and 13, although the second
    // booking begins on day 12.
    c->glob.glsttime = 9;
    for (orderstruct *entry : testutil::entries(c->bestsolution.OrderList))
        serve(entry, 3, 1);
    EXPECT_EQ(c->FormatOutput(c->bestsolution),
              "\n\nalloc(3,5,1)\nalloc(3,5,1)\nalloc(3,5,1)\nalloc(3,6,1)\n\n"
              "maint(1,2,9)\nmaint(1,2,13)\n");
}

} // namespace
