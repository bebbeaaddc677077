// The program reads its thread count from FLEETPLAN_THREADS before the
// dialogue: a bad value stops it with one message, a good one plans as ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testutil.h"

namespace {

testutil::ProgramRun runwiththreads(const testutil::TempDir &dir, const std::string &threads,
                                    const std::string &input) {
    const std::string in = dir.file("stdin.txt");
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    testutil::writefile(in, input);
    const std::string command = "FLEETPLAN_THREADS='" + threads + "' '" + FLEETPLAN_BINARY +
                                "' < '" + in + "' > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    testutil::ProgramRun run;
    run.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    run.out = testutil::readfile(out);
    run.err = testutil::readfile(err);
    return run;
}

const char *const kProblem = "global (0, 60, 1)\n"
                             "resource(1, 2, 10, 2, 1, 50, 5, 3, 0, 0, 4, 0)\n"
                             "order(1, 0, 8, 2, 1)\n"
                             "order(2, 9, 20, 3, 1)\n"
                             "order(3, 21, 30, 1, 1)\n";

TEST(ProgramThreads, RefusesABadCountBeforeAnyQuestion) {
    for (const char *bad : {"0", "many", "-3", ""}) {
        testutil::TempDir dir;
        testutil::writefile(dir.file("p.txt"), kProblem);
        const auto run = runwiththreads(
            dir, bad, testutil::answers(dir.file("p.txt"), dir.file("r.rsl"), "2 a a a"));
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_EQ(run.out, "") << bad;
        EXPECT_EQ(run.err, std::string("fleetplan: FLEETPLAN_THREADS must be a whole number of "
                                       "threads from 1 to 256, not \"") +
                               bad + "\".\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("r.rsl"))) << bad;
    }
}

TEST(ProgramThreads, PlansTheSameWithAnyGoodCount) {
    testutil::TempDir dir;
    testutil::writefile(dir.file("p.txt"), kProblem);
    std::string first;
    for (const char *threads : {"1", "2", "5"}) {
        const auto run = runwiththreads(
            dir, threads, testutil::answers(dir.file("p.txt"), dir.file("r.rsl"), "2 a a a"));
        ASSERT_EQ(run.status, 0) << threads << ": " << run.err;
        const std::string result = testutil::readfile(dir.file("r.rsl"));
        EXPECT_NE(result.find("alloc("), std::string::npos) << result;
        if (first.empty())
            first = result;
        EXPECT_EQ(result, first) << threads << " threads";
    }
}

} // namespace
