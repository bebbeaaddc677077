// "The plan holds" must always mean it: plans that break a rule where the
// result file is hard to read (too many readings of repeated order numbers,
// a stay that can never be booked, stays booked in an unknown order, numbers
// at the ends of the int range) fail on the line that breaks; what cannot be
// decided is "not verified"; and the files fleetcheck reads and writes are
// handled safely.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "check.h"
#include "fileread.h"
#include "placement.h"
#include "testutil.h"

namespace {

using testutil::TempDir;
using testutil::writefile;

fleetcheck::Report checktext(const std::string &problemtext, const std::string &result) {
    TempDir dir;
    writefile(dir.file("problem.txt"), problemtext);
    const fleetcheck::Problem problem = fleetcheck::readproblem(dir.file("problem.txt"));
    return fleetcheck::checkplan(problem, fleetcheck::parseresult("plan.rsl", result));
}

std::string listing(const fleetcheck::Report &report) {
    std::string text;
    for (const fleetcheck::Finding &f : report.findings)
        text += std::to_string(static_cast<int>(f.kind)) + " " + std::to_string(f.line) + ": " +
                f.text + "\n";
    for (const std::string &open : report.undecided)
        text += "undecided: " + open + "\n";
    return text;
}

bool violates(const fleetcheck::Report &report, int line, const std::string &says) {
    for (const fleetcheck::Finding &f : report.findings)
        if (f.kind == fleetcheck::Kind::violation && f.line == line &&
            f.text.find(says) != std::string::npos)
            return true;
    return false;
}

// Six lines of order 1 with different days on six cars: 720 readings, more
// than are tried one by one.
const std::string kSixLines = "order(1, 0, 5, 1, 1)\norder(1, 10, 15, 1, 1)\n"
                              "order(1, 20, 25, 1, 1)\norder(1, 30, 35, 1, 1)\n"
                              "order(1, 40, 45, 1, 1)\norder(1, 50, 55, 1, 1)\n";
const std::string kSixAllocs = "alloc(1,1,1)\nalloc(1,1,2)\nalloc(1,1,3)\nalloc(1,1,4)\n"
                               "alloc(1,1,5)\nalloc(1,1,6)\n";

struct Breach {
    const char *name;
    std::string problem;
    std::string result;
    int line;         // the line the violation must name
    const char *says; // part of its text
};

const Breach kBreaches[] = {
    // Orders 50 and 51 overlap on car 1 under every reading of order 1.
    {"OverlapBesideTooManyReadings",
     "global (0, 200, 1)\nresource(1,6,1000,1,1,100,10,5,5000,20,7,0)\n" + kSixLines +
         "order(50, 100, 110, 1, 1)\norder(51, 105, 115, 1, 1)\n",
     "\n\n" + kSixAllocs + "alloc(1,50,1)\nalloc(1,51,1)\n\n", 10, "while still on order 50"},
    // Two entries of order 60 on one car, beside the same readings.
    {"OneCarOnTwoEntriesBesideTooManyReadings",
     "global (0, 200, 1)\nresource(1,6,1000,1,1,100,10,5,5000,20,7,0)\n" + kSixLines +
         "order(60, 100, 110, 2, 1)\n",
     "\n\n" + kSixAllocs + "alloc(1,60,2)\nalloc(1,60,2)\n\n", 10, "while still on order 60"},
    // A stay missing inside the horizon, on a car whose lines have many readings.
    {"MissingStayBesideTooManyReadings",
     "global (0, 200, 1)\nresource(1,6,12,2,1,100,10,5,5000,20,7,0)\n" + kSixLines +
         "order(70, 100, 110, 1, 1)\norder(71, 120, 130, 1, 1)\n",
     "\n\n" + kSixAllocs + "alloc(1,70,1)\nalloc(1,71,1)\n\n", 10, "no maintenance stay"},
    // Order 2 needs a stay of 3 free slots in a shop of 2: none can ever be
    // booked, not even past the horizon.
    {"StayThatCanNeverBeBooked",
     "global (0, 100, 2)\nresource(1,1,10,3,3,60,20,5,900,3,15,0)\n"
     "order(1, 90, 100, 1, 1)\norder(2, 110, 120, 1, 1)\n",
     "\n\nalloc(1,1,1)\nalloc(1,2,1)\n\n", 4, "none can ever be booked"},
    // Both stays prepare entries starting on day 15; whichever is booked
    // second finds 2 of the 3 free slots it needs.
    {"StaysForEntriesStartingTogether",
     "global (0, 30, 3)\nresource(1,2,5,3,3,60,20,5,900,3,15,0)\n"
     "order(1, 0, 5, 2, 1)\norder(2, 15, 20, 2, 1)\n",
     "\n\nalloc(1,1,1)\nalloc(1,1,2)\nalloc(1,2,1)\nalloc(1,2,2)\n\nmaint(1,1,8)\nmaint(1,2,9)\n",
     9, "in no order of booking"},
    // Both stays are dated on the horizon's first day; car 2's can take no
    // other days, and car 1's, whatever days before it takes, keeps day 10.
    {"StaysAcrossTheFirstDayOverfillTheShop",
     "global (10, 60, 1)\nresource(1,2,5,3,1,60,20,5,900,3,15,0)\norder(1, 0, 5, 1, 1)\n"
     "order(2, 20, 25, 1, 1)\norder(3, 0, 10, 1, 1)\norder(4, 13, 20, 1, 1)\n",
     "\n\nalloc(1,1,1)\nalloc(1,2,1)\nalloc(1,3,2)\nalloc(1,4,2)\n\nmaint(1,1,10)\nmaint(1,2,10)\n",
     9, "above its capacity of 1"},
    // The stay for the later order is booked second and finds 1 free slot
    // where it needs 2.
    {"StayBookedAfterAnEarlierOrdersStay",
     "global (0, 30, 2)\nresource(1,1,5,3,1,60,20,5,900,3,15,0)\n"
     "resource(2,1,5,3,2,60,20,5,900,3,15,0)\norder(1, 0, 5, 1, 1)\norder(2, 0, 5, 1, 2)\n"
     "order(3, 12, 20, 1, 1)\norder(4, 13, 20, 1, 2)\n",
     "\n\nalloc(1,1,1)\nalloc(1,3,1)\nalloc(2,2,1)\nalloc(2,4,1)\n\nmaint(1,1,8)\nmaint(2,1,9)\n",
     9, "leave 1"},
};

void PrintTo(const Breach &b, std::ostream *os) {
    *os << b.name;
}

class BreachFound : public ::testing::TestWithParam<Breach> {};

TEST_P(BreachFound, OnItsLine) {
    const Breach &b = GetParam();
    const fleetcheck::Report report = checktext(b.problem, b.result);
    EXPECT_FALSE(report.holds()) << listing(report);
    EXPECT_TRUE(violates(report, b.line, b.says))
        << "expected line " << b.line << " to say \"" << b.says << "\"; got\n"
        << listing(report);
}

INSTANTIATE_TEST_SUITE_P(Hidden, BreachFound, ::testing::ValuesIn(kBreaches),
                         [](const ::testing::TestParamInfo<Breach> &info) {
                             return std::string(info.param.name);
                         });

// The same files, mended, hold: the checker does not find breaches that are
// not there.
struct Sound {
    const char *name;
    std::string problem;
    std::string result;
};

const Sound kSound[] = {
    {"TooManyReadingsAndNoOverlap",
     "global (0, 200, 1)\nresource(1,6,1000,1,1,100,10,5,5000,20,7,0)\n" + kSixLines +
         "order(50, 100, 110, 1, 1)\norder(51, 105, 115, 1, 1)\n",
     "\n\n" + kSixAllocs + "alloc(1,50,1)\nalloc(1,51,2)\n\n"},
    // The stay needing 2 slots is booked first, the one needing 1 after it.
    {"SomeOrderOfBookingWorks",
     "global (0, 30, 2)\nresource(1,1,5,3,1,60,20,5,900,3,15,0)\n"
     "resource(2,1,5,3,2,60,20,5,900,3,15,0)\norder(1, 0, 5, 1, 1)\norder(2, 0, 5, 1, 2)\n"
     "order(3, 15, 20, 1, 1)\norder(4, 15, 20, 1, 2)\n",
     "\n\nalloc(1,1,1)\nalloc(1,3,1)\nalloc(2,2,1)\nalloc(2,4,1)\n\nmaint(1,1,8)\nmaint(2,1,9)\n"},
    // Car 1's stay across the horizon's first day may take days 8 to 12; on
    // days 8 to 10 it leaves the one slot to car 2's stay from day 11.
    {"OneShiftOfAStayAcrossTheFirstDayKeepsTheShop",
     "global (10, 60, 1)\nresource(1,2,5,3,1,60,20,5,900,3,15,0)\norder(1, 0, 5, 1, 1)\n"
     "order(2, 20, 25, 1, 1)\norder(3, 0, 5, 1, 1)\norder(4, 14, 20, 1, 1)\n",
     "\n\nalloc(1,1,1)\nalloc(1,2,1)\nalloc(1,3,2)\nalloc(1,4,2)\n\nmaint(1,1,10)\nmaint(1,2,11)"
     "\n"},
    {"StaysForEntriesStartingTogetherApart",
     "global (0, 30, 3)\nresource(1,2,5,3,3,60,20,5,900,3,15,0)\n"
     "order(1, 0, 5, 2, 1)\norder(2, 15, 20, 2, 1)\n",
     "\n\nalloc(1,1,1)\nalloc(1,1,2)\nalloc(1,2,1)\nalloc(1,2,2)\n\nmaint(1,1,8)\nmaint(1,2,11)\n"},
};

void PrintTo(const Sound &s, std::ostream *os) {
    *os << s.name;
}

class SoundPlan : public ::testing::TestWithParam<Sound> {};

TEST_P(SoundPlan, Holds) {
    const fleetcheck::Report report = checktext(GetParam().problem, GetParam().result);
    EXPECT_TRUE(report.verified()) << listing(report);
}

INSTANTIATE_TEST_SUITE_P(Mended, SoundPlan, ::testing::ValuesIn(kSound),
                         [](const ::testing::TestParamInfo<Sound> &info) {
                             return std::string(info.param.name);
                         });

// Numbers at the ends of the int range are findings on their lines, and no
// sum wraps (the sanitizer build runs these too).
struct Extreme {
    const char *name;
    std::string result;
    int line;
    const char *says;
};

const std::string kExtremeProblem =
    "global (0, 30, 1)\nresource(1,1,10,2,1,60,20,5,900,3,15,1)\norder(21, 0, 5, 3, 1)\n";

const Extreme kExtremes[] = {
    {"RentCountsThatWrap", "rent(1,21,2147483647)\nrent(1,21,2147483647)\nrent(1,21,5)\n\n\n\n", 1,
     "covers 1 to 3"},
    {"RentCountAtTheLeast", "rent(1,21,-2147483648)\nrent(1,21,3)\n\n\n\n", 1, "covers 1 to 3"},
    {"PurchaseDayAtTheLeast", "rent(1,21,3)\n\nbuy(1,-2147483648,2)\n\n\n", 3, "purchase day"},
    {"PurchaseDayAtTheMost", "rent(1,21,3)\n\nbuy(1,2147483647,2)\n\n\n", 3, "purchase day"},
    {"StayDayAtTheLeast", "rent(1,21,3)\n\n\n\nmaint(1,1,-2147483648)\n", 5, "dated day"},
    {"StayDayAtTheMost", "rent(1,21,3)\n\n\n\nmaint(1,1,2147483647)\n", 5, "dated day"},
    {"CarAtTheMost", "rent(1,21,2)\n\n\nalloc(1,21,2147483647)\n\n", 4, "has no car"},
    {"TypeAtTheLeast", "rent(-2147483648,21,3)\n\n\n\n", 1, "requested type"},
    {"BoughtTypeAtTheMost", "rent(1,21,3)\n\nbuy(2147483647,0,2)\n\n\n", 3, "names type"},
};

void PrintTo(const Extreme &e, std::ostream *os) {
    *os << e.name;
}

class ExtremeNumber : public ::testing::TestWithParam<Extreme> {};

TEST_P(ExtremeNumber, IsAFindingOnItsLine) {
    const Extreme &e = GetParam();
    const fleetcheck::Report report = checktext(kExtremeProblem, e.result);
    EXPECT_TRUE(violates(report, e.line, e.says)) << listing(report);
    EXPECT_GE(report.costs.total, 0);
    EXPECT_LE(report.costs.total, 3 * 5 * 60 + 900 + 3 * 30);
}

INSTANTIATE_TEST_SUITE_P(IntRange, ExtremeNumber, ::testing::ValuesIn(kExtremes),
                         [](const ::testing::TestParamInfo<Extreme> &info) {
                             return std::string(info.param.name);
                         });

// ---- The flow that places alloc lines on orders ----

struct PlacementCase {
    const char *name;
    fleetcheck::PlacementProblem problem;
    bool placeable;
};

const PlacementCase kPlacements[] = {
    // Line 0 may take either order, line 1 only order 0: line 0 must move.
    {"AnAugmentingPathMovesALine", {{{0, 1}, {0}}, {1, 1}, {0, 0}, {{0, 2}}}, true},
    {"TwoLinesOnOneEntry", {{{0}, {0}}, {1, 1}, {0, 0}, {{0, 2}}}, false},
    // The rent lines of group 1 leave it no rented entry: both its entries
    // need a line, and only line 1 can take one.
    {"GroupBelowItsLeast", {{{0}, {1}}, {1, 2}, {0, 1}, {{0, 1}, {2, 2}}}, false},
    {"GroupMetAtItsLeast", {{{0, 1}, {1}}, {1, 2}, {0, 1}, {{0, 1}, {2, 2}}}, true},
    // Group 0 takes at most 1 line, so one of the two must go to order 1.
    {"GroupAtItsMost", {{{0, 1}, {0}}, {2, 1}, {0, 1}, {{0, 1}, {0, 1}}}, true},
    {"GroupOverItsMost", {{{0}, {0}}, {2, 1}, {0, 1}, {{0, 1}, {0, 1}}}, false},
    {"ALineWithNoChoice", {{{}}, {1}, {0}, {{0, 1}}}, false},
};

void PrintTo(const PlacementCase &c, std::ostream *os) {
    *os << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsEveryBound) {
    const fleetcheck::PlacementProblem &pp = GetParam().problem;
    const auto placed = fleetcheck::placelines(pp);
    ASSERT_EQ(placed.has_value(), GetParam().placeable);
    if (!placed)
        return;
    std::vector<int> taken(pp.room.size(), 0);
    std::vector<int> ingroup(pp.bounds.size(), 0);
    for (std::size_t k = 0; k < placed->size(); ++k) {
        const int o = (*placed)[k];
        const std::vector<int> &choices = pp.choices[k];
        EXPECT_NE(std::find(choices.begin(), choices.end(), o), choices.end()) << "line " << k;
        ++taken[static_cast<std::size_t>(o)];
        ++ingroup[static_cast<std::size_t>(pp.groupof[static_cast<std::size_t>(o)])];
    }
    for (std::size_t o = 0; o < pp.room.size(); ++o)
        EXPECT_LE(taken[o], pp.room[o]) << "order " << o;
    for (std::size_t g = 0; g < pp.bounds.size(); ++g) {
        EXPECT_GE(ingroup[g], pp.bounds[g].first) << "group " << g;
        EXPECT_LE(ingroup[g], pp.bounds[g].second) << "group " << g;
    }
}

INSTANTIATE_TEST_SUITE_P(Flow, Placement, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<PlacementCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- Reading the result file ----

void expectrefused(const std::string &path, std::int64_t maxlines, const std::string &where,
                   const std::string &says) {
    try {
        fleetcheck::readresult(path, maxlines);
        FAIL() << "accepted " << path;
    } catch (const InputError &error) {
        const std::string what = error.what();
        EXPECT_EQ(what.rfind(where, 0), 0u) << what;
        EXPECT_NE(what.find(says), std::string::npos) << what;
    }
}

TEST(ResultFileReading, ADirectoryIsNamedAsOne) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("plan.rsl"));
    expectrefused(dir.file("plan.rsl"), -1, dir.file("plan.rsl") + ": ",
                  "is a folder, not a result file");
}

// A file of 2 GB without a line end (sparse, so it takes no disk) is
// refused on line 1 without being read whole; so is an endless one.
TEST(ResultFileReading, AnOverlongLineIsRefusedWhileReading) {
    TempDir dir;
    const std::string sparse = dir.file("sparse.rsl");
    writefile(sparse, "");
    std::filesystem::resize_file(sparse, std::uintmax_t{2} << 30);
    expectrefused(sparse, -1, sparse + ":1: ", "longer than");
    expectrefused("/dev/zero", -1, "/dev/zero:1: ", "longer than");
}

TEST(ResultFileReading, MoreLinesThanTheProblemNeedsAreRefusedAtTheFirstOver) {
    TempDir dir;
    writefile(dir.file("problem.txt"), kExtremeProblem);
    const fleetcheck::Problem problem = fleetcheck::readproblem(dir.file("problem.txt"));
    const std::int64_t most = problem.resultlines();
    std::string text = "rent(1,21,3)\n\n\n\n";
    for (std::int64_t k = 5; k <= most; ++k)
        text += "\n";
    writefile(dir.file("full.rsl"), text);
    EXPECT_NO_THROW(fleetcheck::readresult(dir.file("full.rsl"), most));
    writefile(dir.file("over.rsl"), text + "\n");
    expectrefused(dir.file("over.rsl"), most,
                  dir.file("over.rsl") + ":" + std::to_string(most + 1) + ": ", "more lines");
}

// ---- The program: exit codes and the files it writes ----

#ifdef FLEETCHECK_BINARY
int runchecker(const std::string &arguments) {
    const std::string command =
        std::string(FLEETCHECK_BINARY) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CheckerProgram, RefusesToWriteThePageOverAnInput) {
    TempDir dir;
    const std::string problem = dir.file("p.txt");
    const std::string result = dir.file("r.rsl");
    writefile(problem, kExtremeProblem);
    writefile(result, "rent(1,21,3)\n\n\n\n");
    ::link(problem.c_str(), dir.file("alias.html").c_str());
    for (const std::string &page : {problem, result, dir.file("alias.html")}) {
        EXPECT_EQ(runchecker("--html " + page + " " + problem + " " + result), 2) << page;
        EXPECT_EQ(runchecker("--json " + page + " " + problem + " " + result), 2) << page;
        EXPECT_EQ(runchecker("--csv " + page + " " + problem + " " + result), 2) << page;
        EXPECT_EQ(testutil::readfile(problem), kExtremeProblem);
        EXPECT_EQ(testutil::readfile(result), "rent(1,21,3)\n\n\n\n");
    }
    EXPECT_EQ(runchecker("--html " + dir.file("page.html") + " " + problem + " " + result), 0);
    EXPECT_NE(testutil::readfile(dir.file("page.html")).find("</html>"), std::string::npos);
}

// A page that cannot be written whole (here a file size limit of one block,
// as a full disk would) leaves the old page as it was.
TEST(CheckerProgram, AFailedPageLeavesTheOldOne) {
    TempDir dir;
    writefile(dir.file("p.txt"), kExtremeProblem);
    writefile(dir.file("r.rsl"), "rent(1,21,3)\n\n\n\n");
    writefile(dir.file("page.html"), "old page");
    const std::string command = "sh -c \"trap '' XFSZ; ulimit -f 1; exec " +
                                std::string(FLEETCHECK_BINARY) + " --html " +
                                dir.file("page.html") + " " + dir.file("p.txt") + " " +
                                dir.file("r.rsl") + "\" >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(testutil::readfile(dir.file("page.html")), "old page");
    for (const auto &entry : std::filesystem::directory_iterator(dir.file("")))
        EXPECT_EQ(entry.path().filename().string().rfind(".fleetplan-", 0), std::string::npos)
            << "a temporary file is left: " << entry.path();
}

// Fifteen stays for entries that start on one day, each sharing shop days
// with the next: more than the orders of booking that are tried, so the
// plan is not verified, never "holds".
TEST(CheckerProgram, ExitsTwoWhereBookingOrdersAreTooManyToTry) {
    TempDir dir;
    writefile(dir.file("p.txt"), "global (0, 60, 2)\nresource(1,15,5,2,1,60,20,5,900,3,15,0)\n"
                                 "order(1, 0, 5, 15, 1)\norder(2, 40, 45, 15, 1)\n");
    std::string result = "\n\n";
    for (int car = 1; car <= 15; ++car)
        result +=
            "alloc(1,1," + std::to_string(car) + ")\nalloc(1,2," + std::to_string(car) + ")\n";
    result += "\n";
    for (int car = 1; car <= 15; ++car)
        result += "maint(1," + std::to_string(car) + "," + std::to_string(5 + car) + ")\n";
    writefile(dir.file("r.rsl"), result);
    EXPECT_EQ(runchecker("--json " + dir.file("c.json") + " " + dir.file("p.txt") + " " +
                         dir.file("r.rsl")),
              2);
    const std::string json = testutil::readfile(dir.file("c.json"));
    EXPECT_NE(json.find("\"holds\": false"), std::string::npos) << json;
}

TEST(CheckerProgram, ExitsOneOnABreachHiddenByTooManyReadings) {
    TempDir dir;
    writefile(dir.file("p.txt"), kBreaches[0].problem);
    writefile(dir.file("r.rsl"), kBreaches[0].result);
    EXPECT_EQ(runchecker(dir.file("p.txt") + " " + dir.file("r.rsl")), 1);
}
#endif

} // namespace
