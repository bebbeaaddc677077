// fleetsweep's pool: planners on many threads at once give each combination
// the plan one planner alone gives it, and planners stopped at their limit
// unwind on their own threads without touching the others.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "combination.h"
#include "sweep.h"
#include "testutil.h"

namespace {

// Runs fleetgen and returns the path of the file it wrote. The file is named after the profile
// unless a name is given, so two calls with the same profile in one directory need different
// names, or the second overwrites the first.
std::string generated(const testutil::TempDir &dir, const char *profile, int seed, int entries = 50,
                      const std::string &name = "") {
    const std::string path = dir.file((name.empty() ? std::string(profile) : name) + ".txt");
    const std::string command = testutil::shellword(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(entries) + " --types 3 --profile " + profile +
                                " --seed " + std::to_string(seed) + " -o " +
                                testutil::shellword(path);
    // Throws because the fatal gtest assertions work only in functions returning void; the
    // exception fails the calling test before it plans a file that was not written.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fleetgen failed: " + command);
    return path;
}

// A problem that no planning limit can stop (see the fixture's notes).
const std::string kAllServed = std::string(FLEET_FIXTURES) + "/sweep/all_served.txt";

// Collects the result texts that planners report through the hook. The hook keeps a pointer to
// this object, so the object must outlive the sweep that uses it.
struct Captured {
    std::mutex lock;
    std::map<std::pair<int, int>, std::string> texts; // (problem, order) -> result text
    SweepHooks hooks() {
        SweepHooks hooks;
        hooks.planned = [this](const Row &row, const std::string &text) {
            // Planners on different threads share the one map, and inserting into it concurrently
            // would be a data race.
            const std::lock_guard<std::mutex> hold(lock);
            texts[{row.problem, row.order}] = text;
        };
        return hooks;
    }
};

TEST(SweepThreads, ManyPlannersAtOncePlanAsOneAlone) {
    testutil::TempDir dir;
    const std::vector<SweepProblem> problems = {{generated(dir, "buy", 5), "", 0},
                                                {generated(dir, "subs", 6), "", 0}};
    SweepSettings settings;
    settings.combinations = combinations(parsewindows("0-2"), SubstitutionChoice::both);
    settings.jobs = 6;
    Captured captured;
    const std::vector<Row> rows = runsweep(problems, settings, captured.hooks());
    // One row for each pair of problem and combination. Without this count, a sweep that dropped
    // rows would still pass the loop below.
    ASSERT_EQ(rows.size(), 2 * settings.combinations.size());
    for (const Row &row : rows) {
        SCOPED_TRACE(problems[row.problem].path + ", " + describe(row.combination));
        // Plans the same pair again, outside the pool, as the reference for this row.
        const PlanOutcome alone = planproblem(problems[row.problem].path, row.combination, -1);
        ASSERT_FALSE(row.stopped);
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the braces. A row whose hook was not called yields an empty text here,
        // which then differs from the plan.
        EXPECT_EQ((captured.texts[{row.problem, row.order}]), alone.text);
        EXPECT_EQ(row.figures.total, alone.figures.total);
        EXPECT_EQ(row.figures.rented, alone.figures.rented);
        EXPECT_EQ(row.figures.stays, alone.figures.stays);
    }
}

TEST(SweepThreads, StoppedPlannersLeaveTheOthersWhole) {
    testutil::TempDir dir;
    const std::string served = dir.file("served.txt");
    testutil::writefile(served, testutil::readfile(kAllServed));
    // Problem 0 is expected to stop under every combination and problem 1 under none, so both
    // kinds of planner share the pool in one sweep.
    const std::vector<SweepProblem> problems = {{generated(dir, "scarce", 7), "", 0},
                                                {served, "", 0}};
    SweepSettings settings;
    settings.combinations = combinations(parsewindows("0-3"), SubstitutionChoice::both);
    settings.jobs = 6;
    settings.limitmillis = 0; // past at the first progress check
    Captured captured;
    int chosen = 0;
    SweepHooks hooks = captured.hooks();
    // Called with a null best row when a problem has no finished plan. It takes the same lock as
    // the other hook, which also guards the counter, and it captures locals by reference, so they
    // must live until runsweep returns.
    hooks.chosen = [&](const SweepProblem &problem, const Row *best, const std::string &text) {
        const std::lock_guard<std::mutex> hold(captured.lock);
        ++chosen;
        // The best row must be missing for exactly the problem that is not the served one.
        EXPECT_EQ(best == nullptr, problem.path != served) << problem.path;
        EXPECT_EQ(text.empty(), best == nullptr);
    };
    const std::vector<Row> rows = runsweep(problems, settings, hooks);
    // The hook runs once for each problem, including the one left without a plan.
    EXPECT_EQ(chosen, 2);
    // One reference is enough for all rows of this problem: its plan is expected to read the same
    // under every combination, so the first stands for the rest.
    const std::string alone = planproblem(served, settings.combinations[0], -1).text;
    for (const Row &row : rows) {
        EXPECT_EQ(row.stopped, row.problem == 0);
        if (row.problem == 1) {
            EXPECT_EQ((captured.texts[{row.problem, row.order}]), alone);
        }
    }
}

// Many tiny problems: planners end, and results are written, on several
// threads at the same moments, which is where anything they share would race.
TEST(SweepThreads, TheProgramSweepsManyProblemsOnManyJobs) {
    testutil::TempDir dir;
    const std::string out = dir.file("out");
    std::vector<std::string> args = {"--jobs", "8", "--windows", "0,1", "--out", out};
    std::vector<std::string> names;
    for (int k = 1; k <= 40; ++k) {
        names.push_back("tiny" + std::to_string(k));
        // Even numbers make plenty problems and odd ones scarce, with the number as seed. The
        // explicit name keeps the 40 files apart, since there are only two profiles to name them
        // after.
        args.push_back(generated(dir, k % 2 == 0 ? "plenty" : "scarce", k, 6, names.back()));
    }
    const testutil::ProgramRun run = testutil::runbinary(dir, FLEETSWEEP_BINARY, args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Must list the same combinations, in the same order, as the program builds from the arguments
    // above; the order decides which plan wins a tie.
    const std::vector<Combination> all = combinations({0, 1}, SubstitutionChoice::both);
    for (const std::string &name : names) {
        // The cheapest plan, the earliest combination's on equal totals, by
        // one planner after another.
        PlanOutcome cheapest = planproblem(dir.file(name + ".txt"), all[0], -1);
        for (std::size_t c = 1; c < all.size(); ++c) {
            PlanOutcome next = planproblem(dir.file(name + ".txt"), all[c], -1);
            // Strictly less, so a later plan of equal cost does not replace an earlier one: with
            // totals 900, 850 and 850 the second plan is kept.
            if (next.figures.total < cheapest.figures.total)
                cheapest = std::move(next);
        }
        EXPECT_EQ(testutil::readfile(out + "/" + name + ".rsl"), cheapest.text) << name;
    }
}

} // namespace
