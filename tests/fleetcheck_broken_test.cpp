// A plan broken by hand fails on the line that breaks it; a malformed result
// file is refused on its line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "fileread.h"

namespace {

// Edits a small plan in memory, or supplies a bad result text, and expects the fault to be
// reported on one given line. For a plan, a list of edits is applied to the lines of base.rsl,
// which are joined, parsed and checked against base.txt; the findings are then searched for a line
// and a phrase. Malformed texts go to the parser alone, which must throw an InputError naming the
// line. The expected numbers depend on the layout of base.rsl, so a change to that fixture means
// reworking the table rows too.
const std::string kDir = std::string(FLEET_FIXTURES) + "/fleetcheck/";

// Blank lines are kept as empty strings: they separate the rent, buy, alloc and maint sections, so
// dropping one would move later records into the wrong section.
std::vector<std::string> readlines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every line gets its newline back, the last one included, because getline strips them.
std::string join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

// One edit of base.rsl: line `at` (from 1) is replaced by `with`, or
// deleted when `with` is empty; with `insert` set, `with` goes before it.
struct Edit {
    // Must name an existing line; only an insertion may go one past the last, which appends.
    int at;
    std::string with;
    bool insert = false;
};

std::string edited(const std::vector<Edit> &edits) {
    std::vector<std::string> lines = readlines(kDir + "base.rsl");
    for (const Edit &e : edits) {
        // Computed afresh for each edit, since an insert or erase invalidates iterators into the
        // vector.
        const auto at = lines.begin() + (e.at - 1);
        // Tested before the empty text, so an insertion with empty text would add a blank line
        // rather than delete one.
        if (e.insert)
            lines.insert(at, e.with);
        else if (e.with.empty())
            lines.erase(at);
        else
            *at = e.with;
    }
    return join(lines);
}

fleetcheck::Report check(const std::string &result) {
    const fleetcheck::Problem problem = fleetcheck::readproblem(kDir + "base.txt");
    // The name is only a label here, as the text parsed is the edited one in memory.
    return fleetcheck::checkplan(problem, fleetcheck::parseresult("base.rsl", result));
}

std::string listing(const fleetcheck::Report &report) {
    std::string text;
    for (const fleetcheck::Finding &f : report.findings)
        text += std::to_string(f.line) + ": " + f.text + "\n";
    return text;
}

TEST(BrokenPlan, TheUntouchedPlanHoldsAndCostsItsSum) {
    const fleetcheck::Report report = check(edited({}));
    EXPECT_TRUE(report.holds()) << listing(report);
    // Rent 90 x 5 days; allocations 4 x 10 fixed + 5 x (9+9+6+8) per day;
    // two stays of 7.
    EXPECT_EQ(report.costs.rent[2], 450);
    EXPECT_EQ(report.costs.allocfixed, 40);
    EXPECT_EQ(report.costs.allocdays, 160);
    EXPECT_EQ(report.costs.maintenance, 14);
    // 450 rent + 40 + 160 for allocations + 14 maintenance = 664.
    EXPECT_EQ(report.costs.total, 664);
    EXPECT_EQ(report.counts.stays, 2);
    EXPECT_EQ(report.counts.busiest, 1);
}

struct Broken {
    const char *name;
    std::vector<Edit> edits;
    // Counted after all edits; 0 stands for a finding tied to no line, as when an entry is not
    // served.
    int line;         // the line the violation must name
    const char *says; // part of its text
};

// base.rsl: 1 rent(2,4,1); 4-7 alloc of orders 1, 1, 2, 3 on type 1 cars
// 1, 2, 1, 2; 9 maint(1,1,9); 10 maint(1,2,11). Edits shift later lines.
const Broken kBroken[] = {
    {"EntryServedTwiceByAllocAndRent", {{2, "rent(1,2,1)", true}}, 7, "brings the entries"},
    {"EntryOnTwoRentLines", {{2, "rent(2,4,1)", true}}, 2, "brings the entries"},
    {"EntryAllocatedTwice", {{7, "alloc(1,2,2)", true}}, 7, "brings the entries"},
    {"EntryNotServed", {{1, ""}}, 0, "serve only 0"},
    {"CarOnTwoOverlappingOrders", {{7, "alloc(1,3,1)"}}, 7, "while still on order 2"},
    {"MissingMaintenance", {{10, ""}}, 7, "no maintenance stay"},
    {"StayInsideAnOrder", {{10, "maint(1,2,8)"}}, 10, "not in the car's idle days"},
    {"ShopDayOverCapacity", {{10, "maint(1,2,9)"}}, 10, "above its capacity of 1"},
    {"TooManyPurchases", {{3, "buy(2,25,1)", true}, {4, "buy(2,25,2)", true}}, 4, "at most 1 time"},
    {"BoughtCarNumberedAmongOwnCars", {{3, "buy(1,25,2)", true}}, 3, "numbered after"},
    {"BoughtCarServesBeforePurchase",
     {{3, "buy(2,26,1)", true}, {5, "alloc(2,4,1)", true}, {1, ""}},
     4,
     "before its purchase"},
    {"CarThatDoesNotExist", {{7, "alloc(1,3,3)"}}, 7, "has no car 3"},
    {"TypeNeitherRequestedNorSubstitute",
     {{3, "buy(2,0,1)", true}, {7, "alloc(2,2,1)"}},
     7,
     "may be served by type 1"},
    {"UnknownOrderNumber", {{7, "alloc(1,9,2)"}}, 7, "order number 9 is not in the problem"},
    {"StayOverlapsTheCarsOtherStay", {{11, "maint(1,1,10)", true}}, 11, "still in the shop"},
};

// GoogleTest finds this by argument type and prints the row's name on failure instead of the raw
// bytes of the struct.
void PrintTo(const Broken &b, std::ostream *os) {
    *os << b.name;
}

class BrokenPlanFails : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenPlanFails, OnTheLineThatBreaksIt) {
    const Broken &b = GetParam();
    const fleetcheck::Report report = check(edited(b.edits));
    EXPECT_FALSE(report.holds());
    bool found = false;
    // One finding must match in kind, line and text together; further findings are allowed, since
    // one edit can break several rules.
    for (const fleetcheck::Finding &f : report.findings)
        found = found || (f.kind == fleetcheck::Kind::violation && f.line == b.line &&
                          f.text.find(b.says) != std::string::npos);
    EXPECT_TRUE(found) << "expected line " << b.line << " to say \"" << b.says << "\"; got\n"
                       << listing(report);
}

INSTANTIATE_TEST_SUITE_P(Edits, BrokenPlanFails, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken> &info) {
                             // Becomes part of the test's name, so row names must be unique and
                             // use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A stay after the car's last order breaks no rule: it is a warning that
// names what it costs, charged and counted in the shop.
TEST(BrokenPlan, AStayThatPreparesNoOrderIsAWarningWithItsCost) {
    // base.rsl has ten lines, so inserting at 11 appends to the maint section.
    const fleetcheck::Report report = check(edited({{11, "maint(1,1,30)", true}}));
    EXPECT_TRUE(report.verified()) << listing(report);
    bool warned = false;
    for (const fleetcheck::Finding &f : report.findings)
        warned = warned || (f.kind == fleetcheck::Kind::warning &&
                            f.text.find("prepares no order") != std::string::npos &&
                            f.text.find("costs 7") != std::string::npos);
    EXPECT_TRUE(warned) << listing(report);
    // The two stays of the base plan cost 14, and the added one brings 7 more.
    EXPECT_EQ(report.costs.maintenance, 21);
    EXPECT_EQ(report.counts.stays, 3);
    EXPECT_EQ(report.occupancy[30], 1);
    // -1 marks a stay with no order after it to prepare.
    EXPECT_EQ(report.stays.back().prepares, -1);
}

struct Malformed {
    const char *name;
    std::string text;
    int line;
    const char *says;
};

const Malformed kMalformed[] = {
    {"TwoNumbers", "rent(2,4)\n\n\n\n", 1, "not of the form rent(type,order,count)"},
    {"BlankInside", "\n\nalloc(1, 1,1)\n\n", 3, "not of the form"},
    {"NotANumber", "\n\nalloc(1,x,1)\n\n", 3, "not of the form"},
    {"TextAfterTheParenthesis", "\n\n\nmaint(1,1,9) extra\n", 4, "nothing after the ')'"},
    {"LineInTheWrongSection", "\nalloc(1,1,1)\n\n\n", 2, "stands in the buy section"},
    {"UnknownKeyword", "\n\n\nrepair(1,1,9)\n", 4, "not a record"},
    {"NumberTooLarge", "rent(2,4,99999999999)\n\n\n", 1, "outside the range"},
    {"NumberJustAboveTheRange", "rent(2,2147483648,1)\n\n\n", 1, "outside the range"},
    {"NumberJustBelowTheRange", "\nbuy(1,-2147483649,2)\n\n", 2, "outside the range"},
    {"LongNumberThenText", "rent(2,4,99999999999x)\n\n\n", 1, "not of the form"},
    {"EndsBeforeTheAllocSectionCloses", "\n\nalloc(1,1,1)\n", 4, ""},
    {"RecordAfterATrailingEmptyLine", "\n\n\nmaint(1,1,9)\n\nmaint(1,2,11)\n", 6, ""},
};

void PrintTo(const Malformed &m, std::ostream *os) {
    *os << m.name;
}

class MalformedResult : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedResult, IsRefusedOnItsLine) {
    const Malformed &m = GetParam();
    try {
        fleetcheck::parseresult("plan.rsl", m.text);
        // Returns from the test at once, so a text that is accepted never reaches the checks in
        // the handler.
        FAIL() << "accepted";
    } catch (const InputError &error) {
        const std::string said = error.what();
        // rfind with position 0 can match only at the start, so the message must begin with the
        // name and line.
        EXPECT_EQ(said.rfind("plan.rsl:" + std::to_string(m.line) + ": ", 0), 0u) << said;
        // An empty phrase is found in any message, so rows that leave it empty check the line
        // number alone.
        EXPECT_NE(said.find(m.says), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedResult, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
