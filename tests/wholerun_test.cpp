// Whole runs of the program on small problems whose plans were worked out by
// hand (each fixture's notes.txt gives the reasoning), and the console dialogue.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "testutil.h"

namespace {

using testutil::TempDir;

// One run of the program: a fixture to plan and the last four answers of the dialogue. The table
// below holds only string literals, so plain pointers stay valid for the whole run.
struct WholeRunCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char *label;
    const char *fixture; // directory under the fixtures, with problem.txt and expected.rsl
    const char *answers; // window size, search type, substitution, buy heuristic
};

// Several rows share a fixture and differ only in their answers. As both are held to the same
// expected file, such a pair shows that two answers mean the same: search_all must give one plan
// for "0 a n a" and "0 x n a".
const WholeRunCase kWholeRuns[] = {
    {"ShopOffNumbersEveryCarOneAndHasNoMaintLines", "shop_off", "1 a n a"},
    {"ShopOffBuyLineNumbersTheBoughtCarOne", "shop_off_buy", "1 a n a"},
    {"CarNeedingMaintenanceIsBookedOnTheDayItComesBack", "maint_booked", "1 a n a"},
    {"FullAllowanceCarServesOrderLongerThanUtime", "full_allowance", "1 a n a"},
    {"ThreeUnservedEntriesOfOneOrderShareOneRentLine", "rent_group", "1 a n a"},
    {"SubstitutionAnswerOtherThanAKeepsRequestedTypes", "rent_group", "1 a y a"},
    {"ServedMiddleEntrySplitsTheRentLine", "rent_group_split", "1 a a a"},
    {"SubstitutionAnswerUpperCaseAAllowsSubstitutes", "rent_group_split", "1 a A a"},
    {"RentingAnEarlierCheapEntryFreesTheCarForADearerOne", "rent_trial_wins", "1 a n a"},
    {"TrialOfEqualCostIsNotTaken", "rent_trial_equal", "1 a n a"},
    {"NearestOfEquallyCheapCandidatesWins", "rent_tie_nearest", "1 a n a"},
    {"WinningTrialBringsItsMaintenanceBookings", "rent_trial_with_maintenance", "1 a n a"},
    {"WindowSizeOneStopsAtFirstEarlierEntryEndingBeforeTheTarget", "window_size1_stops", "1 a n a"},
    {"WindowSizeTwoReachesFurtherBack", "window_size2_reaches", "2 a n a"},
    {"EntryEndingOnTheTargetsStartDayDoesNotCount", "window_end_on_start", "1 a n a"},
    {"WindowSizeZeroExaminesOnlyTheEntryJustBefore", "window_size0", "0 a n a"},
    {"NegativeWindowSizeExaminesOnlyTheEntryJustBefore", "window_size0", "-4 a n a"},
    {"RequiredSearchPassesOverAnUnrelatedType", "window_passes_unrelated", "1 r n a"},
    {"FullSearchTriesTheUnrelatedTypeAndWalksOn", "window_passes_unrelated", "1 a n a"},
    {"FullSearchTriesEntriesOfOtherTypes", "search_all", "0 a n a"},
    {"SearchAnswerOtherThanRSelectsTheFullSearch", "search_all", "0 x n a"},
    {"RequiredSearchSkipsEntriesOfUnrelatedTypes", "search_required", "0 r n a"},
    {"SearchAnswerUpperCaseRSelectsTheRequiredSearch", "search_required", "0 R n a"},
    {"KeptPurchaseGivesABuyLineWithItsDayAndCarNumber", "buy_kept", "1 a n a"},
    {"PurchaseOfEqualCostIsUndone", "buy_undone_equal", "1 a n a"},
    {"ThirdPurchaseBeyondMaxbuyIsRefused", "buy_maxbuy_third_try", "1 a n a"},
    {"KeptPurchaseLeavesTheTargetPositionForTheNextEntry", "buy_next_target_after_kept", "1 a n a"},
    {"BuysTheLastSubstituteTypeWithoutUsingSubstitutesWhileBuying", "buy_substitute", "1 a a a"},
    {"AllocationHeuristicJudgesAPurchaseByOneAllocation", "buy_allocation_heuristic", "1 a n a"},
    {"BuyAnswerOtherThanRSelectsTheAllocationHeuristic", "buy_allocation_heuristic", "1 a n x"},
    {"RentHeuristicJudgesAPurchaseAfterARentDecision", "buy_rent_heuristic", "1 a n r"},
    {"BuyAnswerUpperCaseRSelectsTheRentHeuristic", "buy_rent_heuristic", "1 a n R"},
    {"RentHeuristicAllocatesTheTrialBeforeItsRentDecision", "buy_rent_heuristic_allocates_first",
     "1 a n r"},
    {"CarBoughtAfterTheHorizonIsHeldForNoDay", "buy_after_horizon", "1 a n a"},
    {"CarBoughtAfterTheHorizonIsHeldForNoDayUnderTheRentHeuristic", "buy_after_horizon", "1 a n r"},
};

// gtest finds this by its name and argument type and uses it to show a parameter; without it, a
// failure would print the raw bytes of the struct.
void PrintTo(const WholeRunCase &c, std::ostream *os) {
    *os << c.fixture << " with " << c.answers;
}

class WholeRun : public testing::TestWithParam<WholeRunCase> {};

// Runs the whole dialogue on one fixture and compares the file it writes with the expected one,
// character for character, so a change in spacing or line order fails as surely as a different
// plan.
TEST_P(WholeRun, ResultFileMatchesTheHandWorkedPlan) {
    const WholeRunCase &c = GetParam();
    const std::string fixture = std::string(FLEET_FIXTURES) + "/" + c.fixture;
    TempDir dir;
    // The result goes to a temporary directory, which leaves the fixture directory unchanged.
    const std::string result = dir.file("result.rsl");
    const testutil::ProgramRun run =
        testutil::runprogram(dir, testutil::answers(fixture + "/problem.txt", result, c.answers));
    // A failed run may leave no result, so the test ends here with the program's own message
    // instead of a confusing file comparison.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testutil::readfile(result), testutil::readfile(fixture + "/expected.rsl"))
        << "fixture " << c.fixture << ", answers " << c.answers;
}

// Makes one test for each row and names it by its label, where gtest would otherwise number them;
// a single case can then be picked with a filter that survives reordering the table.
INSTANTIATE_TEST_SUITE_P(Fixtures, WholeRun, testing::ValuesIn(kWholeRuns),
                         [](const testing::TestParamInfo<WholeRunCase> &info) {
                             return std::string(info.param.label);
                         });

// The answers come from a pipe and are not echoed, so the prompts follow one another directly, and
// the whole text can be compared as one block.
const char *const kPrompts = "Input the data filename: \n"
                             "Input *.rsl filename: \n"
                             "Input search window size(positive integer): \n"
                             "Input search type (a)ll or (r)equired (a or r): \n"
                             "Input substitution (a)llow or (n)ot (a or n): \n"
                             "Input buy search heuristic type (a)llocation or (r)ent (a or r): \n"
                             "Running...\n";

// Checks a complete dialogue: the fixed prompts first, then the timing text, whose figures vary
// from run to run. A fatal failure in here ends only this helper, and the calling test goes on.
void expectdialogue(const std::string &out) {
    const std::string prompts = kPrompts;
    // Must come before the cuts below: substr throws when its start lies beyond the end of the
    // string, which would hide the short output this line prints.
    ASSERT_GE(out.size(), prompts.size()) << out;
    EXPECT_EQ(out.substr(0, prompts.size()), prompts);
    const std::string timing = out.substr(prompts.size());
    // The pattern has to match all the remaining text, so anything after "Press any key", even a
    // line end, fails. A time such as 0.001234 passes; 0.0012 does not, as six decimals are
    // required.
    EXPECT_TRUE(
        std::regex_match(timing, std::regex("The time was: [0-9]+\\.[0-9]{6}\n Press any key")))
        << "timing text: \"" << timing << "\"";
}

TEST(Dialogue, PrintsSixPromptsRunningAndTheTimingLineAndExitsZero) {
    TempDir dir;
    const std::string fixture = std::string(FLEET_FIXTURES) + "/rent_trial_wins";
    const std::string result = dir.file("result.rsl");
    const testutil::ProgramRun run =
        testutil::runprogram(dir, testutil::answers(fixture + "/problem.txt", result, "1 a n a"));
    EXPECT_EQ(run.status, 0) << run.err;
    // An ordinary run leaves standard error empty, so any warning added to it would fail here.
    EXPECT_EQ(run.err, "");
    expectdialogue(run.out);
}

TEST(Dialogue, AnswersTypedAheadOnOneLineAreTakenInOrder) {
    TempDir dir;
    const std::string fixture = std::string(FLEET_FIXTURES) + "/search_required";
    const std::string result = dir.file("result.rsl");
    // Leading spaces, a tab, runs of spaces and a line end all separate answers here. The six
    // words are still taken as the two file names, then 0, R, n and a, which is a combination the
    // fixture's expected plan is written for.
    const testutil::ProgramRun run =
        testutil::runprogram(dir, "  " + fixture + "/problem.txt\t" + result + "   0 R\n n a");
    EXPECT_EQ(run.status, 0) << run.err;
    expectdialogue(run.out);
    EXPECT_EQ(testutil::readfile(result), testutil::readfile(fixture + "/expected.rsl"));
}

// Piped, a word answers one question too, and its first character counts.
TEST(Dialogue, WordsAtQuestionsFourToSixCountByTheirFirstCharacter) {
    TempDir dir;
    const std::string problem = std::string(FLEET_EXAMPLES) + "/fleet.txt";
    // Plans the example with the given last four answers and returns the result text. Each call
    // writes to the same path, and the text is read back before the next call replaces it.
    const auto planned = [&dir, &problem](const std::string &rest) {
        const std::string result = dir.file("result.rsl");
        const testutil::ProgramRun run =
            testutil::runprogram(dir, testutil::answers(problem, result, rest));
        EXPECT_EQ(run.status, 0) << rest << ": " << run.err;
        expectdialogue(run.out);
        return testutil::readfile(result);
    };
    // Each pair holds words and the single letters they must count as. The last row uses first
    // letters that are not among the offered ones, so the fallback choices are covered with words
    // too.
    const std::pair<const char *, const char *> kWords[] = {
        {"2 all allow allocation", "2 a a a"},
        {"0 required not rent", "0 r n r"},
        {"2 All Allow Rent", "2 A A R"},
        {"2 x yes no", "2 x y n"},
    };
    for (const auto &[words, letters] : kWords)
        EXPECT_EQ(planned(words), planned(letters)) << words;
    // The letters "all" used to spread over questions 4 to 6.
    EXPECT_NE(planned("2 all allow allocation"), planned("2 a l l"));
}

// Calls the planner inside the test process, with string streams in place of the console. The
// result still goes to a file on disk, so both the dialogue and the file can be held to the same
// expectations as a run of the program.
TEST(Dialogue, RunOnStringStreamsWritesTheSameDialogueAndResult) {
    TempDir dir;
    const std::string fixture = std::string(FLEET_FIXTURES) + "/buy_kept";
    const std::string result = dir.file("result.rsl");
    std::istringstream in(testutil::answers(fixture + "/problem.txt", result, "1 a n a"));
    std::ostringstream out;
    auto planner = std::make_unique<companyclass>();
    planner->Run(in, out);
    expectdialogue(out.str());
    EXPECT_EQ(testutil::readfile(result), testutil::readfile(fixture + "/expected.rsl"));
}

} // namespace
