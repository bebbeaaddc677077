// Every rented entry gets one reason: no acceptable car exists, every one is
// busy on some day of the order, a free one lacks the allowance and the shop
// has no room for its stay, or a free and able one was passed over. Hand-made
// plans pin each reason; on planned problems the reasons are checked against
// the checker itself by putting the entry onto the cars they name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.h"
#include "company.h"
#include "export.h"
#include "testutil.h"
#include "whyrented.h"

namespace {

using fleetcheck::Why;

// The report is derived from the problem and the plan beside it, so a plan changed after the check
// needs a new report before whyrented can explain it.
struct Planned {
    fleetcheck::Problem problem;
    fleetcheck::ResultPlan plan;
    fleetcheck::Report report;
};

// The problem goes through a file because readproblem takes a path, while the result is parsed
// straight from text under the name plan.rsl. The report starts empty and is filled last, since
// checkplan needs the other two.
Planned checked(const testutil::TempDir &dir, const std::string &problem,
                const std::string &result) {
    testutil::writefile(dir.file("problem.txt"), problem);
    Planned out{fleetcheck::readproblem(dir.file("problem.txt")),
                fleetcheck::parseresult("plan.rsl", result),
                {}};
    out.report = fleetcheck::checkplan(out.problem, out.plan);
    return out;
}

struct Fixture {
    const char *name;
    const char *problem;
    const char *result;
    int onumber; // the rented order the expectation is about
    Why why;
    // Type and car are both 0 when the order's type has no cars at all.
    int type;
    // Also 0 with the shop off, where cars have no numbers of their own and the reason speaks of
    // the type alone.
    int car;
    // For allbusy, the first day within the order on which the car is taken: a stay from day 5
    // against an order from day 6 gives 6. For bychoice, the day a needed stay can start, or -1
    // when none is needed. The other reasons leave it at -1.
    int day;
    const char *says; // a part of the reason's sentence
};

// In the first plan, order 4 runs from day 5 to 8. Type 1 car 1 is taken from day 0, type 2 car 1
// from day 4 and type 1 car 2 from day 7, so the last to be taken is type 1 car 2. In the plan
// with the shop full, the car needs two days in a row among its idle days 4 to 7, but the other
// type's three-day stay from day 4 holds the single slot until day 6 and leaves day 7 alone.
const Fixture kFixtures[] = {
    {"EveryCarOfEveryAcceptableTypeBusyNamesTheLastTaken",
     "global (0, 30, 1)\nresource(1,2,30,2,1,100,10,5,5000,20,7,0)\n"
     "resource(2,1,30,2,1,100,10,5,5000,20,7,0)\nsubstitution(1, 2)\n"
     "order(1, 0, 10, 1, 1)\norder(2, 7, 12, 1, 1)\norder(3, 4, 9, 1, 2)\n"
     "order(4, 5, 8, 1, 1)\n",
     "rent(1,4,1)\n\n\nalloc(1,1,1)\nalloc(1,2,2)\nalloc(2,3,1)\n\n", 4, Why::allbusy, 1, 2, 7,
     "every car of types 1 and 2 is busy on some day of the order; the last to be taken, type 1 "
     "car 2, serves order 2 from day 7"},
    {"CarInTheShopIsBusy",
     "global (0, 30, 1)\nresource(1,1,4,3,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 4, 1, 1)\norder(2, 10, 14, 1, 1)\norder(3, 6, 9, 1, 1)\n",
     "rent(1,3,1)\n\n\nalloc(1,1,1)\nalloc(1,2,1)\n\nmaint(1,1,5)\n", 3, Why::allbusy, 1, 1, 6,
     "type 1 car 1, is in the shop from day 6"},
    {"CarNotYetBoughtIsBusy",
     "global (0, 30, 1)\nresource(1,0,30,2,1,100,10,5,500,20,7,1)\n"
     "order(1, 20, 25, 1, 1)\norder(2, 10, 14, 1, 1)\n",
     "rent(1,2,1)\n\nbuy(1,20,1)\n\nalloc(1,1,1)\n\n", 2, Why::allbusy, 1, 1, 10,
     "type 1 car 1, is bought only on day 20"},
    {"FreeCarWithoutAllowanceAndTooFewIdleDays",
     "global (0, 30, 1)\nresource(1,1,5,2,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 4, 1, 1)\norder(2, 5, 9, 1, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\n\n", 2, Why::noallowance, 1, 1, -1,
     "type 1 car 1 is free through the order but has 1 of its 5 days of use left, fewer than the "
     "order's 4, and the shop has no 2 days in a row with 1 free slot in its idle days 4 to 4"},
    {"FreeCarWithoutAllowanceAndTheShopFull",
     "global (0, 30, 1)\nresource(1,1,5,2,1,100,10,5,5000,20,7,0)\n"
     "resource(2,1,3,3,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 4, 1, 1)\norder(2, 8, 12, 1, 1)\norder(3, 0, 2, 1, 2)\norder(4, 8, 12, 1, 2)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\nalloc(2,3,1)\nalloc(2,4,1)\n\nmaint(2,1,4)\n", 2,
     Why::noallowance, 1, 1, -1, "in its idle days 4 to 7"},
    {"FreeAndAbleCarIsRentedByChoice",
     "global (0, 30, 1)\nresource(1,1,30,2,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 5, 1, 1)\norder(2, 10, 15, 1, 1)\n",
     "rent(1,1,1)\n\n\nalloc(1,2,1)\n\n", 1, Why::bychoice, 1, 1, -1,
     "rented by choice: type 1 car 1 is free through the order and has the allowance for it"},
    {"FreeCarWithRoomInTheShopIsRentedByChoice",
     "global (0, 30, 1)\nresource(1,1,5,2,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 4, 1, 1)\norder(2, 10, 14, 1, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\n\n", 2, Why::bychoice, 1, 1, 4,
     "has room in the shop for its maintenance from day 4"},
    {"NoCarOfTheType",
     "global (0, 30, 1)\nresource(1,1,30,2,1,100,10,5,5000,20,7,0)\n"
     "resource(2,0,30,2,1,100,10,5,5000,20,7,0)\norder(1, 0, 5, 1, 2)\n",
     "rent(2,1,1)\n\n\n\n", 1, Why::nocar, 0, 0, -1, "type 2 has no cars, own or bought"},
    {"ShopOffEveryCarBusy",
     "global (0, 30, 0)\nresource(1,1,30,2,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 10, 1, 1)\norder(2, 5, 8, 1, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\n\n", 2, Why::allbusy, 1, 0, 5,
     "all of type 1's cars serve orders or are not yet bought on day 5"},
    {"ShopOffFreeCarRentedByChoice",
     "global (0, 30, 0)\nresource(1,2,30,2,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 10, 1, 1)\norder(2, 5, 8, 1, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\n\n", 2, Why::bychoice, 1, 0, -1,
     "rented by choice: a car of type 1 is free through the order"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fixture.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Fixture &f, std::ostream *os) {
    *os << f.name;
}

class WhyRentedByHand : public ::testing::TestWithParam<Fixture> {};

TEST_P(WhyRentedByHand, NamesTheReasonAndTheCar) {
    const Fixture &f = GetParam();
    testutil::TempDir dir;
    const Planned p = checked(dir, f.problem, f.result);
    // The reasons describe a plan that keeps the rules, so a mistake in a hand-made plan stops the
    // test here with the checker's report.
    ASSERT_TRUE(p.report.holds()) << fleetcheck::formatreport(p.problem, p.plan, p.report);
    const std::vector<fleetcheck::RentReason> reasons = fleetcheck::whyrented(p.problem, p.report);
    // Fatal, because the lines below read the first element.
    ASSERT_EQ(reasons.size(), 1u);
    const fleetcheck::RentReason &why = reasons[0];
    // The reason holds an index into the problem's variants, not an order number, so the number is
    // looked up before it is compared.
    EXPECT_EQ(p.problem.variants[static_cast<std::size_t>(why.variant)].onumber, f.onumber);
    EXPECT_EQ(why.why, f.why) << why.text;
    EXPECT_EQ(why.type, f.type) << why.text;
    EXPECT_EQ(why.car, f.car) << why.text;
    EXPECT_EQ(why.day, f.day) << why.text;
    EXPECT_NE(why.text.find(f.says), std::string::npos) << why.text;
    // The console report counts the reason.
    const std::string report = fleetcheck::formatreport(p.problem, p.plan, p.report);
    // With a single rented entry its reason must be the first line under the heading, so the
    // heading, the line break and the indent are matched together with the name.
    EXPECT_NE(report.find(std::string("Why rented\n  ") + fleetcheck::whyname(f.why)),
              std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WhyRentedByHand, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture> &info) {
                             // The names become parts of test names, so they may hold only letters
                             // and digits and must differ from each other.
                             return std::string(info.param.name);
                         });

// The order asks for two cars and rents both, while both cars of the type stand free. The second
// entry must name car 2, which shows that a car named for one entry is not offered again to the
// next. The parameterised tests run under the prefix Fixtures/, so this plain test can share their
// suite name.
TEST(WhyRentedByHand, EntriesOfOneOrderNameDifferentFreeCars) {
    testutil::TempDir dir;
    const Planned p = checked(dir,
                              "global (0, 30, 1)\nresource(1,2,30,2,1,100,10,5,5000,20,7,0)\n"
                              "order(1, 0, 5, 2, 1)\n",
                              "rent(1,1,2)\n\n\n\n");
    ASSERT_TRUE(p.report.holds());
    const std::vector<fleetcheck::RentReason> reasons = fleetcheck::whyrented(p.problem, p.report);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0].why, Why::bychoice);
    EXPECT_EQ(reasons[1].why, Why::bychoice);
    EXPECT_EQ(reasons[0].car, 1);
    EXPECT_EQ(reasons[1].car, 2);
}

// ---- Planned problems: the reasons hold against the checker ----

// The plan with one rented entry of order `onumber` served instead by the
// car named, after a stay from `stayday` when that is not -1.
fleetcheck::ResultPlan servedinstead(fleetcheck::ResultPlan plan, int reqtype, int onumber,
                                     int type, int car, int stayday, int &allocline) {
    // The plan is taken by value, so the caller's plan stays whole and each trial starts from it.
    // A rent line may stand for several entries: one with count 3 drops to 2, and one with count 1
    // is erased. The loop must end right after the erase, which invalidates the iterator.
    for (auto it = plan.rents.begin(); it != plan.rents.end(); ++it)
        if (it->a == reqtype && it->b == onumber && it->c > 0) {
            if (--it->c == 0)
                plan.rents.erase(it);
            break;
        }
    // A line number far above those of the plans used here, so that findings about the added lines
    // can be told from findings about the plan's own. The stay, if there is one, takes the next
    // number.
    allocline = 1000000;
    plan.allocs.push_back(fleetcheck::ResultLine{allocline, type, onumber, car});
    if (stayday >= 0)
        plan.maints.push_back(fleetcheck::ResultLine{allocline + 1, type, car, stayday});
    return plan;
}

// Violations the moved entry causes on its own line or on a line that names
// it (with the shop off, any: a type's count blames the entry starting last);
// a shortage of allowance counts apart, as `shortofuse`.
struct Caused {
    // Any violation charged to the move other than the shortage of allowance on its own line.
    int clashes = 0;
    int shortofuse = 0;
};

// With the shop off no line is filtered out, so the counts belong to the move only if the plan had
// no violations before it. The caller makes sure of that by asserting that the report holds.
Caused causedby(const fleetcheck::Report &report, bool shopon, int allocline) {
    Caused c;
    const std::string named = "alloc line " + std::to_string(allocline);
    for (const fleetcheck::Finding &f : report.findings) {
        if (f.kind != fleetcheck::Kind::violation)
            continue;
        // The closing parenthesis ends the number, so a longer line number that begins with the
        // same digits does not match.
        const bool mine = !shopon || f.line == allocline || f.line == allocline + 1 ||
                          f.text.find(named + ")") != std::string::npos;
        if (!mine)
            continue;
        if (f.line == allocline && f.text.find("days of use left") != std::string::npos)
            ++c.shortofuse;
        else
            ++c.clashes;
    }
    return c;
}

struct Tally {
    // Indexed by the value of Why cast to int, and zeroed at the start.
    int reasons[fleetcheck::kReasons] = {};
};

// Checks every reason of one plan; `tally` counts those checked.
void checkreasons(const Planned &p, Tally &tally) {
    // The checks run in three passes: the number of reasons per variant, then the JSON against the
    // same list, then each claim by trial. A failed ASSERT leaves only this function, not the test
    // that called it.
    const std::vector<fleetcheck::RentReason> reasons = fleetcheck::whyrented(p.problem, p.report);
    std::vector<int> per(p.problem.variants.size(), 0);
    for (const fleetcheck::RentReason &why : reasons) {
        ASSERT_GE(why.variant, 0);
        ++per[static_cast<std::size_t>(why.variant)];
        EXPECT_FALSE(why.text.empty());
    }
    // Compares whole vectors, so a reason filed under the wrong variant fails even when the total
    // is right.
    EXPECT_EQ(per, p.report.rented) << "one reason per rented entry";
    EXPECT_EQ(static_cast<int>(reasons.size()), p.report.counts.rented);
    // The checker's JSON gives each rented entry its reason.
    const nlohmann::json doc =
        nlohmann::json::parse(fleetcheck::checkjson(p.problem, p.plan, p.report));
    // Walks the reasons in step with the rented entries of the JSON, which must therefore come in
    // the same order.
    std::size_t next = 0;
    for (const nlohmann::json &e : doc["entries"]) {
        if (!e["rented"].get<bool>())
            continue;
        // Keeps the index in range when the JSON has more rented entries than there are reasons.
        ASSERT_LT(next, reasons.size());
        const fleetcheck::RentReason &why = reasons[next++];
        const fleetcheck::OrderVariant &v =
            p.problem.variants[static_cast<std::size_t>(why.variant)];
        EXPECT_EQ(e["order"], v.onumber);
        EXPECT_EQ(e["start"], v.sttime);
        EXPECT_EQ(e["why_rented"]["reason"], fleetcheck::whykey(why.why));
        EXPECT_EQ(e["why_rented"]["text"], why.text);
    }
    EXPECT_EQ(next, reasons.size());
    for (const fleetcheck::RentReason &why : reasons) {
        const fleetcheck::OrderVariant &v =
            p.problem.variants[static_cast<std::size_t>(why.variant)];
        SCOPED_TRACE("order " + std::to_string(v.onumber) + ": " + why.text);
        ++tally.reasons[static_cast<int>(why.why)];
        int line = 0;
        // Each call changes a fresh copy of the plan, so trials do not add up. The plan is built
        // in a statement of its own because servedinstead sets the line number that causedby then
        // reads.
        auto moved = [&](int type, int car, int stayday) {
            const fleetcheck::ResultPlan plan =
                servedinstead(p.plan, v.reqtype, v.onumber, type, car, stayday, line);
            return causedby(fleetcheck::checkplan(p.problem, plan), p.problem.shopon(), line);
        };
        // With the shop off the reason's car is 0, which is no car to put on an alloc line, so car
        // 1 stands for the type.
        const int shopcar = p.problem.shopon() ? why.car : 1;
        // The move must cause no violation at all. The day is -1 when the car has the allowance
        // already, and then no stay is added. A nocar reason names no car to move the entry onto,
        // so it has no branch here and is only counted.
        if (why.why == Why::bychoice) {
            ASSERT_TRUE(v.accepts(why.type));
            const Caused c = moved(why.type, shopcar, why.day);
            EXPECT_EQ(c.clashes, 0) << "the car named is not free";
            EXPECT_EQ(c.shortofuse, 0) << "the car named cannot serve the order";
        } else if (why.why == Why::noallowance) {
            // Without a stay the only trouble must be the allowance, and exactly once. A clash
            // here would mean that the car was busy and the reason should have been another.
            const Caused c = moved(why.type, why.car, -1);
            EXPECT_EQ(c.clashes, 0) << "the car named is not free";
            EXPECT_EQ(c.shortofuse, 1) << "the car named has the allowance";
            // Tries a stay from each idle day, the last ones included. With idle day 4 alone and a
            // stay of 2 days, the stay from day 4 runs into the order that starts on day 5.
            for (int day = why.idlefrom; day <= why.idleto; ++day)
                EXPECT_GT(moved(why.type, why.car, day).clashes, 0)
                    << "a stay from day " << day << " fits";
        } else if (why.why == Why::allbusy) {
            // Every car of every acceptable type clashes with the entry.
            for (int t : v.accepted) {
                const int own = p.problem.cars[static_cast<std::size_t>(t)].Stock;
                std::vector<int> carsoftype;
                for (int c = 1; c <= own; ++c)
                    carsoftype.push_back(c);
                // The type's own cars are listed already, so with the shop on a purchase is added
                // only when its number lies above the stock. With the shop off each purchase is
                // added, because the list then only shows whether the type has any car.
                for (const fleetcheck::Purchase &pu : p.report.purchases)
                    if (pu.type == t && (pu.car > own || !p.problem.shopon()))
                        carsoftype.push_back(pu.car);
                // Cars are not told apart here, so one trial answers for the type: a list of 1, 2
                // and 3 becomes just 1, and an empty list stays empty.
                if (!p.problem.shopon())
                    carsoftype.assign(carsoftype.empty() ? 0 : 1, 1);
                for (int c : carsoftype)
                    EXPECT_GT(moved(t, c, -1).clashes, 0) << "type " << t << " car " << c;
            }
        }
    }
}

struct Generated {
    const char *profile;
    int entries;
    int types;
    int seed;
    const char *answers; // window, search, substitution, buy heuristic
};

// The rows vary the profile, the size and the planner's answers so that together they bring up the
// three reasons whose tally is checked at the end.
const Generated kGenerated[] = {
    {"scarce", 300, 4, 2, "3 a a a"},  {"buy", 200, 5, 9, "3 a a a"},
    {"buy", 150, 3, 2, "1 a a a"},     {"buy", 100, 2, 5, "0 r n r"},
    {"subs", 120, 4, 7, "3 r a a"},    {"plenty", 100, 3, 3, "1 a a a"},
    {"scarce", 150, 2, 4, "-1 a n a"},
};

// Every order line gets a number of its own, so that an entry moved onto a
// car is read as the order it is.
std::string ownnumbers(const std::string &text) {
    std::istringstream in(text);
    std::string out;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("order(", 0) == 0)
            line = "order(" + std::to_string(++number) + line.substr(line.find(','));
        out += line + "\n";
    }
    return out;
}

// Plans one generated problem in this process; with `shopoff` the problem's
// shop is closed first, so cars go unnamed.
Planned plangenerated(const testutil::TempDir &dir, const Generated &g, bool shopoff) {
    const std::string generated = dir.file("generated.txt");
    const std::string command = std::string(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(g.entries) + " --types " + std::to_string(g.types) +
                                " --profile " + g.profile + " --seed " + std::to_string(g.seed) +
                                " -o " + generated;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fleetgen failed: " + command);
    std::string text = ownnumbers(testutil::readfile(generated));
    if (shopoff) {
        // Relies on the global line coming first, so that the first closing parenthesis is its
        // own. The last value before it is replaced: global (0, 30, 1) becomes global (0, 30, 0).
        const std::size_t close = text.find(')');
        const std::size_t comma = text.rfind(',', close);
        text = text.substr(0, comma) + ", 0" + text.substr(close);
    }
    const std::string problem = dir.file("problem.txt");
    const std::string result = dir.file("plan.rsl");
    testutil::writefile(problem, text);
    auto planner = std::make_unique<companyclass>();
    // The planner reads its answers from this stream as if they were typed, among them the paths
    // of the problem and of the result that is read back below.
    std::istringstream in(testutil::answers(problem, result, g.answers));
    std::ostringstream out;
    planner->Run(in, out);
    Planned p{fleetcheck::readproblem(problem), fleetcheck::readresult(result), {}};
    p.report = fleetcheck::checkplan(p.problem, p.plan);
    return p;
}

class WhyRentedOnPlans : public ::testing::Test {};

TEST_F(WhyRentedOnPlans, EveryRentedEntryHasOneReasonThatTheCheckerBearsOut) {
    Tally tally;
    for (const Generated &g : kGenerated)
        for (bool shopoff : {false, true}) {
            SCOPED_TRACE(std::string(g.profile) + " seed " + std::to_string(g.seed) + ", " +
                         g.answers + (shopoff ? ", shop off" : ""));
            // A new folder for each plan, so no run can read the files of the one before.
            testutil::TempDir dir;
            const Planned p = plangenerated(dir, g, shopoff);
            // Must come before checkreasons, which charges violations to the moved entry on the
            // footing that the plan had none.
            ASSERT_TRUE(p.report.holds()) << fleetcheck::formatreport(p.problem, p.plan, p.report);
            checkreasons(p, tally);
        }
    // The plans must exercise the reasons, or the checks above prove little.
    EXPECT_GT(tally.reasons[static_cast<int>(Why::allbusy)], 0);
    EXPECT_GT(tally.reasons[static_cast<int>(Why::bychoice)], 0);
    EXPECT_GT(tally.reasons[static_cast<int>(Why::noallowance)], 0);
}

} // namespace
