// Initialisation and the allocation pass: acceptable-type widening, bought
// cars restored from their purchase records, candidate costs, tie-breaks and
// maintenance bookings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::findentry;
using testutil::loadproblem;
using testutil::TempDir;

// Element 0 of the list holds how many types follow, so the copy starts at element 1 and takes
// that many. Comparing the whole vector checks the order and any repeats as well as the members.
std::vector<int> types(const orderstruct *entry) {
    return std::vector<int>(entry->car.begin() + 1, entry->car.begin() + 1 + entry->car[0]);
}

// Runs the pass with a rent set count of 0, so no entry is held back whatever the array holds.
// Tests that want an entry left out fill rentset from element 1 and call Allocate themselves with
// the count.
void allocate(companyclass &c) {
    c.Allocate(c.bestsolution, c.rentset.data(), 0);
}

// A repeatable random source for the randomized cases: draw(n) is 0..n-1.
struct Draws {
    // The state advances with each draw, so adding, removing or reordering a draw changes the
    // cases that follow it.
    std::uint64_t seed;
    int operator()(int below) {
        // Unsigned arithmetic wraps at 64 bits by definition, which makes the sequence the same on
        // each platform.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the result comes from
        // the top 31 bits, which also fit an int. `below` must be above 0, as it is the divisor.
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(below));
    }
};

// Runs `check(width)` with each group size of the fast pass the processor has.
template <typename Check> void witheachcarscan(Check check) {
    // The chosen group size outlives the call, so a destructor puts the widest one back. That
    // happens even if `check` throws, and later tests then run with the usual setting.
    struct Widest {
        ~Widest() { setcarscan(widestcarscan()); }
    } restore;
    for (const CarScan width : {CarScan::one, CarScan::four, CarScan::eight}) {
        // The comparison relies on the CarScan values being declared in ascending order of group
        // size. Sizes above the processor's widest are passed over, so a smaller machine simply
        // tests fewer of them.
        if (width > widestcarscan())
            continue;
        setcarscan(width);
        check(width);
    }
}

// Days of slot 1..count on which the shop holds car (type, number).
std::vector<int> maintdays(const companyclass &c, int type, int number) {
    // The days come out ascending because the outer loop runs over days. A day appears twice if
    // two of its slots hold the same car, so an exact comparison also catches a double booking.
    std::vector<int> days;
    const maintclass &shop = c.bestsolution.maintshop;
    for (int d = 0; d <= kLastDay; ++d)
        for (int s = 1; s <= shop.timetable()[d].Cars[0].CarID; ++s)
            if (shop.timetable()[d].Cars[s].CarID == type &&
                shop.timetable()[d].Cars[s].number == number)
                days.push_back(d);
    return days;
}

// ---- Initialisation ----

TEST(Initialize, SubstitutesFollowTheRequestedTypeOnlyAndDoNotChain) {
    TempDir dir;
    // Type 3 reaches order 1 through its own pair (1, 3). If pairs chained, 1 to 2 to 3 would add
    // it once more, and the list would no longer be exactly 1, 2, 3.
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,10,1,1,5,1,1,0,0,0,0)\n"
                              "resource(2,1,10,1,1,5,1,1,0,0,0,0)\n"
                              "resource(3,1,10,1,1,5,1,1,0,0,0,0)\n"
                              "substitution(1, 2)\n"
                              "substitution(2, 3)\n"
                              "substitution(1, 3)\n"
                              "order(1, 0, 5, 1, 1)\n"
                              "order(2, 1, 5, 1, 2)\n"
                              "order(3, 2, 5, 1, 3)\n");
    OrderListClass &list = c->bestsolution.OrderList;
    EXPECT_EQ(types(findentry(list, 1, 1)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(types(findentry(list, 2, 1)), (std::vector<int>{2, 3}));
    EXPECT_EQ(types(findentry(list, 3, 1)), (std::vector<int>{3}));
}

// Repeated pairs are not merged, so type 2 stands in the list twice. The list is widened by the
// time loadproblem returns, and the second Initialize must find it so and leave it, or it would
// grow with each call.
TEST(Initialize, DuplicatePairGivesTheSubstituteTwiceAndLaterCallsDoNotWidenAgain) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,10,1,1,5,1,1,0,0,0,0)\n"
                              "resource(2,1,10,1,1,5,1,1,0,0,0,0)\n"
                              "substitution(1, 2)\n"
                              "substitution(1, 2)\n"
                              "order(1, 0, 5, 1, 1)\n");
    OrderListClass &list = c->bestsolution.OrderList;
    EXPECT_EQ(types(findentry(list, 1, 1)), (std::vector<int>{1, 2, 2}));
    c->Initialize(c->bestsolution, false);
    EXPECT_EQ(types(findentry(list, 1, 1)), (std::vector<int>{1, 2, 2}));
}

TEST(Initialize, OwnCarsResetAndBoughtCarsRestoredFromPurchaseRecords) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 2)\n"
                              "resource(1,5,30,2,1,5,1,1,0,0,0,9)\n"
                              "order(1, 0, 5, 1, 1)\n");
    // The test first dirties what Initialize has to reset: an allocated entry, a shop booking and
    // the state of all eight cars. Without that, the checks after the call could pass on values
    // that were there from loading.
    Asolution &s = c->bestsolution;
    allocate(*c);
    ASSERT_TRUE(findentry(s.OrderList, 1, 1)->alloc);
    // Books car 2 of type 1 into the shop by hand, since the allocation itself needed no
    // maintenance. The empty maintdays list further down then shows that the timetable was
    // cleared.
    s.maintshop.maintalloc(ACar{1, 2, 1}, 1, 0, 9, 2);
    // Stock counts own and bought cars together. With 3 purchases, 8 leaves 5 own cars as numbers
    // 1 to 5, and the bought ones take numbers 6 to 8.
    c->carsdata[1].Stock = 8;
    // Element 0 carries the count of purchase records in LeftTime, and it has to agree with
    // numofbuy, which is set to the same 3.
    s.newcars[1][0].LeftTime = 3;
    s.numofbuy[1] = 3;
    for (int k = 1; k <= 3; ++k)
        s.newcars[1][k] = CarStatType{20 + k, 10 * k, 100 * k};
    // No expected value is -1, so a car that Initialize skips shows up in the checks.
    for (int j = 1; j <= 8; ++j)
        s.cars[1][j] = CarStatType{-1, -1, -1};

    c->Initialize(s, false);

    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(s.cars[1][j].LeftTime, 30) << "car " << j;
        EXPECT_EQ(s.cars[1][j].AvailableTime, 0) << "car " << j;
        EXPECT_EQ(s.cars[1][j].CostIncurred, 0) << "car " << j;
    }
    // Purchase record k belongs to car 5 + k: record 1 gives car 6 an allowance of 21, first free
    // day 10 and cost 100. A bought car thus keeps its own state where an own car goes back to
    // Utime, day 0 and no cost.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(s.cars[1][5 + k].LeftTime, 20 + k);
        EXPECT_EQ(s.cars[1][5 + k].AvailableTime, 10 * k);
        EXPECT_EQ(s.cars[1][5 + k].CostIncurred, 100 * k);
    }
    EXPECT_EQ(s.numofbuy[1], 3);
    const orderstruct *entry = findentry(s.OrderList, 1, 1);
    EXPECT_FALSE(entry->alloc);
    EXPECT_EQ(entry->allocatedcar.CarID, 0);
    EXPECT_EQ(entry->allocatedcar.number, 0);
    EXPECT_EQ(entry->allocatedcar.orderno, 0);
    EXPECT_TRUE(maintdays(*c, 1, 2).empty());
    // Both slots are free again, matching the 2 shop slots per day on the global line.
    EXPECT_EQ(s.maintshop.timetable()[0].maintavailable, 2);
}

// ---- Allocation pass ----

TEST(Allocate, LeastCostWinsOverLeastAllowance) {
    TempDir dir;
    // Days 10 to 14 count as 14 - 10 = 4 days of use, so serving costs Cafix 1 + 4 * Catd 1 = 5.
    // Car 1 has 1 day left and would need maintenance for 3 more, 8 in all. Car 2 wins although
    // car 1 has the smaller allowance.
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,2,10,2,1,50,1,1,0,0,3,0)\n"
                              "order(1, 10, 14, 1, 1)\n");
    c->bestsolution.cars[1][1].LeftTime = 1; // must be maintained first: dearer by Cmaint
    allocate(*c);
    const orderstruct *entry = findentry(c->bestsolution.OrderList, 1, 1);
    EXPECT_EQ(entry->allocatedcar.number, 2);
    EXPECT_EQ(c->bestsolution.cars[1][2].CostIncurred, 5);
    EXPECT_EQ(c->bestsolution.cars[1][1].LeftTime, 1);
    EXPECT_TRUE(maintdays(*c, 1, 1).empty());
}

TEST(Allocate, AtEqualCostTheCarNeedingMaintenanceHasLeastAllowanceAndIsBooked) {
    TempDir dir;
    // Cmaint is 0 here, so a car that needs the shop costs the same 5 as one that doesn't, and the
    // choice falls to the smaller LeftTime.
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,2,10,2,1,50,1,1,0,0,0,0)\n"
                              "order(1, 10, 14, 1, 1)\n");
    Asolution &s = c->bestsolution;
    s.cars[1][2].LeftTime = 1;
    s.cars[1][2].AvailableTime = 3;
    allocate(*c);
    const orderstruct *entry = findentry(s.OrderList, 1, 1);
    EXPECT_TRUE(entry->alloc);
    EXPECT_EQ(entry->allocatedcar.CarID, 1);
    EXPECT_EQ(entry->allocatedcar.number, 2);
    EXPECT_EQ(entry->allocatedcar.orderno, 1);
    // Maintenance starts on the car's first free day, 3, and not just before the order on day 10.
    // With Mtime 2 it takes days 3 and 4.
    EXPECT_EQ(maintdays(*c, 1, 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(s.maintshop.timetable()[3].Cars[1].orderno, 1);
    // Maintenance restores the allowance to Utime 10 before the 4 days of the order are taken off,
    // which leaves 6. The car is free again from the order's last day, 14.
    EXPECT_EQ(s.cars[1][2].LeftTime, 6);
    EXPECT_EQ(s.cars[1][2].AvailableTime, 14);
    EXPECT_EQ(s.cars[1][2].CostIncurred, 5);
}

// The fast pass reduces a type's cars in groups, the last group overlapping
// the one before it, or one by one below a group's size: with every group
// size the processor runs, at every stock size, with ties in LeftTime, cars
// busy on the day and cars that wait for the shop anywhere among them, shop on
// or off, it picks the car and booking the plain candidate list does.
TEST(Allocate, FastPassPicksThePlainRulesCarAtEveryStockSize) {
    Draws draw{12345};
    // `draw` is captured by reference and not reseeded, so each group size meets different random
    // cases.
    witheachcarscan([&](CarScan width) {
        const std::string scan = "group of " + std::to_string(width == CarScan::one    ? 1
                                                              : width == CarScan::four ? 4
                                                                                       : 8);
        // With 0 slots the shop is off, so the same stock sizes are also tried without maintenance
        // bookings.
        for (const int slots : {1, 0})
            for (int stock = 1; stock <= kMaxCarsPerType; ++stock) {
                for (int round = 0; round < 6; ++round) {
                    TempDir dir;
                    // Cmaint is drawn from 0 to 2. At 0, cars that wait for the shop tie on cost
                    // with the others; above 0 they are dearer.
                    const std::string problem = "global (0, 100, " + std::to_string(slots) +
                                                ")\nresource(1," + std::to_string(stock) +
                                                ",10,2,1,50,1,1,0,0," + std::to_string(draw(3)) +
                                                ",0)\norder(1, 10, 14, 1, 1)\n";
                    auto fast = loadproblem(dir, problem);
                    auto plain = loadproblem(dir, problem);
                    plain->referencemode = true;
                    for (int j = 1; j <= stock; ++j) {
                        // Initialisers in braces are evaluated left to right, so the allowance is
                        // drawn before the free day. The order takes 4 days from day 10:
                        // allowances of 0 to 3 fall short of it, and free days 11 and 12 leave the
                        // car busy.
                        const CarStatType state{draw(11), draw(13), 0};
                        fast->bestsolution.cars[1][j] = state;
                        plain->bestsolution.cars[1][j] = state;
                    }
                    fast->Allocate(fast->bestsolution, fast->rentset.data(), 0);
                    plain->Allocate(plain->bestsolution, plain->rentset.data(), 0);
                    const orderstruct *got = findentry(fast->bestsolution.OrderList, 1, 1);
                    const orderstruct *want = findentry(plain->bestsolution.OrderList, 1, 1);
                    const std::string where = scan + " slots " + std::to_string(slots) + " stock " +
                                              std::to_string(stock) + " round " +
                                              std::to_string(round);
                    // ASSERT leaves only this call of the lambda, so the remaining group sizes are
                    // still tried after a failure.
                    ASSERT_EQ(got->alloc, want->alloc) << where;
                    EXPECT_EQ(got->allocatedcar.number, want->allocatedcar.number) << where;
                    // Comparing the whole stock also catches a pass that names the right car but
                    // charges the days to another.
                    for (int j = 1; j <= stock; ++j)
                        EXPECT_EQ(fast->bestsolution.cars[1][j].LeftTime,
                                  plain->bestsolution.cars[1][j].LeftTime)
                            << where << " car " << j;
                    EXPECT_EQ(maintdays(*fast, 1, got->allocatedcar.number),
                              maintdays(*plain, 1, want->allocatedcar.number))
                        << where;
                }
            }
    });
}

// A type whose cars wait for the shop is searched after another type set a
// best: at equal cost its cars must beat that best by LeftTime and then by
// their place in the list, at every group size, through several entries of
// either type with substitution both ways. The whole allocation and every
// shop booking must be the plain candidate list's.
TEST(Allocate, FastPassMatchesThePlainRulesAcrossSubstitutes) {
    Draws draw{99};
    witheachcarscan([&](CarScan width) {
        for (int round = 0; round < 150; ++round) {
            const int stocks[] = {1 + draw(kMaxCarsPerType), 1 + draw(kMaxCarsPerType)};
            std::string problem = "global (0, 100, " + std::to_string(1 + draw(2)) + ")\n";
            for (int t = 1; t <= 2; ++t)
                // An allowance below the entries' days lets a car free of the
                // shop tie in LeftTime with one of another type that waits.
                problem += "resource(" + std::to_string(t) + "," + std::to_string(stocks[t - 1]) +
                           "," + std::to_string(draw(2) == 0 ? 10 : 1 + draw(3)) +
                           ",2,1,50,1,1,0,0," + std::to_string(draw(2)) + ",0)\n";
            problem += "substitution(1, 2)\nsubstitution(2, 1)\n";
            // The orders run 11 to 15, 14 to 18, 17 to 21 and 20 to 24. Neighbours overlap, so a
            // car that takes one can't take the next, and each choice changes what later entries
            // find.
            for (int k = 1; k <= 4; ++k)
                problem += "order(" + std::to_string(k) + ", " + std::to_string(8 + 3 * k) + ", " +
                           std::to_string(12 + 3 * k) + ", 1, " + std::to_string(1 + draw(2)) +
                           ")\n";
            TempDir dir;
            auto fast = loadproblem(dir, problem);
            auto plain = loadproblem(dir, problem);
            plain->referencemode = true;
            // Both planners need the switch: without it an entry is served by its requested type
            // only, and the search across types would not be tested.
            for (auto *c : {fast.get(), plain.get()})
                c->subsallow = true;
            for (int t = 1; t <= 2; ++t)
                for (int j = 1; j <= stocks[t - 1]; ++j) {
                    const CarStatType state{draw(11), draw(13), 0};
                    fast->bestsolution.cars[t][j] = state;
                    plain->bestsolution.cars[t][j] = state;
                }
            allocate(*fast);
            allocate(*plain);
            const std::string where = "width " + std::to_string(static_cast<int>(width)) +
                                      " round " + std::to_string(round);
            for (int k = 1; k <= 4; ++k) {
                const orderstruct *got = findentry(fast->bestsolution.OrderList, k, 1);
                const orderstruct *want = findentry(plain->bestsolution.OrderList, k, 1);
                ASSERT_EQ(got->alloc, want->alloc) << where << " order " << k;
                EXPECT_EQ(got->allocatedcar.CarID, want->allocatedcar.CarID)
                    << where << " order " << k;
                EXPECT_EQ(got->allocatedcar.number, want->allocatedcar.number)
                    << where << " order " << k;
            }
            // Covers the whole stock of both types, so a booking left on a car that serves nothing
            // is noticed too.
            for (int t = 1; t <= 2; ++t)
                for (int j = 1; j <= stocks[t - 1]; ++j)
                    EXPECT_EQ(maintdays(*fast, t, j), maintdays(*plain, t, j))
                        << where << " car " << t << "." << j;
        }
    });
}

TEST(Allocate, AmongEqualCostLeastAllowanceThenEarliestCandidate) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,4,10,2,1,50,1,1,0,0,0,0)\n"
                              "order(1, 10, 14, 1, 1)\n");
    // All four allowances cover the 4 days, so each car costs 5 and none needs the shop. Cars 2
    // and 3 tie at 5 days left, and the lower number wins; 5 - 4 leaves 1.
    const int lefttime[] = {7, 5, 5, 9};
    for (int j = 1; j <= 4; ++j)
        c->bestsolution.cars[1][j].LeftTime = lefttime[j - 1];
    allocate(*c);
    EXPECT_EQ(findentry(c->bestsolution.OrderList, 1, 1)->allocatedcar.number, 2);
    EXPECT_EQ(c->bestsolution.cars[1][2].LeftTime, 1);
}

// With everything equal the first candidate wins: the types in the entry's
// acceptable-type order, then car numbers, not type numbers.
TEST(Allocate, EqualSubstitutesGoByAcceptableTypeOrder) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,2,10,2,1,50,1,1,0,0,0,0)\n"
                              "resource(2,2,10,2,1,50,1,1,0,0,0,0)\n"
                              "substitution(1, 2)\n"
                              "substitution(2, 1)\n"
                              "order(1, 10, 14, 1, 1)\n"
                              "order(2, 10, 14, 1, 2)\n");
    c->subsallow = true;
    allocate(*c);
    OrderListClass &list = c->bestsolution.OrderList;
    const ACar first = findentry(list, 1, 1)->allocatedcar;
    const ACar second = findentry(list, 2, 1)->allocatedcar;
    EXPECT_EQ(first.CarID, 1);
    EXPECT_EQ(first.number, 1);
    // Order 2 lists its types as 2, 1. Car 1.1 is busy with order 1, so going by type number would
    // have picked car 1.2, equal in cost and allowance to 2.1.
    EXPECT_EQ(second.CarID, 2);
    EXPECT_EQ(second.number, 1);
}

TEST(Allocate, CheaperSubstituteWinsOnlyWhenSubstitutionIsAllowed) {
    // Type 1 costs 9 + 4 = 13 and type 2 costs 1 + 4 = 5, so the substitute is cheaper whenever it
    // may be considered.
    const char *problem = "global (0, 100, 1)\n"
                          "resource(1,1,10,2,1,50,9,1,0,0,0,0)\n"
                          "resource(2,1,10,2,1,50,1,1,0,0,0,0)\n"
                          "substitution(1, 2)\n"
                          "order(1, 10, 14, 1, 1)\n";
    for (const bool allowed : {false, true}) {
        TempDir dir;
        auto c = loadproblem(dir, problem);
        c->subsallow = allowed;
        allocate(*c);
        EXPECT_EQ(findentry(c->bestsolution.OrderList, 1, 1)->allocatedcar.CarID, allowed ? 2 : 1)
            << "substitution " << (allowed ? "allowed" : "not allowed");
    }
}

// The order's 20 days exceed Utime 15, so no maintenance could ever make the allowance enough. A
// car with its full allowance serves it all the same, and LeftTime stops at 0 instead of going to
// -5.
TEST(Allocate, FullAllowanceServesAnOrderLongerThanUtimeWithoutMaintenance) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,15,2,1,50,1,1,0,0,3,0)\n"
                              "order(1, 0, 20, 1, 1)\n"
                              "order(2, 30, 33, 1, 1)\n");
    Asolution &s = c->bestsolution;
    // Stop after the first entry to see the car between its two orders.
    c->rentset[1] = rentstruct{2, 1};
    c->Allocate(s, c->rentset.data(), 1);
    EXPECT_TRUE(findentry(s.OrderList, 1, 1)->alloc);
    EXPECT_EQ(s.cars[1][1].LeftTime, 0);
    EXPECT_EQ(s.cars[1][1].CostIncurred, 21);
    EXPECT_TRUE(maintdays(*c, 1, 1).empty());

    // Without this reset the second pass would start from the car's used allowance and the cost of
    // the first one.
    c->Initialize(s, false);
    allocate(*c);
    EXPECT_TRUE(findentry(s.OrderList, 2, 1)->alloc);
    // The car comes back on day 20 with nothing left, so it needs the shop before the 3 days of
    // order 2 and goes in at once. The cost is 21 for order 1, then 3 for maintenance and 1 + 3
    // for order 2; the allowance ends at 15 - 3 = 12.
    EXPECT_EQ(maintdays(*c, 1, 1), (std::vector<int>{20, 21}));
    EXPECT_EQ(s.cars[1][1].CostIncurred, 21 + 3 + 1 + 3);
    EXPECT_EQ(s.cars[1][1].LeftTime, 12);
}

// With Utime 0 the allowance stays at 0 and is no bar to serving. Order 2 starts on the day order
// 1 ends, which the same car may do, and there is no idle day between them for the shop.
TEST(Allocate, UtimeZeroNeverNeedsMaintenance) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,0,2,1,50,1,1,0,0,3,0)\n"
                              "order(1, 0, 5, 1, 1)\n"
                              "order(2, 5, 9, 1, 1)\n");
    allocate(*c);
    OrderListClass &list = c->bestsolution.OrderList;
    EXPECT_TRUE(findentry(list, 1, 1)->alloc);
    EXPECT_TRUE(findentry(list, 2, 1)->alloc);
    EXPECT_EQ(c->bestsolution.cars[1][1].LeftTime, 0);
    EXPECT_EQ(c->bestsolution.cars[1][1].CostIncurred, 6 + 5);
    EXPECT_TRUE(maintdays(*c, 1, 1).empty());
}

// Only days 8 and 9 lie between the car's first free day and the order, one fewer than Mtime 3.
// The car is passed over, and its state must stay as it was.
TEST(Allocate, IdlePeriodShorterThanMtimeLeavesTheEntryUnallocated) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,10,3,1,50,1,1,0,0,0,0)\n"
                              "order(1, 10, 14, 1, 1)\n");
    c->bestsolution.cars[1][1].LeftTime = 1;
    c->bestsolution.cars[1][1].AvailableTime = 8;
    allocate(*c);
    const orderstruct *entry = findentry(c->bestsolution.OrderList, 1, 1);
    EXPECT_FALSE(entry->alloc);
    EXPECT_EQ(entry->allocatedcar.CarID, 0);
    EXPECT_EQ(c->bestsolution.cars[1][1].AvailableTime, 8);
}

// A quantity of 3 makes three entries with indices 1 to 3. Holding back index 2 uses up no car, so
// entry 3 gets car 2 and not car 3.
TEST(Allocate, EntryInTheRentSetStaysUnallocatedWhileNeighboursAreServed) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,3,10,2,1,50,1,1,0,0,0,0)\n"
                              "order(1, 2, 6, 3, 1)\n");
    c->rentset[1] = rentstruct{1, 2};
    c->Allocate(c->bestsolution, c->rentset.data(), 1);
    OrderListClass &list = c->bestsolution.OrderList;
    EXPECT_EQ(findentry(list, 1, 1)->allocatedcar.number, 1);
    EXPECT_FALSE(findentry(list, 1, 2)->alloc);
    EXPECT_EQ(findentry(list, 1, 3)->allocatedcar.number, 2);
}

} // namespace
