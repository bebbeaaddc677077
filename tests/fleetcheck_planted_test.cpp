// Generated problems whose order numbers repeat on many order lines, so that
// their readings are far too many to try one by one: the plan the planner
// writes must hold, and every violation planted into it must end in exit 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

#if defined(FLEETGEN_BINARY) && defined(FLEETCHECK_BINARY)

using testutil::TempDir;

struct Order {
    int sttime = 0;
    int endtime = 0;
    int type = 0;  // requested type
    int lines = 0; // order lines with its number
};

// Two of every three order lines share 1 of `numbers` order numbers; the
// rest keep numbers of their own, from 1000.
std::string foldnumbers(const std::string &text, int numbers) {
    std::istringstream in(text);
    std::string out;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // Only order lines are counted, so the lines before them do not shift the numbering. With
        // 10 shared numbers, the first order line gets 1 % 10 + 1 = 2, the second 3, and the third
        // keeps a number of its own, 1003.
        if (line.rfind("order(", 0) == 0) {
            ++n;
            const int number = n % 3 != 0 ? n % numbers + 1 : 1000 + n;
            // The pattern is anchored and ends at the first comma, so the days, quantity and type
            // of the line stay as generated.
            line = std::regex_replace(line, std::regex(R"(^order\(\d+,)"),
                                      "order(" + std::to_string(number) + ",");
        }
        out += line + "\n";
    }
    return out;
}

// Reads the order lines back by number, leaving out the quantity. The pattern wants a space after
// each comma, as the generated problem has them.
std::map<int, Order> ordersof(const std::string &text) {
    std::map<int, Order> orders;
    const std::regex form(R"(^order\((\d+), (\d+), (\d+), (\d+), (\d+)\))");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, form))
            continue;
        // Lines that share a number share one record: days and type are overwritten by the latest
        // line and only `lines` adds up. They can be relied on only where `lines` is 1, which
        // Plan::unique checks.
        Order &o = orders[std::stoi(m[1])];
        o.sttime = std::stoi(m[2]);
        o.endtime = std::stoi(m[3]);
        o.type = std::stoi(m[5]);
        ++o.lines;
    }
    return orders;
}

// A result line as numbers; `kind` is empty for an empty line.
struct Line {
    // What the three numbers mean depends on the kind: alloc has type, order, car, while maint has
    // type, car, day. A car is therefore in `c` of an alloc line but in `b` of a maint line.
    std::string kind;
    int a = 0;
    int b = 0;
    int c = 0;

    std::string text() const {
        return kind.empty() ? std::string()
                            : kind + "(" + std::to_string(a) + "," + std::to_string(b) + "," +
                                  std::to_string(c) + ")";
    }
};

// A line that does not match, an empty one included, becomes a Line without a kind. Keeping these
// preserves the empty lines that separate the sections when joined writes the plan back.
std::vector<Line> linesof(const std::string &text) {
    std::vector<Line> lines;
    const std::regex form(R"(^(\w+)\((-?\d+),(-?\d+),(-?\d+)\)$)");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        Line l;
        if (std::regex_match(line, m, form))
            l = Line{m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        lines.push_back(l);
    }
    return lines;
}

std::string joined(const std::vector<Line> &lines) {
    std::string text;
    for (const Line &l : lines)
        text += l.text() + "\n";
    return text;
}

struct Plan {
    std::map<int, Order> orders;
    std::vector<Line> lines;
    int globalstart = 0;

    // An order with a single line has only one reading, so its days and type are certain. A
    // violation planted on it cannot be explained away by assigning the entry to another line with
    // the same number.
    bool unique(int number) const {
        const auto it = orders.find(number);
        return number >= 1000 && it != orders.end() && it->second.lines == 1;
    }
    const Order &order(int number) const { return orders.at(number); }
    // Positions are taken from the plan's own lines. They also fit the copy a plant edits, as long
    // as the plant returns after its first insert or erase.
    std::vector<std::size_t> indices(const std::string &kind) const {
        std::vector<std::size_t> found;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].kind == kind)
                found.push_back(k);
        return found;
    }
};

// The end day is exclusive: orders over days 5 to 8 and 8 to 10 do not overlap, because 8 < 8 is
// false.
bool overlaps(const Order &x, const Order &y) {
    return x.sttime < y.endtime && y.sttime < x.endtime;
}

// One planted violation: edits the lines, or returns false when the plan
// has nothing it can break that way.
struct Plant {
    // A plant that returns false fails the test, so every generated plan must offer something to
    // break. Those with `needsshop` set are skipped when the problem has no shop.
    const char *name;
    bool needsshop;
    std::function<bool(const Plan &, std::vector<Line> &)> plant;
};

const Plant kPlants[] = {
    {"EveryMaintLineRemoved", true,
     [](const Plan &, std::vector<Line> &lines) {
         std::vector<Line> kept;
         for (const Line &l : lines)
             if (l.kind != "maint")
                 kept.push_back(l);
         // Compared before the assignment below, after which both vectors have the same size.
         const bool any = kept.size() < lines.size();
         lines = kept;
         return any;
     }},
    {"TwoEntriesOfAUniqueOrderOnOneCar", true,
     [](const Plan &p, std::vector<Line> &lines) {
         // Looks for two entries of one order on different cars of the same type and moves the
         // later one to the earlier one's car. The order must last at least a day, or the two
         // would have no day in common.
         for (std::size_t x : p.indices("alloc"))
             for (std::size_t y : p.indices("alloc"))
                 if (x < y && lines[x].b == lines[y].b && lines[x].a == lines[y].a &&
                     lines[x].c != lines[y].c && p.unique(lines[x].b) &&
                     p.order(lines[x].b).endtime > p.order(lines[x].b).sttime) {
                     lines[y].c = lines[x].c;
                     return true;
                 }
         return false;
     }},
    {"OverlappingUniqueOrdersOnOneCar", true,
     [](const Plan &p, std::vector<Line> &lines) {
         // Both orders must be unique, since the overlap is judged from their recorded days.
         for (std::size_t x : p.indices("alloc"))
             for (std::size_t y : p.indices("alloc"))
                 if (lines[x].a == lines[y].a && lines[x].c != lines[y].c &&
                     lines[x].b != lines[y].b && p.unique(lines[x].b) && p.unique(lines[y].b) &&
                     overlaps(p.order(lines[x].b), p.order(lines[y].b))) {
                     lines[y].c = lines[x].c;
                     return true;
                 }
         return false;
     }},
    {"StayInsideAUniqueOrder", true,
     [](const Plan &p, std::vector<Line> &lines) {
         // Pairs a stay with an order served by the same car, then moves the stay to the order's
         // first day, when the car is out. Orders that start on the global start day are passed
         // over.
         for (std::size_t m : p.indices("maint"))
             for (std::size_t x : p.indices("alloc"))
                 if (lines[x].a == lines[m].a && lines[x].c == lines[m].b && p.unique(lines[x].b) &&
                     p.order(lines[x].b).endtime > p.order(lines[x].b).sttime &&
                     p.order(lines[x].b).sttime > p.globalstart) {
                     lines[m].c = p.order(lines[x].b).sttime;
                     return true;
                 }
         return false;
     }},
    {"EntryServedTwice", false,
     [](const Plan &p, std::vector<Line> &lines) {
         for (std::size_t x : p.indices("alloc"))
             if (p.unique(lines[x].b)) {
                 // Doubles the alloc line in place, so it stays within its section. vector::insert
                 // allows the inserted value to come from the same vector.
                 lines.insert(lines.begin() + static_cast<long>(x), lines[x]);
                 return true;
             }
         return false;
     }},
    {"RepeatedEntryNotServed", false,
     [](const Plan &p, std::vector<Line> &lines) {
         // With one line fewer, the entries served under this number fall one short of those
         // ordered, whichever order line each remaining entry is assigned to.
         for (std::size_t x : p.indices("alloc"))
             if (p.order(lines[x].b).lines > 1) {
                 lines.erase(lines.begin() + static_cast<long>(x));
                 return true;
             }
         return false;
     }},
    {"UniqueEntryRentedAsWell", false,
     [](const Plan &p, std::vector<Line> &lines) {
         for (std::size_t x : p.indices("alloc"))
             if (p.unique(lines[x].b)) {
                 // Rent lines form the first section, so the new line goes to the very top. It
                 // names the requested type, so the fault lies in the entry being served twice and
                 // not in the type.
                 lines.insert(lines.begin(), Line{"rent", p.order(lines[x].b).type, lines[x].b, 1});
                 return true;
             }
         return false;
     }},
    {"RepeatedOrderOnACarThatIsNot", false,
     [](const Plan &p, std::vector<Line> &lines) {
         for (std::size_t x : p.indices("alloc"))
             if (p.order(lines[x].b).lines > 1) {
                 // The car number is wrong whichever order line the entry belongs to, so this must
                 // be found without settling the readings of the repeated number.
                 lines[x].c = 51;
                 return true;
             }
         return false;
     }},
};

struct Case {
    const char *profile;
    int entries;
    int types;
    int seed;
    int numbers; // order numbers the repeated lines share
};

// Shop on and off, purchases, substitutes; every one has numbers on ten or
// more order lines of different days.
const Case kCases[] = {
    {"scarce", 200, 3, 1, 10}, {"plenty", 200, 3, 7, 10}, {"subs", 200, 4, 3, 12},
    {"buy", 150, 2, 4, 10},    {"scarce", 300, 2, 5, 14}, {"plenty", 120, 1, 6, 8},
};

// Returns the checker's exit code, or -1 if the command did not exit normally, which matches
// neither 0 nor 1. Both output streams go to one file that each run overwrites, and its text comes
// back in `out`.
int runchecker(const TempDir &dir, const std::string &problem, const std::string &result,
               std::string &out) {
    const std::string command = std::string("'") + FLEETCHECK_BINARY + "' '" + problem + "' '" +
                                result + "' > '" + dir.file("check.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    out = testutil::readfile(dir.file("check.out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.profile << " " << c.entries << " entries, seed " << c.seed;
}

class PlantedViolation : public ::testing::TestWithParam<Case> {};

TEST_P(PlantedViolation, EndsInExitOneWhileThePlannersPlanHolds) {
    const Case &c = GetParam();
    TempDir dir;
    const std::string generated = dir.file("generated.txt");
    const std::string command = std::string(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(c.entries) + " --types " + std::to_string(c.types) +
                                " --profile " + c.profile + " --seed " + std::to_string(c.seed) +
                                " -o " + generated;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The numbers are folded before planning, so planner and checker both read the problem with
    // repeated numbers.
    const std::string problemtext = foldnumbers(testutil::readfile(generated), c.numbers);
    const std::string problem = dir.file("problem.txt");
    const std::string result = dir.file("plan.rsl");
    testutil::writefile(problem, problemtext);
    const testutil::ProgramRun run =
        testutil::runprogram(dir, testutil::answers(problem, result, "1 a a a"));
    ASSERT_EQ(run.status, 0) << run.err;

    std::string out;
    // The untouched plan has to pass first; otherwise an exit code of 1 after planting would prove
    // nothing about the planted violation.
    ASSERT_EQ(runchecker(dir, problem, result, out), 0) << out;
    // Makes sure the case really reaches the situation under test: at least one order number must
    // have more readings than the checker tries one by one.
    ASSERT_NE(out.find("too many to try one by one"), std::string::npos)
        << "no order number has readings beyond those tried one by one:\n"
        << out;

    Plan plan;
    plan.orders = ordersof(problemtext);
    plan.lines = linesof(testutil::readfile(result));
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(problemtext, m, std::regex(R"(^global \((\d+), (\d+), (\d+)\))")));
    // The match refers into problemtext rather than holding copies, so that string must stay alive
    // and unchanged while the groups are read.
    plan.globalstart = std::stoi(m[1]);
    const bool shopon = std::stoi(m[3]) > 0;
    for (const Plant &p : kPlants) {
        if (p.needsshop && !shopon)
            continue;
        SCOPED_TRACE(p.name);
        // Every plant starts from the planner's own lines, so each file written below carries one
        // planted change and not those of earlier plants.
        std::vector<Line> lines = plan.lines;
        ASSERT_TRUE(p.plant(plan, lines)) << "the plan has nothing to plant this into";
        const std::string planted = dir.file(std::string(p.name) + ".rsl");
        testutil::writefile(planted, joined(lines));
        // The code must be exactly 1, so a run that ends with any other code does not pass as a
        // violation found.
        EXPECT_EQ(runchecker(dir, problem, planted, out), 1) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, PlantedViolation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // The profile alone is not unique, since scarce and plenty each occur
                             // twice; entries and seed tell them apart, as in scarce_200_seed1 and
                             // scarce_300_seed5.
                             return std::string(info.param.profile) + "_" +
                                    std::to_string(info.param.entries) + "_seed" +
                                    std::to_string(info.param.seed);
                         });

#endif

} // namespace
