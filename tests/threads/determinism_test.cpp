// However many threads evaluate the trials, a run plans the same: the same
// result file, the same totals and the same number of trials as on one
// thread. Small generated problems of every kind of search; this is about
// determinism, not speed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "testutil.h"

namespace {

struct Outcome {
    std::string result;
    std::int64_t total = 0;
    std::int64_t rent = 0;
    long long trials = 0;
};

Outcome planon(int threads, const std::string &problem, const std::string &answers) {
    testutil::TempDir dir;
    auto planner = std::make_unique<companyclass>();
    planner->threads = threads;
    std::istringstream in(problem + "\n" + dir.file("out.rsl") + "\n" + answers);
    std::ostringstream out;
    planner->Run(in, out);
    return Outcome{testutil::readfile(dir.file("out.rsl")), planner->bestsolution.totalcost,
                   planner->bestsolution.totalcost1, planner->trials};
}

struct Case {
    const char *name;
    const char *profile;
    int entries;
    int types;
    int seed;
    const char *answers; // window, search type, substitution, buy heuristic
    bool keeps = false;  // some purchase must be kept, as the case is about that
};

// The rent decision's full and required searches, with and without
// substitutes, and both buy heuristics, which nest rent decisions or judge
// purchases one after another.
const Case kCases[] = {
    {"FullSearch", "scarce", 300, 4, 21, "5\na\nn\na\n"},
    {"RequiredWithSubstitutes", "subs", 250, 5, 22, "4\nr\na\na\n"},
    {"WideWindowWithSubstitutes", "scarce", 200, 3, 23, "8\na\na\na\n"},
    // A purchase kept, after which the followers take the new base.
    {"PurchasesByAllocation", "buy", 300, 4, 24, "0\na\nn\na\n", true},
    {"PurchasesByAllocationWindowed", "buy", 250, 3, 25, "3\na\na\na\n"},
    {"PurchasesByRentDecisions", "buy", 120, 3, 26, "2\nr\na\nr\n"},
    // Purchases judged side by side by rent decisions of their own, some
    // kept among those judged ahead of them.
    {"KeptPurchasesByRentDecisions", "buy", 200, 3, 27, "0\na\nn\nr\n", true},
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

class EveryThreadCount : public ::testing::TestWithParam<Case> {};

TEST_P(EveryThreadCount, PlansAsOneThreadDoes) {
    const Case c = GetParam();
    testutil::TempDir dir;
    const std::string problem = testutil::generate(c.profile, c.entries, c.types, c.seed, dir);
    const Outcome single = planon(1, problem, c.answers);
    ASSERT_GT(single.trials, 0) << "the case makes no trials to share out";
    if (c.keeps) {
        ASSERT_NE(single.result.find("buy("), std::string::npos) << "the case keeps no purchase";
    }
    for (int threads = 2; threads <= 8; ++threads) {
        const Outcome many = planon(threads, problem, c.answers);
        EXPECT_EQ(many.result, single.result) << threads << " threads";
        EXPECT_EQ(many.total, single.total) << threads << " threads";
        EXPECT_EQ(many.rent, single.rent) << threads << " threads";
        EXPECT_EQ(many.trials, single.trials) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, EveryThreadCount, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// Rent iterations on several threads: winners among iterations without,
// with many candidates an iteration, evaluated ahead, and with one (window
// 0), planned on the planner's engine while the crew holds its base. The
// plan, the trial count and what the planner remembers of its trials end as
// on one thread, and where trials are evaluated ahead some were taken past a
// winner and dropped there (or left out once their batch found it), so the
// case reaches past one.
struct AheadCase {
    const char *name;
    const char *profile;
    int entries;
    int types;
    int seed;
    const char *answers;
    bool ahead; // rent trials are evaluated ahead
};

const AheadCase kAheadCases[] = {
    {"OneCandidate", "scarce", 400, 3, 31, "0\na\nn\na\n", false},
    {"ManyCandidates", "scarce", 400, 4, 38, "5\na\nn\na\n", true},
    {"RequiredWithSubstitutes", "subs", 400, 5, 61, "6\nr\na\na\n", true},
    {"AfterPurchases", "buy", 300, 4, 34, "0\na\nn\na\n", false},
};

void PrintTo(const AheadCase &c, std::ostream *out) {
    *out << c.name;
}

class EvaluatedAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(EvaluatedAhead, EndsAsOneThreadDoes) {
    const AheadCase c = GetParam();
    testutil::TempDir dir;
    const std::string problem = testutil::generate(c.profile, c.entries, c.types, c.seed, dir);
    struct Run {
        Outcome outcome;
        std::uint64_t remembered = 0;
        long long dropped = 0;
    };
    const auto runon = [&](int threads) {
        testutil::TempDir runs;
        auto planner = std::make_unique<companyclass>();
        planner->threads = threads;
        std::istringstream in(problem + "\n" + runs.file("out.rsl") + "\n" + c.answers);
        std::ostringstream out;
        planner->Run(in, out);
        return Run{Outcome{testutil::readfile(runs.file("out.rsl")),
                           planner->bestsolution.totalcost, planner->bestsolution.totalcost1,
                           planner->trials},
                   planner->rememberedigest(), planner->droppedahead()};
    };
    const Run single = runon(1);
    ASSERT_GT(single.outcome.trials, 0) << "the case makes no rent trials";
    EXPECT_EQ(single.dropped, 0);
    for (const int threads : {2, 3, 8}) {
        const Run many = runon(threads);
        EXPECT_EQ(many.outcome.result, single.outcome.result) << threads << " threads";
        EXPECT_EQ(many.outcome.total, single.outcome.total) << threads << " threads";
        EXPECT_EQ(many.outcome.trials, single.outcome.trials) << threads << " threads";
        EXPECT_EQ(many.remembered, single.remembered) << threads << " threads";
        if (c.ahead) {
            EXPECT_GT(many.dropped, 0)
                << threads << " threads: no winner after trials evaluated ahead";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, EvaluatedAhead, ::testing::ValuesIn(kAheadCases),
                         [](const ::testing::TestParamInfo<AheadCase> &info) {
                             return std::string(info.param.name);
                         });

// The crew is built beside the reading of the problem into its lists, once
// the problem has been weighed: a run refused before throws as on one thread,
// and a planner that ends with its crew still being built waits for that
// build rather than leaving a thread at work on a planner that is gone (which
// the sanitizer builds would catch).
TEST(CrewStart, ARunEndedWhileItsCrewIsBuiltEndsCleanly) {
    testutil::TempDir dir;
    const std::string problem = testutil::generate("scarce", 200, 3, 1, dir);
    for (const int threads : {1, 2, 8}) {
        auto planner = std::make_unique<companyclass>();
        planner->threads = threads;
        std::istringstream in(dir.file("missing.txt") + "\n" + dir.file("out.rsl") +
                              "\n0\na\nn\na\n");
        std::ostringstream out;
        EXPECT_THROW(planner->Run(in, out), InputError) << threads << " threads";
        planner.reset();
        // Loaded, so its crew is being built, and never planned.
        planner = std::make_unique<companyclass>();
        planner->threads = threads;
        planner->Load(Answers{problem, "", 0, 'a', 'n', 'a'});
        EXPECT_EQ(planner->tempsolution.OrderList.getnumorder(), 200) << threads << " threads";
        planner.reset();
    }
}

} // namespace
