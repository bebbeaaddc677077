// Engines that follow a leader read its base log where it is and keep only
// their own fleet, shop and position on it; the leader alone commits. A
// follower that stands past what a commit rewrites steps back first, and one
// that buys into a base of its own copies the log before changing it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testutil.h"
#include "trials.h"

namespace {

// A planner's tempsolution with the leader's base logged on it (no rent set
// yet), and the positions that base serves.
struct Logged {
    testutil::TempDir dir;
    std::unique_ptr<companyclass> planner;
    std::unique_ptr<trialengine> leader;
    std::vector<int> served;

    Logged(const char *profile, int entries, int types, int seed) {
        planner = testutil::loadproblem(
            dir, testutil::readfile(testutil::generate(profile, entries, types, seed, dir)));
        leader = std::make_unique<trialengine>(planner->carsdata);
        leader->attach(planner->tempsolution, false);
        leader->runbase();
        planner->ComputeCost(planner->tempsolution);
        leader->setbasetotals(planner->tempsolution.totalcost1, planner->tempsolution.totalcost2);
        std::vector<int> unserved;
        leader->unservedinbase(unserved);
        for (int k = 0, u = 0; k < planner->tempsolution.positions().size(); ++k) {
            if (u < static_cast<int>(unserved.size()) && unserved[u] == k)
                ++u;
            else
                served.push_back(k);
        }
    }
    rentstruct nameat(int position) const {
        const orderstruct *entry = planner->tempsolution.positions().at(position);
        return rentstruct{entry->onumber, entry->index};
    }
    // Served entries spread over the list from `from` on (an index into served).
    std::vector<rentstruct> spread(std::size_t from, int count) const {
        std::vector<rentstruct> names;
        const std::size_t stride = std::max<std::size_t>(1, (served.size() - from) / count);
        for (std::size_t s = from; s < served.size(); s += stride)
            names.push_back(nameat(served[s]));
        return names;
    }
};

// One trial's total on each engine, taken back on both.
void expectsametotals(trialengine &follower, trialengine &leader,
                      const std::vector<rentstruct> &names) {
    for (const rentstruct &named : names) {
        const std::int64_t mine = follower.evaluaterent(named);
        follower.takeback();
        const std::int64_t theirs = leader.evaluaterent(named);
        leader.takeback();
        EXPECT_EQ(mine, theirs) << "renting (" << named.onumber << ", " << named.index << ")";
    }
}

// Whether two solutions hold the same fleet states and shop days.
void expectsamestate(const Asolution &mine, const Asolution &theirs, const CarArray &cars) {
    for (int t = 1; t <= cars[0].RType; ++t)
        for (int n = 1; n <= cars[t].Stock; ++n) {
            EXPECT_EQ(mine.cars[t][n].AvailableTime, theirs.cars[t][n].AvailableTime)
                << "car " << t << "/" << n;
            EXPECT_EQ(mine.cars[t][n].LeftTime, theirs.cars[t][n].LeftTime)
                << "car " << t << "/" << n;
        }
    for (int day = 0; day < kShopDays; ++day)
        EXPECT_EQ(mine.maintshop.timetable()[day].maintavailable,
                  theirs.maintshop.timetable()[day].maintavailable)
            << "shop day " << day;
}

struct Case {
    const char *profile;
    int entries;
    int types;
    int seed;
};

class FollowingEngine : public ::testing::TestWithParam<Case> {};

TEST_P(FollowingEngine, StepsBackPastACommitAndTotalsAsItsLeaderOnTheNewBase) {
    const Case c = GetParam();
    Logged logged(c.profile, c.entries, c.types, c.seed);
    ASSERT_GE(logged.served.size(), 8u) << "the base serves too few entries";
    trialengine &leader = *logged.leader;
    CarArray cars = logged.planner->carsdata;
    Asolution solution;
    trialengine follower(cars);
    follower.follow(leader, solution);

    // The follower ends a trial late in the list, past the early entry the
    // leader then commits, which frees that entry's car for later ones.
    const rentstruct early = logged.nameat(logged.served[logged.served.size() / 4]);
    const rentstruct late = logged.nameat(logged.served[3 * logged.served.size() / 4]);
    follower.evaluaterent(late);
    follower.takeback();
    ASSERT_GT(follower.position(), leader.rewritefrom(early));
    const std::int64_t before = leader.basetotal();
    follower.stepback(leader.rewritefrom(early));
    EXPECT_LE(follower.position(), leader.rewritefrom(early));
    leader.commitrent(early);
    ASSERT_NE(leader.basetotal(), before) << "the commit changes nothing a follower could miss";

    // Both in the new base's state before the committed entry.
    leader.stepback(leader.rewritefrom(early));
    follower.stepback(leader.rewritefrom(early));
    expectsamestate(solution, logged.planner->tempsolution, cars);

    expectsametotals(follower, leader, logged.spread(logged.served.size() / 4 + 1, 12));
}

TEST_P(FollowingEngine, BuyingIntoABaseOfItsOwnLeavesTheLeadersLogAsItWas) {
    const Case c = GetParam();
    Logged logged(c.profile, c.entries, c.types, c.seed);
    trialengine &leader = *logged.leader;
    const std::vector<rentstruct> names = logged.spread(0, 12);
    std::vector<std::int64_t> totals;
    for (const rentstruct &named : names) {
        totals.push_back(leader.evaluaterent(named));
        leader.takeback();
    }
    const std::int64_t before = leader.basetotal();

    CarArray cars = logged.planner->carsdata;
    Asolution solution;
    trialengine buyer(cars);
    buyer.follow(leader, solution);
    const int type = 1;
    ASSERT_LT(cars[type].Stock, kMaxCarsPerType);
    const int day = logged.planner->tempsolution.positions().at(logged.served.front())->sttime;
    ++cars[type].Stock;
    solution.cars[type][cars[type].Stock] =
        CarStatType{cars[type].Utime, day, logged.planner->purchasecost(cars[type], day)};
    EXPECT_NE(buyer.buyintobase(type), before) << "the purchase changes nothing";

    EXPECT_EQ(leader.basetotal(), before);
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(leader.evaluaterent(names[k]), totals[k]) << "trial " << k;
        leader.takeback();
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, FollowingEngine,
                         ::testing::Values(Case{"scarce", 400, 4, 31}, Case{"subs", 300, 5, 32},
                                           Case{"buy", 300, 3, 33}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.profile);
                         });

} // namespace
