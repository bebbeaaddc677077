// Every plan the planner makes must pass the checker, and the checker's
// total, worked out from the two files alone, must be the planner's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "company.h"

namespace {

namespace fs = std::filesystem;

struct Combination {
    int window;
    char search;
    char subs;
    char buy;
};

std::vector<Combination> everyanswer() {
    std::vector<Combination> all;
    for (int window : {-1, 0, 1, 3})
        for (char search : {'a', 'r'})
            for (char subs : {'a', 'n'})
                for (char buy : {'a', 'r'})
                    all.push_back(Combination{window, search, subs, buy});
    return all;
}

std::string describe(const Combination &a) {
    return "window " + std::to_string(a.window) + ", search " + a.search + ", substitution " +
           a.subs + ", buy heuristic " + a.buy;
}

fs::path scratchdir() {
    std::string pattern = (fs::temp_directory_path() / "fleetcheck-property-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch directory");
    return pattern;
}

std::string readtext(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writetext(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Plans with the planner in this process and returns its summary.
Summary planwith(const fs::path &problem, const fs::path &result, const Combination &a) {
    auto company = std::make_unique<companyclass>();
    return company->Solve(
        Answers{problem.string(), result.string(), a.window, a.search, a.subs, a.buy});
}

// The planner's summary gives the checker's figures, which come from the two
// files alone.
void expectsamefigures(const Summary &s, const fleetcheck::Problem &p,
                       const fleetcheck::Report &report) {
    const fleetcheck::Counts &n = report.counts;
    EXPECT_EQ(s.total, s.rent + s.fleet);
    EXPECT_EQ(s.entries, n.entries);
    EXPECT_EQ(s.rented, n.rented);
    if (p.shopon()) {
        EXPECT_EQ(s.byown, n.byown);
        EXPECT_EQ(s.bybought, n.bybought);
    }
    EXPECT_EQ(s.byown + s.bybought, n.bycompany);
    EXPECT_EQ(s.carsbought, static_cast<int>(report.purchases.size()));
    EXPECT_EQ(s.stays, n.stays);
    if (report.costs.dearest == report.costs.total) {
        EXPECT_EQ(s.rent, report.costs.rentsum());
    }
}

// ---- Problems: generated, then bent where the generator never goes ----

std::string lines(const std::string &text, const std::regex &pattern,
                  const std::string &replacement) {
    std::istringstream in(text);
    std::string out;
    std::string line;
    while (std::getline(in, line))
        out += std::regex_replace(line, pattern, replacement) + "\n";
    return out;
}

// Every order line gets a number of its own, so no entries are ambiguous.
std::string uniquenumbers(const std::string &text) {
    std::istringstream in(text);
    std::string out;
    std::string line;
    int number = 0;
    bool orders = true;
    while (std::getline(in, line)) {
        if (line.empty())
            orders = false;
        if (orders && line.rfind("order(", 0) == 0)
            line = std::regex_replace(line, std::regex(R"(^order\(\d+,)"),
                                      "order(" + std::to_string(++number) + ",");
        out += line + "\n";
    }
    return out;
}

// A horizon cut short at both ends: orders, stays and purchases fall outside
// it, where the result file shows no shop days.
std::string narrowhorizon(const std::string &text) {
    std::smatch m;
    const std::regex global(R"(^global \((\d+), (\d+), (\d+)\))");
    if (!std::regex_search(text, m, global))
        return text;
    const int start = std::stoi(m[1]);
    const int end = std::stoi(m[2]);
    const int cut = (end - start) / 5;
    return lines(text, global,
                 "global (" + std::to_string(start + cut) + ", " + std::to_string(end - cut) +
                     ", " + m[3].str() + ")");
}

// The first type's maintenance takes no days: its stays are never listed.
std::string instantmaintenance(const std::string &text) {
    const std::size_t at = text.find("\nresource(");
    if (at == std::string::npos)
        return text;
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    line = std::regex_replace(line, std::regex(R"(^resource\((\d+),(\d+),(\d+),(\d+),)"),
                              "resource($1,$2,$3,0,");
    return text.substr(0, at + 1) + line + text.substr(end);
}

struct Case {
    const char *profile;
    int entries;
    int types;
    int seed;
};

// Chosen to cover the shop on and off, purchases kept under both heuristics,
// substitutes, repeated order numbers and one-type problems.
const Case kCases[] = {
    {"scarce", 40, 2, 1}, {"scarce", 120, 4, 2}, {"plenty", 60, 3, 3}, {"plenty", 150, 5, 4},
    {"buy", 50, 2, 5},    {"buy", 40, 2, 28},    {"buy", 40, 2, 35},   {"buy", 40, 2, 16},
    {"buy", 40, 2, 4},    {"subs", 60, 4, 7},    {"subs", 120, 5, 8},  {"scarce", 80, 1, 9},
    {"subs", 40, 2, 11},  {"plenty", 30, 1, 12},
};

class CheckerOnPlannerPlans : public ::testing::TestWithParam<Case> {};

// Checks one problem under every answer combination. Where order numbers
// repeat, the file may allow several readings; then the planner's total must
// lie within the checker's cheapest and dearest.
void checkeveryanswer(const fs::path &dir, const std::string &name, const std::string &text) {
    const fs::path problem = dir / (name + ".txt");
    const fs::path result = dir / (name + ".rsl");
    writetext(problem, text);
    for (const Combination &a : everyanswer()) {
        SCOPED_TRACE(name + ", " + describe(a));
        const Summary summary = planwith(problem, result, a);
        const std::int64_t planned = summary.total;
        const fleetcheck::Problem p = fleetcheck::readproblem(problem.string());
        const fleetcheck::ResultPlan plan = fleetcheck::readresult(result.string());
        const fleetcheck::Report report = fleetcheck::checkplan(p, plan);
        ASSERT_TRUE(report.holds()) << fleetcheck::formatreport(p, plan, report);
        ASSERT_TRUE(report.verified()) << fleetcheck::formatreport(p, plan, report);
        ASSERT_TRUE(report.costs.settled) << fleetcheck::formatreport(p, plan, report);
        expectsamefigures(summary, p, report);
        if (report.costs.dearest == report.costs.total)
            EXPECT_EQ(report.costs.total, planned) << fleetcheck::formatreport(p, plan, report);
        else {
            EXPECT_LE(report.costs.total, planned);
            EXPECT_GE(report.costs.dearest, planned);
        }
    }
}

TEST_P(CheckerOnPlannerPlans, EveryPlanHoldsAndCostsWhatThePlannerSays) {
#ifndef FLEETGEN_BINARY
    GTEST_SKIP() << "fleetgen is not built, so there are no generated problems";
#else
    const Case &c = GetParam();
    const fs::path dir = scratchdir();
    const fs::path generated = dir / "generated.txt";
    const std::string command = std::string(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(c.entries) + " --types " + std::to_string(c.types) +
                                " --profile " + c.profile + " --seed " + std::to_string(c.seed) +
                                " -o " + generated.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string text = readtext(generated);
    checkeveryanswer(dir, "asgenerated", text);
    checkeveryanswer(dir, "unique", uniquenumbers(text));
    checkeveryanswer(dir, "narrow", narrowhorizon(uniquenumbers(text)));
    checkeveryanswer(dir, "instant", instantmaintenance(narrowhorizon(uniquenumbers(text))));
    fs::remove_all(dir);
#endif
}

// Problems where the result file's maint dates are odd: a stay that begins
// before the horizon shifts the dates of the car's later lines, a stay past
// its end may show no line, and a maintenance of 0 days never shows.
struct OddDates {
    const char *name;
    const char *text;
};

const OddDates kOddDates[] = {
    {"StayAcrossTheFirstDayShiftsLaterLines",
     "global (10, 60, 1)\nresource(1,1,5,3,1,100,10,5,5000,20,7,0)\n"
     "order(1, 2, 8, 1, 1)\norder(2, 20, 24, 1, 1)\norder(3, 27, 31, 1, 1)\n"},
    {"ShiftedStayPastTheLastDayHasNoLine",
     "global (10, 25, 1)\nresource(1,1,5,3,1,100,10,5,5000,20,7,0)\n"
     "order(1, 2, 8, 1, 1)\norder(2, 20, 24, 1, 1)\norder(3, 27, 31, 1, 1)\n"},
    {"MaintenanceOfNoDaysAndOrdersPastTheHorizon",
     "global (0, 20, 1)\nresource(1,1,5,0,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 6, 1, 1)\norder(2, 10, 14, 1, 1)\norder(3, 30, 36, 1, 1)\n"},
    {"StaysOfTwoCarsAcrossTheFirstDay",
     "global (12, 80, 2)\nresource(1,2,6,4,1,100,10,5,5000,20,7,0)\n"
     "order(1, 0, 9, 2, 1)\norder(2, 16, 22, 1, 1)\norder(3, 15, 21, 1, 1)\n"
     "order(4, 30, 36, 2, 1)\n"},
};

void PrintTo(const OddDates &o, std::ostream *os) {
    *os << o.name;
}

class CheckerOnOddDates : public ::testing::TestWithParam<OddDates> {};

TEST_P(CheckerOnOddDates, PlansHoldAndCostWhatThePlannerSays) {
    const fs::path dir = scratchdir();
    checkeveryanswer(dir, GetParam().name, GetParam().text);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(HandMade, CheckerOnOddDates, ::testing::ValuesIn(kOddDates),
                         [](const ::testing::TestParamInfo<OddDates> &info) {
                             return std::string(info.param.name);
                         });

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.profile << " " << c.entries << " entries, " << c.types << " types, seed " << c.seed;
}

INSTANTIATE_TEST_SUITE_P(Generated, CheckerOnPlannerPlans, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.profile) + "_" +
                                    std::to_string(info.param.entries) + "_seed" +
                                    std::to_string(info.param.seed);
                         });

} // namespace
