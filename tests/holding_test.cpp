// Holding cost: a bought car is charged Cstock for each day from its purchase
// to the horizon's last day, and for none when it is bought after the horizon.
#include <gtest/gtest.h>

#include <string>

#include "check.h"
#include "testutil.h"

namespace {

using testutil::loadproblem;
using testutil::TempDir;

const std::string kFixture = std::string(FLEET_FIXTURES) + "/buy_after_horizon/";

TEST(HoldingCost, PurchaseRecordHoldsTheCarOnlyUpToTheHorizonsLastDay) {
    TempDir dir;
    auto c = loadproblem(dir, testutil::readfile(kFixture + "problem.txt"));
    const CarAttrib &type1 = c->carsdata[1]; // Cbuy 5, Cstock 10; the horizon ends on day 10
    struct Case {
        int day;
        std::int64_t cost;
    };
    for (const Case k : {Case{0, 105}, Case{9, 15}, Case{10, 5}, Case{11, 5}, Case{730, 5}}) {
        SCOPED_TRACE(k.day);
        EXPECT_EQ(c->purchasecost(type1, k.day), k.cost);
    }
}

TEST(HoldingCost, CheckerChargesNothingForACarBoughtAfterTheHorizon) {
    const fleetcheck::Problem problem = fleetcheck::readproblem(kFixture + "problem.txt");
    const fleetcheck::Report report = fleetcheck::checkplan(
        problem,
        fleetcheck::parseresult("expected.rsl", testutil::readfile(kFixture + "expected.rsl")));
    EXPECT_TRUE(report.holds());
    EXPECT_EQ(report.costs.purchase, 1);
    EXPECT_EQ(report.costs.holding, 0);
    EXPECT_EQ(report.costs.rent[1], 2);
    EXPECT_EQ(report.costs.total, 3);
}

} // namespace
