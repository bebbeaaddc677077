// Batch mode: the answers as flags plan exactly as the dialogue does, and a
// command line that does not parse is a usage error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::TempDir;

const std::string kProblem = std::string(FLEET_EXAMPLES) + "/fleet.txt";
// The example plans alike under either search type; this fixture does not.
const std::string kSearchProblem = std::string(FLEET_FIXTURES) + "/search_required/problem.txt";

// PROBLEM and RESULT in a case's arguments stand for the two file names, and
// a leading "DIR/" for the test's own folder.
std::vector<std::string> expand(const std::vector<std::string> &args, const std::string &problem,
                                const std::string &result, const TempDir &dir) {
    // Builds a new list and leaves the table's arguments as they are. PROBLEM and RESULT are
    // replaced only where they are the whole argument; an argument such as "--window=0" passes
    // through as it stands.
    std::vector<std::string> expanded;
    for (const std::string &arg : args) {
        // With position 0, rfind matches only at the beginning. "DIR/none.txt" loses its four
        // leading characters and becomes none.txt in the test's folder.
        if (arg.rfind("DIR/", 0) == 0)
            expanded.push_back(dir.file(arg.substr(4)));
        else
            expanded.push_back(arg == "PROBLEM" ? problem : arg == "RESULT" ? result : arg);
    }
    return expanded;
}

// The result file the dialogue writes for `rest`, the answers 3 to 6.
std::string dialogueresult(const TempDir &dir, const std::string &problem,
                           const std::string &rest) {
    // The same file name serves each call within a test, so a later call writes over it. The
    // contents are returned as text, which lets two calls be compared.
    const std::string result = dir.file("dialogue.rsl");
    const testutil::ProgramRun run =
        testutil::runprogram(dir, testutil::answers(problem, result, rest));
    EXPECT_EQ(run.status, 0) << run.err;
    return testutil::readfile(result);
}

struct SamePlan {
    const char *name;
    // Still holds the placeholders; expand fills them in when the test runs, because the result's
    // folder is not known before.
    std::vector<std::string> args;
    const char *answers; // the dialogue's answers 3 to 6 that mean the same
    // An entry that leaves this out plans the example. As a reference it must name a string that
    // outlives the table, as the two constants above do.
    const std::string &problem = kProblem;
};

// The dialogue's answers are the window, search, substitution and buy choices in that order, so "0
// r n r" is window 0, required, not, rent. Options left out stand for "2 a a a". The entries cover
// short and long forms, joined, spaced and "=" values, and options before, between and after the
// files.
const SamePlan kSamePlans[] = {
    {"Defaults", {"PROBLEM", "RESULT"}, "2 a a a"},
    {"DefaultsNamed",
     {"--search", "all", "--substitution", "allow", "--buy", "allocation", "PROBLEM", "RESULT"},
     "2 a a a"},
    {"WindowShort", {"-w", "0", "PROBLEM", "RESULT"}, "0 a a a"},
    {"WindowShortJoined", {"-w-1", "PROBLEM", "RESULT"}, "-1 a a a"},
    {"WindowLongWithSpace", {"--window", "-1", "PROBLEM", "RESULT"}, "-1 a a a"},
    {"WindowLongWithEquals", {"--window=0", "PROBLEM", "RESULT"}, "0 a a a"},
    {"SearchShort", {"-w", "0", "-s", "required", "PROBLEM", "RESULT"}, "0 r a a", kSearchProblem},
    {"SearchLongWithEquals",
     {"--search=required", "PROBLEM", "RESULT", "--window=0"},
     "0 r a a",
     kSearchProblem},
    {"SubstitutionWithSpace", {"--substitution", "not", "PROBLEM", "RESULT"}, "2 a n a"},
    {"SubstitutionWithEquals", {"--substitution=not", "PROBLEM", "RESULT"}, "2 a n a"},
    {"BuyShort", {"-b", "rent", "PROBLEM", "RESULT"}, "2 a a r"},
    {"BuyLongWithEquals", {"--buy=rent", "PROBLEM", "RESULT"}, "2 a a r"},
    {"OptionsAfterTheFiles",
     {"PROBLEM", "RESULT", "--buy", "rent", "-s", "required", "--substitution=not", "-w", "0"},
     "0 r n r"},
    {"OptionsBetweenTheFiles",
     {"PROBLEM", "-w", "0", "RESULT", "--substitution", "not"},
     "0 a n a"},
    {"QuietPlansTheSame", {"-q", "PROBLEM", "RESULT", "--quiet"}, "2 a a a"},
};

void PrintTo(const SamePlan &c, std::ostream *out) {
    *out << c.name;
}

class FlagsPlanAsTheDialogue : public testing::TestWithParam<SamePlan> {};

TEST_P(FlagsPlanAsTheDialogue, WithTheSameAnswersAndPrintNothing) {
    TempDir dir;
    // A name other than the dialogue's own dialogue.rsl, so both results exist side by side and
    // neither run can pass on the other's file.
    const std::string result = dir.file("batch.rsl");
    const SamePlan &c = GetParam();
    const testutil::ProgramRun run = testutil::runwith(dir, expand(c.args, c.problem, result, dir));
    // Fatal, since without a successful run there is no result worth comparing.
    ASSERT_EQ(run.status, 0) << run.err;
    // Quiet is not needed for this: cases without -q must print nothing either.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testutil::readfile(result), dialogueresult(dir, c.problem, c.answers));
}

INSTANTIATE_TEST_SUITE_P(EachForm, FlagsPlanAsTheDialogue, testing::ValuesIn(kSamePlans),
                         [](const testing::TestParamInfo<SamePlan> &info) {
                             return std::string(info.param.name);
                         });

// A flag that did nothing would pass the cases above if the answers it
// stands for planned its problem as the defaults do.
TEST(FlagsPlanAsTheDialogue, EachCaseBesideTheDefaultsPlansItsProblemOtherwise) {
    TempDir dir;
    for (const SamePlan &c : kSamePlans) {
        // The search cases use window 0 on their own problem, so their baseline keeps window 0 and
        // differs in the search letter alone. A difference in the plan is then due to the search
        // type and not to the window.
        const std::string defaults = c.problem == kProblem ? "2 a a a" : "0 a a a";
        // Compares text, not pointers, because one side is a std::string. The entries that mean
        // the defaults are left out, as their plans are meant to be equal.
        if (c.answers != defaults) {
            EXPECT_NE(dialogueresult(dir, c.problem, c.answers),
                      dialogueresult(dir, c.problem, defaults))
                << c.name;
        }
    }
}

struct Refused {
    const char *name;
    std::vector<std::string> args;
    // 2 when the command line itself is not accepted, 1 when it parses but a file name or file
    // cannot be used.
    int status;
    const char *fragment; // of the one line on standard error
};

const std::string kLongName(255, 'n');

// An option with nothing after its "=" must not take the next argument as its value, hence the
// path after "--json=". The flags want whole words: "r" is refused here although the dialogue
// accepts it. A name of 255 characters ends with status 1, unlike an empty name, which counts as a
// usage error.
const Refused kRefused[] = {
    {"ResultMissing", {"PROBLEM"}, 2, "RESULT is required"},
    {"ThirdFile", {"PROBLEM", "RESULT", "extra.rsl"}, 2, "not expected: extra.rsl"},
    {"UnknownOption", {"--fast", "PROBLEM", "RESULT"}, 2, "not expected: --fast"},
    {"UnknownOptionAlone", {"--fast"}, 2, "argument was not expected: --fast"},
    {"UnknownOptionsBeforeAFile", {"--fast", "-z", "PROBLEM"}, 2, "not expected: --fast -z"},
    {"WindowNotANumber", {"-w", "x", "PROBLEM", "RESULT"}, 2, "\"x\" is not a whole number"},
    {"WindowWithTrailingLetter",
     {"--window=5x", "PROBLEM", "RESULT"},
     2,
     "\"5x\" is not a whole number"},
    {"WindowOutOfRange",
     {"--window", "2147483648", "PROBLEM", "RESULT"},
     2,
     "\"2147483648\" is out of range"},
    {"WindowWithoutValue", {"PROBLEM", "RESULT", "-w"}, 2, "--window needs a value"},
    {"JsonEmptyAttached",
     {"--json=", "DIR/other.json", "PROBLEM", "RESULT"},
     2,
     "--json needs a value"},
    // A flag given a value would be read as a boolean or as more short flags.
    {"SummaryWithValue",
     {"--summary=no", "PROBLEM", "RESULT"},
     2,
     "--summary takes no value, but \"--summary=no\" gives it one"},
    {"QuietWithValue", {"PROBLEM", "-q=1", "RESULT"}, 2, "-q takes no value, but \"-q=1\""},
    {"WindowTwice",
     {"-w", "1", "PROBLEM", "--window=2", "RESULT"},
     2,
     "--window is given more than once"},
    {"SearchUnknown",
     {"--search", "some", "PROBLEM", "RESULT"},
     2,
     "\"some\" is not one of all|required"},
    {"SearchLetter", {"-s", "r", "PROBLEM", "RESULT"}, 2, "\"r\" is not one of all|required"},
    {"SubstitutionYes",
     {"--substitution=yes", "PROBLEM", "RESULT"},
     2,
     "\"yes\" is not one of allow|not"},
    {"BuyUnknown",
     {"-b", "purchase", "PROBLEM", "RESULT"},
     2,
     "\"purchase\" is not one of allocation|rent"},
    {"ProblemNameEmpty", {"", "RESULT"}, 2, "PROBLEM: the file name is empty"},
    {"ResultNameEmpty", {"PROBLEM", ""}, 2, "RESULT: the file name is empty"},
    {"ProblemNotThere", {"DIR/none.txt", "RESULT"}, 1, "none.txt: cannot open"},
    {"ProblemNameTooLong",
     {kLongName, "RESULT"},
     1,
     "The problem file name is longer than 254 characters."},
    {"ResultNameTooLong",
     {"PROBLEM", kLongName},
     1,
     "The result file name is longer than 254 characters."},
    {"ResultFolderMissing", {"PROBLEM", "DIR/nodir/result.rsl"}, 1, "nodir/result.rsl"},
    // Control bytes in a name or a value are shown escaped, on the message's one line.
    {"ProblemNameWithLineFeed", {"DIR/no\nsuch.txt", "RESULT"}, 1, "no\\x0asuch.txt: cannot open"},
    {"ResultFolderWithEscape",
     {"PROBLEM", "DIR/no\x1b[7m/result.rsl"},
     1,
     "no\\x1b[7m/result.rsl: cannot create"},
    {"ThirdFileWithCarriageReturn",
     {"PROBLEM", "RESULT", "extra\r.rsl"},
     2,
     "not expected: extra\\x0d.rsl"},
};

void PrintTo(const Refused &c, std::ostream *out) {
    *out << c.name;
}

class RefusedCommandLine : public testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, EndsWithOneSentenceAndWritesNothing) {
    TempDir dir;
    const Refused &c = GetParam();
    const std::string result = dir.file("result.rsl");
    // Each case starts in a new folder with the valid example as its problem, so the refusal comes
    // from the arguments under test.
    const testutil::ProgramRun run = testutil::runwith(dir, expand(c.args, kProblem, result, dir));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // regex_match has to cover the whole output, so a second line, a missing full stop or text
    // ahead of "fleetplan: " fails the test.
    EXPECT_TRUE(std::regex_match(run.err, std::regex("fleetplan: [^\n]*\\.\n"))) << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    // The file was not there before the run, so its absence shows that the planner stopped without
    // creating a result.
    EXPECT_FALSE(std::filesystem::exists(result));
}

INSTANTIATE_TEST_SUITE_P(EachFault, RefusedCommandLine, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused> &info) {
                             return std::string(info.param.name);
                         });

TEST(BatchHelp, NamesEveryFlagWithItsDefault) {
    TempDir dir;
    // Both spellings must work without the two file names, which are required otherwise, and the
    // text goes to standard output.
    for (const char *flag : {"--help", "-h"}) {
        const testutil::ProgramRun run = testutil::runwith(dir, {flag});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The fragments are looked for one by one, so the help may change its order and spacing
        // between them, but not the wording of a flag or a default.
        for (const char *text :
             {"Usage: fleetplan [OPTIONS] PROBLEM RESULT", "-w,--window N", "(default 2)",
              "-s,--search all|required", "(default all)", "--substitution allow|not",
              "(default allow)", "-b,--buy allocation|rent", "(default allocation)", "--summary",
              "-q,--quiet", "--version", "Exit status: 0 planned"})
            EXPECT_NE(run.out.find(text), std::string::npos) << flag << ": " << text;
    }
}

TEST(BatchVersion, GivesTheReleaseAndTheCommit) {
    TempDir dir;
    const testutil::ProgramRun run = testutil::runwith(dir, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Checks the form and not the values, so a new release needs no change here. The commit part
    // admits small letters, digits, dots and hyphens, and so a word as well as a hash.
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("fleetplan [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit [0-9a-z.-]+\\)\n")))
        << run.out;
}

TEST(BatchSummary, GivesThePlannersTotalInItsParts) {
    TempDir dir;
    const std::string result = dir.file("batch.rsl");
    // Both choices differ from the defaults and stand after the files, so the totals belong to the
    // plan that the dialogue calls "2 a n r".
    const testutil::ProgramRun run = testutil::runwith(
        dir, {"--summary", kProblem, result, "--substitution", "not", "-b", "rent"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Its groups point into run.out, so run has to live as long as m is read.
    std::smatch m;
    // Fatal, because the groups are turned into numbers below. Only the three costs are captured;
    // the planning time changes from run to run, so just its form with three decimals is checked.
    ASSERT_TRUE(std::regex_match(run.out, m,
                                 std::regex("Total cost: ([0-9]+) \\(rent ([0-9]+), fleet "
                                            "([0-9]+)\\)\n"
                                            "Entries: [0-9]+ served by own cars, [0-9]+ by bought "
                                            "cars, [0-9]+ rented\n"
                                            "Cars bought: [0-9]+\n"
                                            "Maintenance stays: [0-9]+\n"
                                            "Planning time: [0-9]+\\.[0-9]{3} s\n")))
        << run.out;
    // The two parts must add up to the total: rent in the second group, fleet in the third.
    EXPECT_EQ(std::stoll(m[1]), std::stoll(m[2]) + std::stoll(m[3]));

    // Plans the same problem once more inside the test, with the answers that match the flags
    // above, to get the planner's own figures. The result goes to another file than the batch
    // run's.
    std::istringstream in(testutil::answers(kProblem, dir.file("dialogue.rsl"), "2 a n r"));
    std::ostringstream out;
    auto planner = std::make_unique<companyclass>();
    planner->Run(in, out);
    // With the total and the rent equal to the planner's values, the sum checked above settles the
    // fleet part as well.
    EXPECT_EQ(std::stoll(m[1]), planner->bestsolution.totalcost);
    EXPECT_EQ(std::stoll(m[2]), planner->bestsolution.totalcost1);
}

} // namespace
