// The program reads its thread count from FLEETPLAN_THREADS before anything
// else: a bad value stops it with one message, through the dialogue and with
// flags alike, and a good one plans as ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testutil.h"

namespace {

// Runs the program with FLEETPLAN_THREADS set to `threads`.
testutil::ProgramRun runwiththreads(const testutil::TempDir &dir, const std::string &threads,
                                    const std::vector<std::string> &args,
                                    const std::string &input = "") {
    ::setenv("FLEETPLAN_THREADS", threads.c_str(), 1);
    // The variable is set just around this call and removed before returning, so a later test in
    // the same process starts without it.
    testutil::ProgramRun run = testutil::runwith(dir, args, input);
    ::unsetenv("FLEETPLAN_THREADS");
    return run;
}

// One car type with a stock of 2 and a maxbuy of 0, and three orders asking for 2, 3 and 1 cars.
// The second order wants one car more than the stock holds, so the plan has more to settle than
// handing out owned cars.
const char *const kProblem = "global (0, 60, 1)\n"
                             "resource(1, 2, 10, 2, 1, 50, 5, 3, 0, 0, 4, 0)\n"
                             "order(1, 0, 8, 2, 1)\n"
                             "order(2, 9, 20, 3, 1)\n"
                             "order(3, 21, 30, 1, 1)\n";

TEST(ProgramThreads, RefusesABadCountBeforeAnyQuestionOrFlag) {
    // Zero lies below the range, "many" has no digits, "-3" carries a sign, and the empty string
    // leaves the variable set but blank. The blank value must be refused like the others, not
    // treated as if the variable were unset.
    for (const char *bad : {"0", "many", "-3", ""}) {
        for (const bool flags : {false, true}) {
            // A fresh directory for each of the eight runs, so a result file found below can only
            // come from the run being checked.
            testutil::TempDir dir;
            const std::string problem = dir.file("p.txt");
            const std::string result = dir.file("r.rsl");
            testutil::writefile(problem, kProblem);
            // Both forms get otherwise usable input, so the thread count is the one thing left to
            // refuse.
            const auto run =
                flags ? runwiththreads(dir, bad, {problem, result})
                      : runwiththreads(dir, bad, {}, testutil::answers(problem, result, "2 a a a"));
            const std::string how = std::string(flags ? "flags" : "dialogue") + ", \"" + bad + "\"";
            EXPECT_EQ(run.status, 1) << how;
            // The dialogue normally opens with a prompt, so empty output shows that the count was
            // refused before the first question.
            EXPECT_EQ(run.out, "") << how;
            EXPECT_EQ(run.err, std::string("fleetplan: FLEETPLAN_THREADS must be a whole number of "
                                           "threads from 1 to 256, not \"") +
                                   bad + "\".\n")
                << how;
            EXPECT_FALSE(std::filesystem::exists(result)) << how;
        }
    }
}

TEST(ProgramThreads, PlansTheSameWithAnyGoodCount) {
    testutil::TempDir dir;
    const std::string problem = dir.file("p.txt");
    const std::string result = dir.file("r.rsl");
    testutil::writefile(problem, kProblem);
    std::string first;
    for (const char *threads : {"1", "2", "5"}) {
        const auto run =
            runwiththreads(dir, threads, {}, testutil::answers(problem, result, "2 a a a"));
        // All rounds write to the same result path. Stopping here keeps a failed round from being
        // judged by the file an earlier round left.
        ASSERT_EQ(run.status, 0) << threads << ": " << run.err;
        const std::string plan = testutil::readfile(result);
        // Without this check, three plans that are equal but hold no allocation would pass. It
        // also means a good first plan is not empty, which the test for the first round below
        // relies on.
        EXPECT_NE(plan.find("alloc("), std::string::npos) << plan;
        if (first.empty())
            first = plan;
        EXPECT_EQ(plan, first) << threads << " threads";
    }
}

// Without FLEETPLAN_THREADS the program takes every core it may run on, which
// the statistics line names; bound to two cores, it plans on two threads.
TEST(ProgramThreads, DefaultsToTheCoresItMayRunOn) {
    // A trial run of a harmless command: a nonzero status means taskset is absent or could not
    // bind, and the test is skipped instead of failing.
    if (std::system("taskset -c 0,1 true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "taskset cannot bind to two cores here";
    testutil::TempDir dir;
    const std::string problem = dir.file("p.txt");
    testutil::writefile(problem, kProblem);
    const std::string command =
        "FLEETPLAN_STATS=1 taskset -c 0,1 " + testutil::shellword(FLEETPLAN_BINARY) + " " +
        testutil::shellword(problem) + " " + testutil::shellword(dir.file("r.rsl")) + " 2> " +
        testutil::shellword(dir.file("stats.txt"));
    ::unsetenv("FLEETPLAN_THREADS");
    // The shell inherits this process's environment, so the variable is cleared first; a value
    // from the caller's own shell would otherwise replace the default under test.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string stats = testutil::readfile(dir.file("stats.txt"));
    // The leading space and the line end pin the whole field: threads=24 or a longer name ending
    // in threads would not match.
    EXPECT_NE(stats.find(" threads=2\n"), std::string::npos) << stats;
}

} // namespace
