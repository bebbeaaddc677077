// Bad input and failures: the planner stops with one sentence on standard
// error and exit status 1, and leaves its directory exactly as it found it,
// an earlier result file included.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Differs from kValidResult, so a test can tell a result the planner replaced from one it left
// alone.
const std::string kOldResult = "rent(9,9,9)\nkept from an earlier run\n";
const std::string kAnswersTail = "3\na\na\na\n"; // answers 3 to 6 of a normal run
// Compared byte for byte, with the empty lines at the start and the end, so a change of output
// layout fails these tests just as a change of plan does.
const std::string kValidResult = "\n\nalloc(1,7,1)\nalloc(1,7,2)\nalloc(2,8,1)\n\n";

// Binary mode keeps carriage returns and line feeds as they are on disk. A file that cannot be
// opened gives an empty string, so it is the caller's comparison that shows a missing file.
std::string readfile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so a planner started afterwards finds the whole text on disk.
void writefile(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Element n - 1 holds line n of the fixture without its line feed. FLEET_FIXTURES has to be a
// string literal, since it is joined to the rest of the path at compile time.
std::vector<std::string> validlines() {
    std::istringstream in(readfile(FLEET_FIXTURES "/badinput/valid.txt"));
    std::vector<std::string> lines;
    // An empty line inside the file is kept as an empty element, but the line feed that ends the
    // last line adds none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The valid problem with lines first..first+removed-1 replaced by `text`
// (whole lines, each ended by a line feed).
std::string splice(int first, int removed, const std::string &text) {
    const std::vector<std::string> lines = validlines();
    std::string out;
    // Counts from 1, so first means the same line number here as in the planner's messages.
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
        if (n == first)
            out += text;
        if (n < first || n >= first + removed)
            out += lines[n - 1] + "\n";
    }
    // The loop never meets a first beyond the last line, so the text is appended here instead.
    // FaultAfterTheEmptyLineIsIgnored depends on this.
    if (first > static_cast<int>(lines.size()))
        out += text;
    return out;
}

// The line must bring its own line feed, as kResource2 and kSubs do, or the copies run together
// into one line.
std::string repeat(const std::string &line, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += line;
    return out;
}

struct Outcome {
    // Stays -1 unless the planner ended by exiting, so a crash matches neither 0 nor 1.
    int status = -1;
    std::string err;
};

// Every file and directory below `dir`, with each file's bytes.
std::map<std::string, std::string> snapshot(const fs::path &dir) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        // Directories get a fixed marker in place of contents, so a folder the planner left behind
        // shows up in a comparison even when it is empty.
        entries[name] = entry.is_directory() ? "<directory>" : readfile(entry.path());
    }
    return entries;
}

// A scratch directory per test: the planner runs in run/, with a problem
// file and a result file left by an earlier run; its console streams are
// kept beside run/, so that run/ holds only what the planner itself made.
class BadInput : public testing::Test {
protected:
    // The parent of run/. It also holds the answers, stdout and stderr files, and TearDown deletes
    // it with all of them.
    fs::path base;
    // The planner's working directory, and the one place the snapshots look at.
    fs::path dir;

    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "fleetbad-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters, so it needs the string's own
        // buffer, and base may be set from name only after this call. A failure here is fatal, and
        // the test body is then not run.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        base = name;
        dir = base / "run";
        fs::create_directory(dir);
        // The valid problem goes through splice even when unchanged, so the expected contents
        // elsewhere can be built by the same call and match to the byte.
        writefile(dir / "problem.txt", splice(1, 0, ""));
        writefile(dir / "result.rsl", kOldResult);
    }

    void TearDown() override { fs::remove_all(base); }

    // Feeds the answers from a file and collects the exit status and standard error. The names in
    // the answers are relative to run/, because the shell changes into it first.
    Outcome runplanner(const std::string &answers) {
        writefile(base / "answers", answers);
        // The redirections take effect after the cd, so ../ leads to base. FLEETPLAN_BINARY must
        // be an absolute path for the same reason. exec puts the planner in the shell's place, so
        // the status that system returns is the planner's own. The single quotes let the paths
        // contain spaces.
        const std::string command = "cd '" + dir.string() +
                                    "' && exec '" FLEETPLAN_BINARY
                                    "' < ../answers > ../stdout 2> ../stderr";
        const int raw = std::system(command.c_str());
        Outcome outcome;
        // system returns a wait status, not an exit code: exit 1 arrives packed and has to be
        // unpacked by WEXITSTATUS, which has a meaning only when WIFEXITED holds.
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.err = readfile(base / "stderr");
        return outcome;
    }

    // Runs with `answers` and expects a refusal that starts with `start` and
    // contains `part`, leaving the directory untouched.
    void expectrefusal(const std::string &answers, const std::string &start,
                       const std::string &part) {
        // Taken here and not in SetUp, so a test can first add folders, links or a faulty problem
        // file and have them count as the state to be preserved.
        const auto before = snapshot(dir);
        const Outcome outcome = runplanner(answers);
        EXPECT_EQ(outcome.status, 1);
        // rfind with position 0 can match only at the beginning, which makes this a starts-with
        // test.
        EXPECT_EQ(outcome.err.rfind("fleetplan: " + start, 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(part), std::string::npos) << outcome.err;
        // One line feed in all, together with the ending checked next, means the message is a
        // single line closed by a full stop.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(".\n")) << "one sentence: " << outcome.err;
        // Compares names and bytes, so a changed result file, a leftover temporary file and a new
        // folder are each caught.
        EXPECT_EQ(snapshot(dir), before);
    }
};

TEST_F(BadInput, ValidRunReplacesTheResultAndLeavesNoTemporaryFile) {
    const Outcome outcome = runplanner("problem.txt\nresult.rsl\n" + kAnswersTail);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The map lists the whole directory, so any further file the planner left in run/ makes the
    // comparison fail. Its console output does not count, because that lies in base.
    const std::map<std::string, std::string> expected{{"problem.txt", splice(1, 0, "")},
                                                      {"result.rsl", kValidResult}};
    EXPECT_EQ(snapshot(dir), expected);
}

// ---- Problem file: one fault per refusal class ----

struct Fault {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char *name;
    int first;        // first line replaced, from 1
    // Zero inserts the text ahead of line first and removes nothing.
    int removed;      // lines replaced
    std::string text; // what takes their place
    int line;         // the line the message names
    const char *part; // a distinctive part of the message
};

// Holds type number 2 in each repeated copy. The limit of 25 is on lines, so the copies need no
// numbers of their own.
const std::string kResource2 = "resource(2, 6, 25, 3, 1, 45, 15, 4, 700, 2, 10, 0)\n";
const std::string kSubs = "substitution(1, 2)\n";
// Larger than the fixture's line count. As a count it removes everything from first on; as a first
// line it makes splice append.
constexpr int kAll = 99;

const Fault kFaults[] = {
    {"EmptyFile", 1, kAll, "", 1, "the file ends before its first order line"},
    {"EndInsideResources", 4, kAll, "", 4, "the file ends before its first order line"},
    {"EndInsideSubstitutions", 5, kAll, "", 5, "the file ends before its first order line"},
    {"LineOf254Characters", 6, 1, "order(8, 12, 20, 1, 2)" + std::string(232, ' ') + "\n", 6,
     "the line is longer than 253 characters"},
    {"LineOf254CharactersBeforeCarriageReturn", 6, 1,
     "order(8, 12, 20, 1, 2)" + std::string(232, ' ') + "\r\n", 6,
     "the line is longer than 253 characters"},
    {"LineShorterThanStartColumn", 2, 1, "resource\n", 2, "too short to reach column 9"},
    {"EmptyLineAmongResources", 3, 0, "\n", 3, "too short to reach column 9"},
    {"LastFieldWithoutCloser", 5, 1, "order(7, 10, 15, 2, 1\n", 5,
     "the field car type has no ',' or ')' after it"},
    {"ResourceLineMissingFields", 2, 1, "resource(1,4,30,2,1,60)\n", 2,
     "the field Cafix has no ',' or ')' after it"},
    {"FieldOfSevenDigits", 2, 1, "resource(1,4,30,2,1,60,20,5,9000000,3,15,2)\n", 2,
     "the field Cbuy has more than 5 characters after its first digit"},
    {"FieldOfSixCharactersAfterFirstDigit", 1, 1, "global (0, 36 4000, 3)\n", 1,
     "the field glendtime has more than 5 characters after its first digit"},
    {"TwentySixResourceLines", 4, 0, repeat(kResource2, 24), 27, "more than 25 resource lines"},
    {"TwentySixSubstitutionLines", 4, 1, repeat(kSubs, 26), 29, "more than 25 substitution lines"},
    {"OrderTypeAboveResourceCount", 6, 1, "order(8, 12, 20, 1, 3)\n", 6,
     "the car type 3 is not a car type (the file has 2 resource lines)"},
    {"OrderTypeAboveTheOnlyResource", 3, 3, "order(7, 10, 15, 2, 2)\n", 3,
     "the car type 2 is not a car type (the file has 1 resource line)."},
    {"OrderTypeZero", 5, 1, "order(7, 10, 15, 2, 0)\n", 5, "the car type 0 is not a car type"},
    {"SubstitutionTypeAboveResourceCount", 4, 1, "substitution(1, 3)\n", 4,
     "the Rtype2 3 is not a car type"},
    {"SubstitutionTypeZero", 4, 1, "substitution(0, 2)\n", 4, "the Rtype1 0 is not a car type"},
    {"ShopCapacityAbove10", 1, 1, "global (0, 364, 11)\n", 1,
     "the shop capacity glmcap 11 is above 10"},
    {"StockPlusMaxbuyAbove50", 3, 1, "resource(2, 6, 25, 3, 1, 45, 15, 4, 700, 2, 10, 45)\n", 3,
     "Stock 6 plus Maxbuy 45 exceeds 50 cars"},
    {"HorizonStartAfterDay730", 1, 1, "global (731, 731, 3)\n", 1,
     "the glsttime 731 is after day 730"},
    {"HorizonEndAfterDay730", 1, 1, "global (0, 731, 3)\n", 1,
     "the glendtime 731 is after day 730"},
    {"OrderStartAfterDay730", 6, 1, "order(8, 731, 740, 1, 2)\n", 6,
     "the sttime 731 is after day 730"},
    {"OrderEndAfterDay730", 6, 1, "order(8, 12, 731, 1, 2)\n", 6,
     "the endtime 731 is after day 730"},
    {"OrderEndBeforeStart", 5, 1, "order(7, 15, 10, 2, 1)\n", 5,
     "the endtime 10 is before the sttime 15"},
    {"NoOrderEntry", 5, 2, "order(7, 10, 15, 0, 1)\norder(8, 12, 20, 0, 2)\n", 5,
     "the file yields no order entry"},
};

// GoogleTest finds this through the type's namespace and shows the name when it prints a
// parameter; without it the report would hold the raw bytes of the struct.
void PrintTo(const Fault &fault, std::ostream *out) {
    *out << fault.name;
}

// Joins the scratch directory of BadInput with a table entry as parameter. Each entry runs as a
// test of its own and so gets a fresh directory.
class ProblemFault : public BadInput, public testing::WithParamInterface<Fault> {};

TEST_P(ProblemFault, IsRefusedWithFileAndLineAndNothingWritten) {
    const Fault &fault = GetParam();
    // Written before expectrefusal takes its first snapshot, so the faulty problem file itself
    // must also survive the run unchanged.
    writefile(dir / "problem.txt", splice(fault.first, fault.removed, fault.text));
    expectrefusal("problem.txt\nresult.rsl\n" + kAnswersTail,
                  "problem.txt:" + std::to_string(fault.line) + ": ", fault.part);
}

// The last argument names each test after its table entry; without it the tests would carry bare
// index numbers.
INSTANTIATE_TEST_SUITE_P(EachClass, ProblemFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &info) {
                             return std::string(info.param.name);
                         });

// Files that keep the limits exactly, or break them only where nothing is
// read: the refusals above must not catch these.
struct Limit {
    const char *name;
    int first;
    int removed;
    std::string text;
    bool crlf; // every line end written as carriage return and line feed
};

// Expects text with bare line feeds: an existing carriage return is copied as well, so "\r\n"
// would turn into "\r\r\n".
std::string withcarriagereturns(const std::string &text) {
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The counterparts of kFaults: 22 characters and 231 blanks make 253, and the carriage return of
// the CRLF case does not count towards them. 900000 has five characters after its first digit. Two
// resource lines and 23 more make 25. Stock 40 and Maxbuy 10 make exactly 50 cars. When a limit
// changes, its entries in both tables have to move together.
const Limit kLimits[] = {
    {"LineOf253Characters", 6, 1, "order(8, 12, 20, 1, 2)" + std::string(231, ' ') + "\n", false},
    {"LineOf253CharactersBeforeCarriageReturn", 6, 1,
     "order(8, 12, 20, 1, 2)" + std::string(231, ' ') + "\n", true},
    {"FieldOfSixDigits", 2, 1, "resource(1,4,30,2,1,60,20,5,900000,3,15,2)\n", false},
    {"TwentyFiveResourceLines", 4, 0, repeat(kResource2, 23), false},
    {"TwentyFiveSubstitutionLines", 4, 1, repeat(kSubs, 25), false},
    {"ShopCapacity10AndFiftyCars", 1, 2,
     "global (0, 364, 10)\nresource(1,40,30,2,1,60,20,5,900,3,15,10)\n", false},
    {"HorizonEndsOnDay730", 1, 1, "global (0, 730, 3)\n", false},
    {"OrderOnDay730", 6, 1, "order(8, 12, 730, 1, 2)\norder(9, 730, 730, 1, 1)\n", false},
    {"OneDayOrderAndOrderLineOfNoCars", 5, 1, "order(7, 10, 10, 2, 1)\norder(6, 1, 2, 0, 1)\n",
     false},
    {"FaultAfterTheEmptyLineIsIgnored", kAll, 0, "order(9, 800, 1, 99, 26)\n", false},
};

void PrintTo(const Limit &limit, std::ostream *out) {
    *out << limit.name;
}

class ProblemAtLimit : public BadInput, public testing::WithParamInterface<Limit> {};

TEST_P(ProblemAtLimit, IsPlanned) {
    const Limit &limit = GetParam();
    const std::string problem = splice(limit.first, limit.removed, limit.text);
    // The conversion covers the whole file and not just the spliced line, so the other line types
    // are read with CRLF ends as well.
    writefile(dir / "problem.txt", limit.crlf ? withcarriagereturns(problem) : problem);
    const Outcome outcome = runplanner("problem.txt\nresult.rsl\n" + kAnswersTail);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const auto after = snapshot(dir);
    // The problem and the result, with no temporary file beside them.
    EXPECT_EQ(after.size(), 2u);
    // Fatal, because at() below would throw if the result were missing.
    ASSERT_EQ(after.count("result.rsl"), 1u);
    // Each entry is a different problem with a plan of its own, so the test asks just for a new
    // result and not for a particular one.
    EXPECT_NE(after.at("result.rsl"), kOldResult);
}

INSTANTIATE_TEST_SUITE_P(EachLimit, ProblemAtLimit, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(BadInput, ProblemFileThatCannotBeOpenedIsNamed) {
    // The reason after "cannot open: " is the system's own text for the error, so the test expects
    // both the file's name and the cause.
    expectrefusal("missing.txt\nresult.rsl\n" + kAnswersTail,
                  "missing.txt: cannot open: ", "No such file or directory");
}

TEST_F(BadInput, ProblemFileThatIsADirectoryIsRefused) {
    // Must exist before expectrefusal takes its snapshot, or the folder itself would count as a
    // change.
    fs::create_directory(dir / "sub");
    expectrefusal("sub\nresult.rsl\n" + kAnswersTail, "sub: is a folder, not a problem file.", "");
}

// ---- Console answers ----

struct Answers {
    const char *name;
    // The whole of standard input, not one answer, so a case can also end early or leave out line
    // ends.
    std::string text;
    const char *start; // how the message begins after "fleetplan: "
    std::string part;
};

// One character more than the 254 a file name may have.
const std::string kLongName(255, 'n');

// The zero-byte strings give their length (11 + 1 + 1 = 13 and 10 + 1 + 1 = 12) because a plain
// literal would be cut at the zero. Empty lines are passed over, so in WindowLeftEmpty the next
// answer, "a", is taken for the window. The last answer counts without a line end: "3\na" answers
// questions 3 and 4, and question 5 is the one missing. A refused value is quoted with control and
// non-ASCII bytes escaped, and cut after 40 characters.
const Answers kRefusedAnswers[] = {
    {"ProblemNameOf255Characters", kLongName + "\nresult.rsl\n" + kAnswersTail,
     "Answer 1 (problem file name) ", "is longer than 254 characters"},
    {"ResultNameOf255Characters", "problem.txt\n" + kLongName + "\n" + kAnswersTail,
     "Answer 2 (result file name) ", "is longer than 254 characters"},
    {"ProblemNameWithAZeroByte",
     std::string("problem.txt\0x", 13) + "\nresult.rsl\n" + kAnswersTail,
     "Answer 1 (problem file name) ", "\"problem.txt\\x00x\" holds a zero byte"},
    {"ResultNameWithAZeroByte",
     "problem.txt\n" + std::string("result.rsl\0x", 12) + "\n" + kAnswersTail,
     "Answer 2 (result file name) ", "\"result.rsl\\x00x\" holds a zero byte"},
    {"WindowWithTrailingLetter", "problem.txt\nresult.rsl\n5x\na\na\na\n",
     "Answer 3 (search window size) ", "\"5x\" is not a whole number"},
    {"WindowLeftEmpty", "problem.txt\nresult.rsl\n\na\na\na\n", "Answer 3 (search window size) ",
     "\"a\" is not a whole number"},
    {"WindowSignAlone", "problem.txt\nresult.rsl\n+\na\na\na\n", "Answer 3 (search window size) ",
     "\"+\" is not a whole number"},
    {"WindowTwoSigns", "problem.txt\nresult.rsl\n--5\na\na\na\n", "Answer 3 (search window size) ",
     "\"--5\" is not a whole number"},
    {"WindowOfElevenDigits", "problem.txt\nresult.rsl\n99999999999\na\na\na\n",
     "Answer 3 (search window size) ", "\"99999999999\" is out of range"},
    {"WindowJustAboveInt", "problem.txt\nresult.rsl\n2147483648\na\na\na\n",
     "Answer 3 (search window size) ", "\"2147483648\" is out of range"},
    {"WindowJustBelowInt", "problem.txt\nresult.rsl\n-2147483649\na\na\na\n",
     "Answer 3 (search window size) ", "\"-2147483649\" is out of range"},
    {"EndAfterNoAnswer", "", "Answer 1 (problem file name) ", "is missing"},
    {"EndAfterOneAnswer", "problem.txt\n", "Answer 2 (result file name) ", "is missing"},
    {"EndAfterTwoAnswers", "problem.txt\nresult.rsl\n", "Answer 3 (search window size) ",
     "is missing"},
    {"EndAfterThreeAnswers", "problem.txt\nresult.rsl\n3\n", "Answer 4 (search type) ",
     "is missing"},
    {"EndAfterFourAnswers", "problem.txt\nresult.rsl\n3\na", "Answer 5 (substitution) ",
     "is missing"},
    {"EndAfterFiveAnswers", "problem.txt\nresult.rsl\n3\na\na\n   \n",
     "Answer 6 (buy search heuristic type) ", "is missing"},
    // A word is one answer: its later letters no longer answer the next questions.
    {"WordAtQuestionFourAnswersItAlone", "problem.txt\nresult.rsl\n3\nana\n",
     "Answer 5 (substitution) ", "is missing"},
    // Endless input is refused once it is clearly too long, and shown only in part.
    {"AnswerWithoutEnd", std::string(10'000'000, 'x'), "Answer 1 (problem file name) ",
     "is longer than 4096 characters"},
    {"WindowOfControlBytes", "problem.txt\nresult.rsl\n5\x1b[2J\x07\x7f\xc3\xa9\"\\\na\na\na\n",
     "Answer 3 (search window size) ",
     "\"5\\x1b[2J\\x07\\x7f\\xc3\\xa9\\\"\\\\\" is not a whole number"},
    {"WindowOfLongJunk", "problem.txt\nresult.rsl\n" + std::string(3000, 'y') + "\na\na\na\n",
     "Answer 3 (search window size) ", "\"" + std::string(40, 'y') + "\"... is not a whole number"},
};

void PrintTo(const Answers &answers, std::ostream *out) {
    *out << answers.name;
}

class AnswerFault : public BadInput, public testing::WithParamInterface<Answers> {};

TEST_P(AnswerFault, IsRefusedAndNothingWritten) {
    // The problem file is the valid one from SetUp, so the refusal can come only from the answers.
    expectrefusal(GetParam().text, GetParam().start, GetParam().part);
}

// Endless input ends in the same refusal, and the message stays short.
TEST_F(BadInput, EndlessAnswerIsRefusedWithAShortMessage) {
    // Runs the shell directly, since runplanner can feed only answers that fit in a file.
    // /dev/zero gives zero bytes without a line end or an end of input, so a planner that read on
    // to either would hang here.
    const std::string command = "cd '" + dir.string() +
                                "' && exec '" FLEETPLAN_BINARY
                                "' < /dev/zero > ../stdout 2> ../stderr";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = readfile(base / "stderr");
    // The endless answer consists of zero bytes, yet the message is about its length: the length
    // limit must stop the reading before the check for zero bytes gets to speak.
    EXPECT_EQ(err, "fleetplan: Answer 1 (problem file name) is longer than 4096 characters.\n");
}

// Standard input that cannot be read is named as such, not taken for input
// that ended before the first answer.
TEST_F(BadInput, StandardInputThatCannotBeReadIsNamedWithTheReason) {
    // Three ways to make a read fail: a directory can be opened but not read, <&- closes the
    // descriptor, and 0> opens it for writing only. The file that 0> creates goes beside run/, so
    // it does not disturb the snapshots.
    const struct {
        const char *redirect;
        const char *said;
    } cases[] = {
        {"< /", "Is a directory"},
        {"<&-", "Bad file descriptor"},
        {"0> ../written", "Bad file descriptor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.redirect);
        const auto before = snapshot(dir);
        const std::string command = "cd '" + dir.string() + "' && exec '" FLEETPLAN_BINARY "' " +
                                    c.redirect + " > ../stdout 2> ../stderr";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(readfile(base / "stderr"),
                  std::string("fleetplan: standard input cannot be read: ") + c.said + ".\n");
        EXPECT_EQ(snapshot(dir), before);
    }
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, AnswerFault, testing::ValuesIn(kRefusedAnswers),
                         [](const testing::TestParamInfo<Answers> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(BadInput, SignedWindowSizesAreAccepted) {
    // The two long numbers are the ends of a 32-bit int. Their neighbours, one step further out,
    // are refused in kRefusedAnswers.
    for (const char *window : {"-1", "+3", "0", "-2147483648", "2147483647"}) {
        SCOPED_TRACE(window);
        // Puts the old result back on each pass; otherwise the file from the pass before would
        // satisfy the comparison even if this run wrote nothing.
        writefile(dir / "result.rsl", kOldResult);
        const Outcome outcome =
            runplanner(std::string("problem.txt\nresult.rsl\n") + window + "\na\na\na\n");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(readfile(dir / "result.rsl"), kValidResult);
    }
}

// Answers as a script or an editor may lay them out plan as plain ones do.
TEST_F(BadInput, AnswersLaidOutOddlyAreTakenAsPlainOnes) {
    // Each layout must come down to the same six answers as the plain one. A carriage return alone
    // ends a line, form feeds and vertical tabs count as blanks, and a longer word in either case
    // stands for its letter.
    const struct {
        const char *name;
        std::string answers;
    } layouts[] = {
        {"CRLF line ends", "problem.txt\r\nresult.rsl\r\n3\r\na\r\na\r\na\r\n"},
        {"CR line ends", "problem.txt\rresult.rsl\r3\ra\ra\ra\r"},
        {"blanks, tabs and empty lines",
         "\n\n  problem.txt \t\n\tresult.rsl\n\n\n 3 \n\ta\t\n\f a\v\na \n"},
        {"no final line end", "problem.txt\nresult.rsl\n3\na\na\na"},
        {"upper case and words", "problem.txt\nresult.rsl\n3\nALL\nAllow\nALLOCATION\n"},
        {"sign and leading zeros", "problem.txt\nresult.rsl\n+0003\na\na\na\n"},
        {"byte order mark", "\xef\xbb\xbfproblem.txt\r\nresult.rsl\r\n3\r\na\r\na\r\na\r\n"},
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Restored on each pass, so kValidResult can come only from the run with this layout.
        writefile(dir / "result.rsl", kOldResult);
        const Outcome outcome = runplanner(layout.answers);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(readfile(dir / "result.rsl"), kValidResult);
    }
}

// Only a whole mark is skipped: bytes that start like one are the name's own.
TEST_F(BadInput, BytesThatOnlyBeginAByteOrderMarkStayInTheName) {
    // Two of the mark's three bytes are not a mark. The message repeats them raw as part of the
    // file name, while a refused window answer shows such bytes escaped.
    expectrefusal("\xef\xbbproblem.txt\nresult.rsl\n" + kAnswersTail,
                  "\xef\xbbproblem.txt: cannot open: ", "No such file or directory");
}

TEST_F(BadInput, FileNamesOf254CharactersAreUsedWhole) {
    // 250 letters and the four of the extension make 254, the longest name accepted. It also stays
    // within the 255 bytes that common Linux file systems allow for a name.
    const std::string problem = std::string(250, 'p') + ".txt";
    const std::string result = std::string(250, 'r') + ".rsl";
    fs::rename(dir / "problem.txt", dir / problem);
    const Outcome outcome = runplanner(problem + "\n" + result + "\n" + kAnswersTail);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The old result.rsl must stay, since the plan goes to another name. A name cut short anywhere
    // would appear here as a different key.
    const std::map<std::string, std::string> expected{
        {problem, splice(1, 0, "")}, {result, kValidResult}, {"result.rsl", kOldResult}};
    EXPECT_EQ(snapshot(dir), expected);
}

// ---- Result file ----

TEST_F(BadInput, ResultInMissingDirectoryIsNamedAndNothingWritten) {
    // The refusal names both the result file and its folder, and the unchanged snapshot shows that
    // the planner did not create nodir itself.
    expectrefusal("problem.txt\nnodir/result.rsl\n" + kAnswersTail,
                  "nodir/result.rsl: cannot create a file in its folder nodir: ",
                  "No such file or directory");
}

// Writing the plan over its own problem would destroy the problem.
TEST_F(BadInput, ResultThatIsTheProblemFileIsRefusedUnderEveryName) {
    // A hard link is the same file under a second name, which no comparison of paths can reveal.
    // The symbolic link's target is relative to the folder the link is in.
    fs::create_hard_link(dir / "problem.txt", dir / "hardlink.txt");
    fs::create_symlink("problem.txt", dir / "symlink.txt");
    for (const std::string name :
         {"problem.txt", "./problem.txt", "../run/problem.txt", "hardlink.txt", "symlink.txt"}) {
        SCOPED_TRACE(name);
        expectrefusal("problem.txt\n" + name + "\n" + kAnswersTail,
                      name + ": the result file is the problem file, ", "name another result file");
    }
    // The problem named through the link, the result by its own name.
    expectrefusal("hardlink.txt\nproblem.txt\n" + kAnswersTail,
                  "problem.txt: the result file is the problem file, ", "name another result file");
}

// A result name that names a folder, there or not, is called one: "nosuch/"
// was refused as "cannot create a file in its folder nosuch".
TEST_F(BadInput, ResultThatNamesAFolderIsCalledOneAndLeavesNoTemporaryFile) {
    fs::create_directory(dir / "sub");
    // A name ending in "/" is judged by its form: nosuch/ does not exist and problem.txt/ has a
    // regular file's name before the slash, yet both get the same sentence as sub/, which is a
    // folder.
    const std::pair<std::string, std::string> cases[] = {
        {"sub", "sub: is a folder, not a file."},
        {"sub/", "sub/: ends in \"/\", so it names a folder, not a file."},
        {"nosuch/", "nosuch/: ends in \"/\", so it names a folder, not a file."},
        {"problem.txt/", "problem.txt/: ends in \"/\", so it names a folder, not a file."},
    };
    for (const auto &[name, said] : cases) {
        SCOPED_TRACE(name);
        expectrefusal("problem.txt\n" + name + "\n" + kAnswersTail, said, "");
    }
}

} // namespace
