// The incremental trial evaluation and the fast sort must reproduce the plain
// rules exactly: every plan, total and tie, on any number of threads.
// Generated problems are planned both ways and the result files, totals and
// trial counts compared.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <tuple>

#include "testutil.h"
#include "workerpool.h"

namespace {

struct Plan {
    std::string result;
    std::int64_t totalcost = 0;
    long long trials = 0;
};

Plan planwith(const std::string &problem, const std::string &answers, bool reference,
              int threads = 1) {
    testutil::TempDir dir;
    auto planner = std::make_unique<companyclass>();
    planner->referencemode = reference;
    planner->threads = threads;
    std::istringstream in(problem + "\n" + dir.file("out.rsl") + "\n" + answers);
    std::ostringstream out;
    planner->Run(in, out);
    return Plan{testutil::readfile(dir.file("out.rsl")), planner->bestsolution.totalcost,
                planner->trials};
}

struct Case {
    const char *profile;
    int entries;
    int types;
    int seed;
    const char *answers; // window, search type, substitution, buy heuristic
};

// The fast path runs on one thread, on two and on every core (0).
class FastPath : public ::testing::TestWithParam<std::tuple<Case, int>> {};

int threadsof(int asked) {
    return asked != 0 ? asked : thread_count_from(nullptr);
}

TEST_P(FastPath, PlansExactlyAsThePlainRules) {
    const auto [c, threads] = GetParam();
    testutil::TempDir dir;
    const std::string problem = testutil::generate(c.profile, c.entries, c.types, c.seed, dir);
    const Plan fast = planwith(problem, c.answers, false, threadsof(threads));
    const Plan plain = planwith(problem, c.answers, true);
    EXPECT_EQ(fast.result, plain.result);
    EXPECT_EQ(fast.totalcost, plain.totalcost);
    EXPECT_EQ(fast.trials, plain.trials);
}

// Small problems with every profile and answer kind; the shop is on or off,
// substitutions mix types, and windows reach from none to wide. The longest
// lists give trials a hundred steps long and more. In the last two, purchase
// trials meet the differences of earlier ones and take their totals over,
// and purchases kept so are planned again in full.
const Case kCases[] = {
    {"scarce", 80, 1, 1, "5\na\nn\na\n"},   {"scarce", 120, 3, 2, "3\nr\na\na\n"},
    {"scarce", 150, 4, 3, "8\na\na\nr\n"},  {"scarce", 60, 2, 4, "-1\na\nn\nr\n"},
    {"plenty", 100, 2, 5, "5\na\nn\na\n"},  {"plenty", 90, 3, 6, "2\nr\na\nr\n"},
    {"buy", 100, 3, 7, "4\na\nn\na\n"},     {"buy", 80, 2, 8, "1\nr\na\nr\n"},
    {"buy", 120, 5, 9, "0\na\na\na\n"},     {"subs", 120, 4, 10, "5\na\na\na\n"},
    {"subs", 100, 6, 11, "6\nr\na\nr\n"},   {"subs", 150, 3, 12, "3\na\nn\na\n"},
    {"scarce", 200, 2, 13, "7\na\na\na\n"}, {"subs", 200, 8, 14, "2\nr\na\na\n"},
    {"buy", 250, 4, 15, "3\na\nn\na\n"},    {"buy", 200, 6, 16, "2\nr\na\nr\n"},
    {"scarce", 300, 5, 17, "4\nr\nn\na\n"}, {"buy", 300, 3, 18, "0\na\na\na\n"},
    {"scarce", 900, 4, 19, "5\na\nn\na\n"}, {"subs", 800, 5, 20, "5\nr\na\na\n"},
    {"buy", 100, 4, 4, "0\na\nn\na\n"},     {"buy", 500, 2, 6, "3\na\nn\na\n"},
};

// Names a case by its problem and thread count.
std::string casename(const ::testing::TestParamInfo<std::tuple<Case, int>> &info) {
    const Case &c = std::get<0>(info.param);
    const int threads = std::get<1>(info.param);
    return std::string(c.profile) + "_" + std::to_string(c.entries) + "_seed" +
           std::to_string(c.seed) + "_" +
           (threads != 0 ? std::to_string(threads) + "threads" : std::string("allcores"));
}

INSTANTIATE_TEST_SUITE_P(Generated, FastPath,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(1, 2, 0)),
                         casename);

// A stay of no days is found in any window, an empty one too, so a car short
// of allowance may serve an order that starts the day it comes free. There the
// base's rent of an entry whose cars were all busy says nothing of the shop: a
// trial that frees the car must serve the entry, as the plain rules do. Type 1
// stays no days; type 2, beside it, needs a day in the one-slot shop, or has no
// car and may stand in for type 1, so that the entry's search reads both.
struct Stayless {
    const char *name;
    const char *problem;
    const char *result;
};

const Stayless kStayless[] = {
    {"OneType",
     "global (0, 0, 1)\nresource(1,1,1,0,1,10,100,100,0,0,100,0)\n"
     "order(1, 0, 1, 1, 1)\norder(2, 1, 2, 2, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\nalloc(1,2,1)\n\n"},
    {"BesideATypeThatStays",
     "global (0, 3, 1)\nresource(1,1,1,0,1,10,100,100,0,0,100,0)\n"
     "resource(2,1,1,2,1,10,100,100,0,0,100,0)\norder(1, 0, 1, 1, 1)\n"
     "order(2, 1, 2, 2, 1)\norder(3, 0, 1, 1, 2)\norder(4, 4, 5, 2, 2)\n",
     "rent(1,2,1)\nrent(2,4,1)\n\n\nalloc(1,1,1)\nalloc(1,2,1)\nalloc(2,3,1)\n"
     "alloc(2,4,1)\n\nmaint(2,1,1)\n"},
    // Purchases are tried first, and the order number stands on both lines.
    {"WithPurchases",
     "global (0, 0, 1)\nresource(1,1,1,0,1,862319,999998,999999,999998,541014,999999,49)\n"
     "order(1, 0, 1, 10, 1)\norder(1, 1, 2, 2, 1)\n",
     "rent(1,1,12)\n\n\n\n"},
    // The entry's search also reads a substitute type without cars.
    {"SearchedWithASubstitute",
     "global (0, 0, 1)\nresource(1,1,1,0,1,10,100,100,0,0,100,0)\n"
     "resource(2,0,1,1,1,10,100,100,0,0,100,0)\nsubstitution(1, 2)\n"
     "order(1, 0, 1, 1, 1)\norder(2, 1, 2, 2, 1)\n",
     "rent(1,2,1)\n\n\nalloc(1,1,1)\nalloc(1,2,1)\n\n"},
};

class StaylessFastPath : public ::testing::TestWithParam<std::tuple<Stayless, int>> {};

TEST_P(StaylessFastPath, ServesTheEntryAfterAStayOfNoDays) {
    const auto [c, threads] = GetParam();
    testutil::TempDir dir;
    const std::string problem = dir.file("problem.txt");
    testutil::writefile(problem, c.problem);
    const Plan fast = planwith(problem, "0\na\na\na\n", false, threadsof(threads));
    const Plan plain = planwith(problem, "0\na\na\na\n", true);
    EXPECT_EQ(plain.result, c.result);
    EXPECT_EQ(fast.result, c.result);
    EXPECT_EQ(fast.totalcost, plain.totalcost);
}

INSTANTIATE_TEST_SUITE_P(Handwritten, StaylessFastPath,
                         ::testing::Combine(::testing::ValuesIn(kStayless),
                                            ::testing::Values(1, 2, 0)),
                         [](const ::testing::TestParamInfo<std::tuple<Stayless, int>> &info) {
                             const int threads = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    (threads != 0 ? std::to_string(threads) + "threads"
                                                  : std::string("allcores"));
                         });

// Purchases on a horizon of one day, then a rent decision that searches
// twenty entries back: a trial that frees a car short of allowance must find
// the maintenance run the shop holds before an entry its base rents, as the
// plain rules do (the base once logged that entry as if its shop held none).
const char *const kRentedAfterPurchases = "global (0, 0, 1)\n"
                                          "resource(1,1,3,2,1,189,77,33,2828,2,1,49)\n"
                                          "order(3, 105, 115, 3, 1)\n"
                                          "order(6, 643, 648, 3, 1)\n"
                                          "order(7, 308, 318, 3, 1)\n"
                                          "order(8, 570, 571, 1, 1)\n"
                                          "order(11, 367, 368, 1, 1)\n"
                                          "order(17, 369, 370, 1, 1)\n"
                                          "order(20, 379, 380, 2, 1)\n"
                                          "order(24, 600, 601, 1, 1)\n"
                                          "order(26, 699, 709, 2, 1)\n"
                                          "order(57, 309, 319, 3, 1)\n"
                                          "order(63, 627, 628, 1, 1)\n"
                                          "order(65, 617, 627, 3, 1)\n"
                                          "order(71, 568, 569, 1, 1)\n"
                                          "order(73, 430, 431, 1, 1)\n"
                                          "order(81, 477, 478, 2, 1)\n"
                                          "order(86, 608, 609, 2, 1)\n"
                                          "order(90, 572, 573, 2, 1)\n"
                                          "order(93, 586, 587, 1, 1)\n"
                                          "order(94, 539, 540, 2, 1)\n"
                                          "order(97, 306, 309, 2, 1)\n"
                                          "order(100, 583, 584, 1, 1)\n"
                                          "order(101, 603, 604, 2, 1)\n"
                                          "order(157, 616, 619, 2, 1)\n"
                                          "order(199, 604, 607, 3, 1)\n"
                                          "order(204, 607, 612, 1, 1)\n"
                                          "order(208, 579, 580, 1, 1)\n"
                                          "order(230, 628, 638, 2, 1)\n"
                                          "order(271, 624, 624, 1, 1)\n"
                                          "order(279, 114, 124, 2, 1)\n"
                                          "order(299, 107, 117, 1, 1)\n"
                                          "order(325, 606, 608, 2, 1)\n"
                                          "order(342, 642, 647, 3, 1)\n"
                                          "order(343, 412, 413, 2, 1)\n"
                                          "order(346, 472, 473, 2, 1)\n"
                                          "order(347, 486, 487, 1, 1)\n"
                                          "order(353, 703, 708, 2, 1)\n"
                                          "order(363, 443, 445, 2, 1)\n"
                                          "order(364, 390, 391, 2, 1)\n"
                                          "order(391, 368, 370, 1, 1)\n"
                                          "order(392, 640, 645, 3, 1)\n"
                                          "order(397, 699, 704, 2, 1)\n"
                                          "order(402, 382, 383, 2, 1)\n"
                                          "order(405, 461, 463, 1, 1)\n"
                                          "order(410, 555, 556, 1, 1)\n"
                                          "order(413, 622, 627, 3, 1)\n"
                                          "order(432, 704, 709, 2, 1)\n"
                                          "order(438, 359, 360, 2, 1)\n"
                                          "order(445, 583, 585, 2, 1)\n"
                                          "order(472, 117, 122, 3, 1)\n"
                                          "order(473, 376, 378, 2, 1)\n";

// Plans the problem `text` on one thread, two and every core, each against
// the plain rules, and gives the plain rules' plan.
Plan plannedalike(const char *text, const std::string &answers) {
    testutil::TempDir dir;
    const std::string problem = dir.file("problem.txt");
    testutil::writefile(problem, text);
    const Plan plain = planwith(problem, answers, true);
    for (const int threads : {1, 2, 0}) {
        const Plan fast = planwith(problem, answers, false, threadsof(threads));
        EXPECT_EQ(fast.result, plain.result) << threads << " threads";
        EXPECT_EQ(fast.totalcost, plain.totalcost) << threads << " threads";
    }
    return plain;
}

TEST(RentedAfterPurchases, FindsTheRunTheShopHolds) {
    const Plan plain = plannedalike(kRentedAfterPurchases, "20\na\nn\na\n");
    EXPECT_NE(plain.result.find("rent(1,63,1)\nrent(1,6,1)\n"), std::string::npos) << plain.result;
}

// Cars that need the one-slot shop after each day of use and purchases tried
// among them: trials stop short of the end with cells they freed, under
// entries the base rents. The checking build then asks the shop whether each
// such entry's logged window without a run holds none; the floor the base
// log keeps under those windows is what makes it hold (without it the check
// aborts on every thread count).
const char *const kRentedAfterFreedCells = "global (0, 730, 1)\n"
                                           "resource(1,3,1,2,1,158,63,53,2322,3,0,3)\n"
                                           "order(87, 480, 482, 3, 1)\n"
                                           "order(99, 479, 482, 1, 1)\n"
                                           "order(163, 615, 616, 2, 1)\n"
                                           "order(165, 477, 482, 2, 1)\n"
                                           "order(167, 477, 478, 2, 1)\n"
                                           "order(168, 194, 197, 3, 1)\n"
                                           "order(169, 219, 222, 3, 1)\n"
                                           "order(171, 422, 425, 2, 1)\n";

TEST(RentedAfterFreedCells, PlansAsThePlainRules) {
    const Plan plain = plannedalike(kRentedAfterFreedCells, "5\nr\na\na\n");
    EXPECT_NE(plain.result.find("rent(1,167,2)\nrent(1,87,3)\n"), std::string::npos)
        << plain.result;
}

// The selection sort with its strict comparison, as the plain rules state it.
std::vector<std::pair<int, int>> selectionsorted(std::vector<std::pair<int, int>> items) {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (items[j].first < items[least].first)
                least = j;
        std::swap(items[i], items[least]);
    }
    return items;
}

TEST(FastSort, MatchesTheSelectionSortTiesIncluded) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int count = 1 + static_cast<int>(random() % 60);
        const int spread = 1 + static_cast<int>(random() % 8); // few values: many ties
        std::vector<std::pair<int, int>> items;
        OrderListClass list;
        for (int k = 0; k < count; ++k) {
            orderstruct node{};
            node.sttime = static_cast<int>(random() % spread);
            node.onumber = k;
            node.car[0] = 1;
            list.add(node);
            items.emplace_back(node.sttime, k);
        }
        list.sort();
        std::vector<std::pair<int, int>> sorted;
        for (orderstruct *node : testutil::entries(list))
            sorted.emplace_back(node->sttime, node->onumber);
        ASSERT_EQ(sorted, selectionsorted(items)) << "round " << round;
    }
}

} // namespace
