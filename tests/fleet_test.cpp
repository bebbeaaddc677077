// Fleet decisions at the level of their parts: the overlap walk and its
// window, the type test of the required search, the limits of the rent and
// overlap sets, and the state a purchase leaves in the three solutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "testutil.h"

namespace {

using testutil::findentry;
using testutil::loadproblem;
using testutil::TempDir;

using Entry = std::pair<int, int>; // (onumber, index)

// Runs findoverlap on bestsolution and copies slots 1 to numoverlap in the order the walk filled
// them, so position k - 1 of the result is slot k of the set. Slot 0 is not read. The count starts
// at -1, so a call that left it alone would give an empty result, which none of the tests expects.
std::vector<Entry> overlap(companyclass &c, orderstruct *target) {
    ovlsetarray ovlset{};
    int numoverlap = -1;
    c.findoverlap(c.bestsolution, target, ovlset, numoverlap);
    std::vector<Entry> result;
    for (int k = 1; k <= numoverlap; ++k)
        result.emplace_back(ovlset[k].onumber, ovlset[k].index);
    return result;
}

// Walking back from order 9 (type 1, from day 20; type 3 may serve it):
// orders 6 and 1 are of its type and end before day 20; order 3 ends on day
// 20 and order 2 after it; orders 4 and 7 are of type 2, unrelated to it;
// order 5 is of type 3.
const char *const kWindowProblem = "global (0, 100, 1)\n"
                                   "resource(1,0,10,1,1,5,1,1,0,0,0,0)\n"
                                   "resource(2,0,10,1,1,5,1,1,0,0,0,0)\n"
                                   "resource(3,0,10,1,1,5,1,1,0,0,0,0)\n"
                                   "substitution(1, 3)\n"
                                   "order(1, 0, 5, 1, 1)\n"
                                   "order(2, 2, 25, 1, 1)\n"
                                   "order(3, 4, 20, 1, 1)\n"
                                   "order(4, 6, 8, 1, 2)\n"
                                   "order(5, 8, 10, 1, 3)\n"
                                   "order(6, 10, 12, 1, 1)\n"
                                   "order(7, 12, 30, 1, 2)\n"
                                   "order(9, 20, 28, 1, 1)\n";

// Each row sets the window (size) and the filter (type) and lists the set expected for order 9.
// The walk goes backwards through the order list, and the target is appended after it.
TEST(FindOverlap, WindowCountsOnlyEntriesOfTheTargetsTypeEndingBeforeItStarts) {
    struct Case {
        int size;
        char type;
        std::vector<int> onumbers; // the target, order 9, comes last
    };
    // With size 1 and 'a', order 7 is kept but does not count, order 6 counts as the first and the
    // walk ends. With size 2 it must go on to order 1 for the second, passing 5, 4, 3 and 2
    // uncounted; with size 3 the list runs out first. Sizes 0 and -3 still give order 7. Under 'r'
    // or 'R' the type 2 orders 7 and 4 drop out, while order 5 stays because type 3 may serve type
    // 1. 'x' gives the same set as 'a'.
    const Case cases[] = {
        {1, 'a', {7, 6, 9}},
        {2, 'a', {7, 6, 5, 4, 3, 2, 1, 9}},
        {3, 'a', {7, 6, 5, 4, 3, 2, 1, 9}},
        {0, 'a', {7, 9}},
        {-3, 'a', {7, 9}},
        {1, 'r', {6, 9}},
        {2, 'r', {6, 5, 3, 2, 1, 9}},
        {2, 'R', {6, 5, 3, 2, 1, 9}},
        {0, 'r', {9}},
        {1, 'x', {7, 6, 9}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "size " << k.size << ", type " << k.type);
        TempDir dir;
        // The problem is loaded anew for each row, so no setting or plan carries over from the row
        // before.
        auto c = loadproblem(dir, kWindowProblem);
        c->size = k.size;
        c->type = k.type;
        std::vector<Entry> expected;
        // Every order of this problem has a quantity of 1, so its single entry has index 1.
        for (int onumber : k.onumbers)
            expected.emplace_back(onumber, 1);
        EXPECT_EQ(overlap(*c, findentry(c->bestsolution.OrderList, 9, 1)), expected);
    }
}

// Order 1 starts on day 0 and heads the list, so nothing lies before it however wide the window;
// the set is the target alone, in slot 1.
TEST(FindOverlap, FirstEntryOfTheListHasOnlyItself) {
    TempDir dir;
    auto c = loadproblem(dir, kWindowProblem);
    c->size = 5;
    EXPECT_EQ(overlap(*c, findentry(c->bestsolution.OrderList, 1, 1)),
              (std::vector<Entry>{{1, 1}}));
}

// The 400 entries of order 1 are of type 2 and the target is of type 1, so under 'a' they are kept
// without counting towards the window of 1. Only the limit on the set can therefore end this walk
// before the list does.
TEST(FindOverlap, StopsAt298CandidatesAndAppendsTheTargetAs299th) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,0,10,1,1,5,1,1,0,0,0,0)\n"
                              "resource(2,0,10,1,1,5,1,1,0,0,0,0)\n"
                              "order(1, 0, 5, 400, 2)\n"
                              "order(2, 10, 12, 1, 1)\n");
    c->size = 1;
    c->type = 'a';
    const std::vector<Entry> set = overlap(*c, findentry(c->bestsolution.OrderList, 2, 1));
    // An assertion rather than an expectation, because the lines below index the vector and would
    // read past its end if it were shorter.
    ASSERT_EQ(set.size(), 299u);
    EXPECT_EQ(set.front(), Entry(1, 400));
    // The walk takes the highest index first: position 0 is entry 400, so position 297 is 400 -
    // 297 = 103, the 298th candidate.
    EXPECT_EQ(set[297], Entry(1, 103));
    EXPECT_EQ(set.back(), Entry(2, 1));
}

// The first type of each list is the requested one and the rest are its substitutes. Sharing a
// substitute is not enough: {1, 3} and {2, 3} have type 3 in common, but neither 1 nor 2 is in the
// other's list, so they are unrelated.
TEST(InReqType, RelatedWhenEitherRequestedTypeIsAcceptableToTheOther) {
    struct Case {
        std::vector<int> target, search;
        bool related;
    };
    const Case cases[] = {
        {{1, 3}, {3}, true},    {{1}, {4, 1}, true},     {{2}, {2}, true},
        {{1, 3}, {2}, false},   {{1, 3}, {2, 3}, false}, {{4, 5, 6}, {6, 9}, true},
        {{4}, {5, 6, 4}, true}, {{4, 5}, {5, 4}, true},
    };
    auto c = std::make_unique<companyclass>();
    for (const Case &k : cases) {
        // A reqtype holds its count in slot 0 and the types from slot 1 on. Value initialisation
        // leaves the slots past the count at zero, so nothing from an earlier row can be read as a
        // type.
        reqtype target{};
        reqtype search{};
        target[0] = static_cast<int>(k.target.size());
        search[0] = static_cast<int>(k.search.size());
        std::copy(k.target.begin(), k.target.end(), target.begin() + 1);
        std::copy(k.search.begin(), k.search.end(), search.begin() + 1);
        EXPECT_EQ(c->inreqtype(target.data(), search.data()), k.related)
            << "target starts " << k.target[0] << ", search starts " << k.search[0];
    }
}

// Type 1 has no cars, so all 310 entries stay unserved and each is a candidate for renting. The
// set ends at 299 all the same, with slots counted from 1.
TEST(RentDecision, StopsBeforeTheRentSetWouldExceed299Entries) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,0,10,1,1,5,1,1,0,0,0,0)\n"
                              "order(1, 0, 5, 310, 1)\n");
    c->size = 0;
    // Allocate with a rent count of 0 builds the starting plan, in which nothing is rented by
    // decision yet. rentdecision works on from that plan.
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->rentdecision(c->bestsolution);
    EXPECT_EQ(c->numrent, 299);
    EXPECT_EQ(c->rentset[299].index, 299);
    // The cost covers all 310 unserved entries, not just the 299 in the rent set: 310 entries x 5
    // days x rate 5 = 7750.
    EXPECT_EQ(c->bestsolution.totalcost, 310 * 5 * 5);
}

TEST(RentDecision, FullyAllocatedPlanRunsNoIterationButIsCosted) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 100, 1)\n"
                              "resource(1,1,10,1,1,5,2,3,0,0,0,0)\n"
                              "order(1, 0, 5, 1, 1)\n");
    c->size = 1;
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    // A leftover count is planted here to show that rentdecision resets numrent even when there is
    // nothing to decide.
    c->numrent = 7;
    c->rentdecision(c->bestsolution);
    EXPECT_EQ(c->numrent, 0);
    EXPECT_EQ(c->bestsolution.totalcost1, 0);
    // The car costs 2 fixed plus 3 for each of 5 days, so 2 + 15 = 17.
    EXPECT_EQ(c->bestsolution.totalcost2, 17);
    EXPECT_EQ(c->bestsolution.totalcost, 17);
}

// One car; renting the short first order lets the car serve the long second one.
TEST(RentDecision, WinningTrialIsTheRentSetEntryAndItsPlanIsKept) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,10,1,1,0,0,0,0)\n"
                              "order(1, 0, 3, 1, 1)\n"
                              "order(2, 2, 10, 1, 1)\n");
    c->size = 1;
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->rentdecision(c->bestsolution);
    ASSERT_EQ(c->numrent, 1);
    EXPECT_EQ(c->rentset[1].onumber, 1);
    // Renting order 1 costs 3 days x 10 = 30, and the car then serves order 2 for 1 + 8 x 1 = 9,
    // in all 39. The starting plan had the car on order 1 and order 2 rented: 4 + 80 = 84.
    EXPECT_EQ(c->bestsolution.totalcost1, 30);
    EXPECT_EQ(c->bestsolution.totalcost2, 9);
    EXPECT_EQ(c->bestsolution.totalcost, 39);
    EXPECT_TRUE(findentry(c->bestsolution.OrderList, 2, 1)->alloc);
    // tempsolution ends with a plan that gives order 2 no car, so the winning plan must have been
    // kept apart from it in bestsolution.
    EXPECT_FALSE(findentry(c->tempsolution.OrderList, 2, 1)->alloc);
}

// Both orders last 3 days and overlap on day 2, so renting either one costs 30 + (1 + 3) = 34. A
// trial has to be strictly cheaper to replace the plan; on a tie the unserved order 2 itself goes
// into the rent set.
TEST(RentDecision, TrialOfEqualCostLeavesThePlanAndRentsTheTarget) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,10,1,1,0,0,0,0)\n"
                              "order(1, 0, 3, 1, 1)\n"
                              "order(2, 2, 5, 1, 1)\n");
    c->size = 1;
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->rentdecision(c->bestsolution);
    ASSERT_EQ(c->numrent, 1);
    EXPECT_EQ(c->rentset[1].onumber, 2);
    EXPECT_EQ(c->bestsolution.totalcost, 34);
    EXPECT_TRUE(findentry(c->bestsolution.OrderList, 1, 1)->alloc);
}

// ---- Costing ----

TEST(ComputeCost, RentIsChargedPerEntryAtTheRequestedTypesRate) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,7,1,1,0,0,0,0)\n"
                              "resource(2,1,100,1,1,100,1,1,0,0,0,0)\n"
                              "substitution(1, 2)\n"
                              "order(1, 2, 6, 3, 1)\n"
                              "order(2, 5, 5, 1, 2)\n");
    Asolution &s = c->bestsolution;
    // The car costs are set by hand and Allocate is not called, so all entries count as rented.
    // Order 1 gives 3 entries x 4 days x 7 = 84, at the rate of type 1 although type 2 may serve
    // it. Order 2 starts and ends on day 5 and adds nothing, whatever its rate.
    s.cars[1][1].CostIncurred = 11;
    s.cars[1][2].CostIncurred = 1000; // past the type's Stock: not a car of this plan
    c->ComputeCost(s);
    EXPECT_EQ(s.totalcost1, 3 * 7 * 4);
    EXPECT_EQ(s.totalcost2, 11);
    EXPECT_EQ(s.totalcost, 3 * 7 * 4 + 11);
}

// ---- Buy decision ----

TEST(BuyDecision, KeptPurchaseIsHeldByAllThreeSolutionsWithItsRecord) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,10,1,1,5,1,0,1)\n"
                              "order(1, 0, 10, 1, 1)\n"
                              "order(2, 4, 8, 1, 1)\n");
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->buydecision();
    EXPECT_EQ(c->carsdata[1].Stock, 2);
    for (Asolution *s : {&c->bestsolution, &c->tempsolution, &c->tempforbuy}) {
        EXPECT_EQ(s->numofbuy[1], 1);
        // Slot 0 of newcars carries the number of bought cars of the type in LeftTime; the records
        // themselves start at slot 1.
        EXPECT_EQ(s->newcars[1][0].LeftTime, 1);
        EXPECT_EQ(s->newcars[1][1].LeftTime, 100);
        EXPECT_EQ(s->newcars[1][1].AvailableTime, 4);
        EXPECT_EQ(s->newcars[1][1].CostIncurred, 1 * (20 - 4) + 5);
    }
    // Car 1 serves order 1 for 1 + 10 = 11, the purchase costs 16 + 5 = 21, and the new car serves
    // order 2 for 1 + 4 = 5. The sum of 37 beats the 11 + 40 = 51 of renting order 2, so the
    // purchase is kept.
    EXPECT_EQ(c->bestsolution.totalcost, 11 + 21 + 5);
    const orderstruct *served = findentry(c->bestsolution.OrderList, 2, 1);
    EXPECT_EQ(served->allocatedcar.number, 2);
    // The solutions share the purchase but not the plan: tempforbuy has the new car on record
    // while its order 2 is still unserved.
    EXPECT_FALSE(findentry(c->tempforbuy.OrderList, 2, 1)->alloc);
}

// Here the purchase costs 16 + 19 = 35, so buying gives 11 + 35 + 5 = 51, exactly what renting
// gives. Without a gain, the raised Stock, the counts and the car records must all be back at
// their old values.
TEST(BuyDecision, PurchaseOfEqualCostIsUndoneEverywhere) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,10,1,1,19,1,0,1)\n"
                              "order(1, 0, 10, 1, 1)\n"
                              "order(2, 4, 8, 1, 1)\n");
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->buydecision();
    EXPECT_EQ(c->carsdata[1].Stock, 1);
    for (Asolution *s : {&c->bestsolution, &c->tempsolution, &c->tempforbuy}) {
        EXPECT_EQ(s->numofbuy[1], 0);
        EXPECT_EQ(s->newcars[1][0].LeftTime, 0);
    }
    EXPECT_EQ(c->bestsolution.totalcost, 51);
    EXPECT_FALSE(findentry(c->bestsolution.OrderList, 2, 1)->alloc);
}

// The last resource number is how many cars may be bought: 0 for type 1 and 3 for type 2. Type 2's
// allowance does not help order 2, which requests type 1 and has no substitute, so it stays rented
// at 4 x 10 = 40.
TEST(BuyDecision, TypeWithMaxbuyZeroIsRefusedWithoutTouchingStock) {
    TempDir dir;
    auto c = loadproblem(dir, "global (0, 20, 1)\n"
                              "resource(1,1,100,1,1,10,1,1,0,0,0,0)\n"
                              "resource(2,1,100,1,1,10,1,1,0,0,0,3)\n"
                              "order(1, 0, 10, 1, 1)\n"
                              "order(2, 4, 8, 1, 1)\n");
    c->Allocate(c->bestsolution, c->rentset.data(), 0);
    c->buydecision();
    EXPECT_EQ(c->carsdata[1].Stock, 1);
    EXPECT_EQ(c->bestsolution.numofbuy[1], 0);
    EXPECT_EQ(c->bestsolution.totalcost, 11 + 40);
}

} // namespace
