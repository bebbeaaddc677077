// fleetgen writes problems the planner's reader takes, up to the model's own
// limits and no further, and names a file it cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fileread.h"
#include "testutil.h"

namespace {

using testutil::TempDir;

// A row states what to ask of the generator and whether the outcome must touch the car limit.
struct Generated {
    const char *profile;
    int entries;
    int types;
    bool fillsatype; // some type reaches kMaxCarsPerType cars, own and bought
};

// Many entries on few types press a type against the car limit; the subs
// profile fills the substitution table.
const Generated kGenerated[] = {
    {"plenty", 3000, 1, true},
    {"buy", 4000, 2, true},
    {"subs", 300, kMaxCarTypes, false},
    {"scarce", 2000, kMaxCarTypes, false},
    {"subs", 40, 1, false},
};

TEST(Fleetgen, WritesProblemsTheReaderTakesUpToTheModelsLimits) {
    TempDir dir;
    for (const Generated &g : kGenerated) {
        for (int seed = 1; seed <= 3; ++seed) {
            const std::string what = std::string(g.profile) + " " + std::to_string(g.entries) +
                                     " t" + std::to_string(g.types) + " s" + std::to_string(seed);
            const std::string path = testutil::generate(g.profile, g.entries, g.types, seed, dir);
            // The reader and its tables are made anew for each seed, so nothing carries over from
            // one problem to the next.
            filereadclass reader;
            GlobalAttrib glob;
            CarArray cars{};
            SubsArray subs{};
            long long entries = 0;
            // The planner's own reader is the judge: a problem it refuses throws. The call also
            // fills the tables checked below, so the test stops here when it fails.
            ASSERT_NO_THROW(entries = reader.CountEntries(path.c_str(), glob, cars, subs)) << what;
            EXPECT_EQ(entries, g.entries) << what;
            // Element 0 of each table holds a count instead of a row: the number of types here and
            // the number of substitution pairs in the other.
            EXPECT_EQ(cars[0].RType, g.types) << what;
            EXPECT_LE(glob.glendtime, kLastDay) << what;
            EXPECT_LE(glob.glmcap, kMaxShopSlots) << what;
            EXPECT_LE(subs[0].Rtype1, kMaxSubsPairs) << what;
            int most = 0;
            for (int t = 1; t <= g.types; ++t)
                most = std::max(most, cars[t].Stock + cars[t].Maxbuy);
            if (g.fillsatype) {
                // Equality checks both sides at once: the generator reaches the limit and does not
                // pass it. The fullest type counts, so with two types one of them may stay below.
                EXPECT_EQ(most, kMaxCarsPerType) << what;
            }
        }
    }
}

TEST(Fleetgen, RefusesMoreTypesThanTheModelHolds) {
    TempDir dir;
    // The limit itself must pass and the next number must fail, which pins the boundary from both
    // sides.
    const testutil::ProgramRun most =
        testutil::runbinary(dir, FLEETGEN_BINARY, {"--types", std::to_string(kMaxCarTypes)});
    EXPECT_EQ(most.status, 0) << most.err;
    const testutil::ProgramRun over =
        testutil::runbinary(dir, FLEETGEN_BINARY, {"--types", std::to_string(kMaxCarTypes + 1)});
    // A bad option ends with status 2, while a failed write in the test below ends with 1.
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("from 1 to " + std::to_string(kMaxCarTypes)), std::string::npos)
        << over.err;
}

// A file that cannot be written is named with the reason, in one sentence.
TEST(Fleetgen, AWriteThatFailsSaysWhichFileAndWhy) {
    TempDir dir;
    struct Case {
        std::string target; // -o's value, or empty for standard output into /dev/full
        std::string said;
    };
    // The folder nodir is never made, so creating the file fails. On Linux /dev/full opens
    // normally but fails each write with no space left, which reaches the error that comes after a
    // successful open.
    const Case cases[] = {
        {dir.file("nodir/p.txt"), "fleetgen: " + dir.file("nodir/p.txt") +
                                      ": cannot create a file in its folder " + dir.file("nodir") +
                                      ": No such file or directory.\n"},
        {"/dev/full", "fleetgen: /dev/full: cannot write: No space left on device.\n"},
        {dir.file(""),
         "fleetgen: " + dir.file("") + ": ends in \"/\", so it names a folder, not a file.\n"},
        {dir.file("."), "fleetgen: " + dir.file(".") + ": is a folder, not a file.\n"},
        {"", "fleetgen: standard output: cannot write: No space left on device.\n"},
    };
    for (const Case &c : cases) {
        testutil::ProgramRun run;
        if (c.target.empty()) {
            const std::string err = dir.file("stderr.txt");
            // Goes through the shell because standard output itself has to be redirected to
            // /dev/full. Both paths are quoted as shell words, in case they hold spaces.
            const int raw = std::system((testutil::shellword(FLEETGEN_BINARY) + " > /dev/full 2> " +
                                         testutil::shellword(err))
                                            .c_str());
            // The value from system is a wait status, and its exit code means something only after
            // a normal exit. A shell that could not start or a run ended by a signal gives -1,
            // which fails the check below.
            run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            run.err = testutil::readfile(err);
        } else {
            run = testutil::runbinary(dir, FLEETGEN_BINARY, {"-o", c.target});
        }
        EXPECT_EQ(run.status, 1) << c.target;
        // Compares the whole of standard error, so an extra line or a second message fails as
        // well.
        EXPECT_EQ(run.err, c.said) << c.target;
    }
}

} // namespace
