// fleetcheck's, fleetgen's and fleetsweep's command lines: options in any order, with `=`
// or a space, --help and --version, and one sentence with exit status 2 for
// a command line that does not parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using testutil::TempDir;

// Runs the built command-line programs and compares their exit status, standard output and
// standard error with what two tables of command lines call for. A row holds placeholder words,
// which expand() turns into paths inside the test's own TempDir just before the run, so the tables
// can be constants. Rows of kAccepted are run twice, once as written and once in a plain form, and
// the two outputs must agree; rows of kRefused are run once and must fail with a one-line message.
// The last two tests stand apart from the tables and check a file name with control bytes and the
// texts of --help and --version.
const std::string kProblem = std::string(FLEET_EXAMPLES) + "/fleet.txt";

// PROBLEM and RESULT stand for the example and a plan of it, and a leading
// "DIR/" for the test's own folder.
std::vector<std::string> expand(const std::vector<std::string> &args, const TempDir &dir) {
    // The words keep their order and number, since order is what many rows test. PROBLEM and
    // RESULT are replaced only when they are the whole word, so "--csv=PROBLEM" would reach the
    // program as it stands.
    std::vector<std::string> expanded;
    for (const std::string &arg : args) {
        // The last form to be replaced is a path attached to an option: in "--html=DIR/p.html" the
        // first "=" is at 6, so the first 7 characters, "--html=", are kept and the file name is
        // read from 6 + 5 = 11, past "=DIR/". The first "=" in the word therefore has to be the
        // one before DIR/.
        if (arg == "PROBLEM")
            expanded.push_back(kProblem);
        else if (arg == "RESULT")
            expanded.push_back(dir.file("plan.rsl"));
        else if (arg.rfind("DIR/", 0) == 0)
            expanded.push_back(dir.file(arg.substr(4)));
        else if (arg.find("=DIR/") != std::string::npos)
            expanded.push_back(arg.substr(0, arg.find('=') + 1) +
                               dir.file(arg.substr(arg.find('=') + 5)));
        else
            expanded.push_back(arg);
    }
    return expanded;
}

// Tests tell the tools apart by the address of these objects, not by name, so a row must refer to
// one of the three constants below and not to a copy. The name also goes into regular expressions
// unescaped, so it must hold no character special to them.
struct Tool {
    const char *name;
    const char *binary;
};
const Tool kCheck{"fleetcheck", FLEETCHECK_BINARY};
const Tool kGen{"fleetgen", FLEETGEN_BINARY};
const Tool kSweep{"fleetsweep", FLEETSWEEP_BINARY};

struct Accepted {
    const char *name;
    // A reference, so a copy of the row made by gtest still refers to the same constant and the
    // address comparison in the test keeps working.
    const Tool &tool;
    std::vector<std::string> args;
    std::vector<std::string> same;     // the plain form: the same output
    // For a fleetgen row the first name here is also the file whose content is compared with the
    // plain form's output.
    std::vector<const char *> written; // files under DIR/ it must write
};

// The fleetcheck rows share one plain form without options, so asking for extra files must leave
// the printed report unchanged. "GenEntriesWithEquals" gives no seed in either form, so it also
// relies on fleetgen printing the same problem twice when no seed is given.
const Accepted kAccepted[] = {
    {"CheckHtmlFirst",
     kCheck,
     {"--html", "DIR/p.html", "PROBLEM", "RESULT"},
     {"PROBLEM", "RESULT"},
     {"p.html"}},
    {"CheckHtmlLast",
     kCheck,
     {"PROBLEM", "RESULT", "--html", "DIR/p.html"},
     {"PROBLEM", "RESULT"},
     {"p.html"}},
    {"CheckHtmlBetweenWithEquals",
     kCheck,
     {"PROBLEM", "--html=DIR/p.html", "RESULT"},
     {"PROBLEM", "RESULT"},
     {"p.html"}},
    {"CheckEveryOutput",
     kCheck,
     {"--csv=DIR/p.csv", "PROBLEM", "--json", "DIR/p.json", "RESULT", "--html", "DIR/p.html"},
     {"PROBLEM", "RESULT"},
     {"p.csv", "p.json", "p.html"}},
    {"GenEntriesWithEquals", kGen, {"--entries=5"}, {"--entries", "5"}, {}},
    {"GenOptionsInAnyOrder",
     kGen,
     {"--seed=7", "--profile", "buy", "--types=2", "--entries", "30"},
     {"--entries", "30", "--types", "2", "--profile", "buy", "--seed", "7"},
     {}},
    {"GenOutputWithEquals", kGen, {"-o", "DIR/g.txt", "--seed", "3"}, {"--seed", "3"}, {"g.txt"}},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Accepted;
// without it a failure would show the row as raw bytes.
void PrintTo(const Accepted &c, std::ostream *out) {
    *out << c.name;
}

class AcceptedCommandLine : public testing::TestWithParam<Accepted> {};

// Runs the plain form and the form under test in the same folder and compares what they print, so
// the expected text need not be stored here and may change with the programs.
TEST_P(AcceptedCommandLine, GivesWhatThePlainFormGives) {
    TempDir dir;
    const Accepted &c = GetParam();
    // fleetcheck needs a plan to read, so one is made first under the name that expand() gives for
    // RESULT. The fleetgen rows read no file and skip this.
    if (&c.tool == &kCheck) {
        ASSERT_EQ(testutil::runwith(dir, {kProblem, dir.file("plan.rsl")}).status, 0);
    }
    const testutil::ProgramRun plain = testutil::runbinary(dir, c.tool.binary, expand(c.same, dir));
    const testutil::ProgramRun run = testutil::runbinary(dir, c.tool.binary, expand(c.args, dir));
    // Fatal, because after a failed run the files looked for below may not exist and their errors
    // would hide the message shown here.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char *file : c.written) {
        // Must be fatal and come before the size check: file_size throws for a missing file.
        ASSERT_TRUE(std::filesystem::exists(dir.file(file))) << file;
        EXPECT_GT(std::filesystem::file_size(dir.file(file)), 0u) << file;
    }
    // fleetgen -o writes to the file what it would print.
    const std::string out = &c.tool == &kGen && !c.written.empty()
                                ? testutil::readfile(dir.file(c.written[0]))
                                : run.out;
    // For fleetcheck both sides are the printed report; for fleetgen with -o the left side is the
    // file's content, which must match byte for byte what the plain form prints.
    EXPECT_EQ(out, plain.out);
}

INSTANTIATE_TEST_SUITE_P(EachForm, AcceptedCommandLine, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<Accepted> &info) {
                             // gtest builds the test's name from this, for example
                             // EachForm/AcceptedCommandLine.GivesWhatThePlainFormGives/CheckHtmlFirst,
                             // so row names must be unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

// One command line that must fail. The fragment is searched for literally, so it can be any part
// of the message that tells this fault from the others.
struct Refused {
    const char *name;
    const Tool &tool;
    std::vector<std::string> args;
    const char *fragment; // of the one line on standard error
};

// Number limits are tried just outside the range: 0 and 100001 entries for 1 to 100000, 26 types
// for 1 to 25, and for the seed 18446744073709551616, which is 2^64 and so one more than 64 bits
// can hold. Where a name or value holds a control byte, the fragment has the escape as visible
// text, a backslash followed by x0a or x1b.
const Refused kRefused[] = {
    {"CheckResultMissing", kCheck, {"PROBLEM"}, "RESULT is required"},
    {"CheckThirdFile", kCheck, {"PROBLEM", "RESULT", "extra"}, "not expected: extra"},
    {"CheckUnknownOption", kCheck, {"PROBLEM", "RESULT", "--pdf"}, "not expected: --pdf"},
    // Named rather than the files it leaves unnamed, all of them in the order given.
    {"CheckUnknownOptionAlone", kCheck, {"--pdf"}, "argument was not expected: --pdf"},
    {"CheckUnknownOptionsBeforeAFile",
     kCheck,
     {"--pdf", "--txt", "PROBLEM"},
     "arguments were not expected: --pdf --txt"},
    {"CheckHtmlWithoutValue", kCheck, {"PROBLEM", "RESULT", "--html"}, "--html needs a value"},
    {"CheckJsonNameEmpty", kCheck, {"PROBLEM", "RESULT", "--json", ""}, "the file name is empty"},
    {"CheckCsvWithoutValue", kCheck, {"PROBLEM", "RESULT", "--csv"}, "--csv needs a value"},
    {"CheckThirdFileWithLineFeed",
     kCheck,
     {"PROBLEM", "RESULT", "ex\ntra"},
     "expected: ex\\x0atra"},
    {"GenProfileWithEscape", kGen, {"--profile=\x1b[2J"}, "\"\\x1b[2J\" is not one of"},
    {"GenEntriesZero", kGen, {"--entries", "0"}, "\"0\" is not a whole number from 1 to 100000"},
    {"GenEntriesTooMany",
     kGen,
     {"--entries=100001"},
     "\"100001\" is not a whole number from 1 to 100000"},
    {"GenEntriesNotANumber", kGen, {"--entries=5x"}, "\"5x\" is not a whole number"},
    {"GenTypesTooMany", kGen, {"--types", "26"}, "\"26\" is not a whole number from 1 to 25"},
    {"GenProfileUnknown", kGen, {"--profile=rich"}, "\"rich\" is not one of scarce, plenty"},
    {"GenSeedNegative", kGen, {"--seed", "-1"}, "\"-1\" is not an unsigned 64-bit whole number"},
    {"GenSeedTooLarge", kGen, {"--seed=18446744073709551616"}, "is not an unsigned 64-bit"},
    {"GenOutputWithoutValue", kGen, {"--seed", "2", "-o"}, "-o needs a value"},
    {"GenUnknownOption", kGen, {"--lines"}, "not expected: --lines"},
    {"GenPositional", kGen, {"problem.txt"}, "not expected: problem.txt"},
    {"GenUnknownOptions", kGen, {"--lines", "--rows"}, "not expected: --lines --rows"},
    {"SweepUnknownOptionAlone", kSweep, {"--fast"}, "argument was not expected: --fast"},
    {"SweepWindowsWithoutValue",
     kSweep,
     {"PROBLEM", "RESULT", "--windows"},
     "--windows needs a value"},
    {"SweepJobsNotANumber",
     kSweep,
     {"--jobs", "many", "PROBLEM", "RESULT"},
     "--jobs: \"many\" is not a whole number from 1 to 4096"},
    {"SweepJobsZero",
     kSweep,
     {"--jobs=0", "PROBLEM", "RESULT"},
     "\"0\" is not a whole number from 1"},
    {"SweepSubstitutionUnknown",
     kSweep,
     {"--substitution", "yes", "PROBLEM", "RESULT"},
     "--substitution: \"yes\" is not one of allow, not or both"},
    {"CheckHtmlTwice",
     kCheck,
     {"--html", "DIR/a.html", "PROBLEM", "RESULT", "--html=DIR/b.html"},
     "--html is given more than once"},
    {"GenSeedTwice", kGen, {"--seed", "1", "--seed=2"}, "--seed is given more than once"},
    {"SweepJobsTwice",
     kSweep,
     {"--jobs", "1", "--jobs", "2", "PROBLEM", "RESULT"},
     "--jobs is given more than once"},
    // "--name=" with nothing after it must not take the next word as its value.
    {"CheckJsonEmptyAttached", kCheck, {"--json=", "PROBLEM", "RESULT"}, "--json needs a value"},
    {"GenSeedEmptyAttached", kGen, {"--seed=", "5"}, "--seed needs a value"},
    {"SweepCsvEmptyAttached",
     kSweep,
     {"--csv=", "DIR/other.csv", "PROBLEM", "RESULT"},
     "--csv needs a value"},
    // A flag written with "=" takes no value, not even an empty one.
    {"CheckVersionWithValue", kCheck, {"--version=2"}, "--version takes no value"},
    {"GenHelpWithValue", kGen, {"--help=1"}, "--help takes no value, but \"--help=1\""},
    {"SweepHelpEmptyAttached", kSweep, {"--help="}, "--help takes no value"},
    {"SweepCsvNameEmpty", kSweep, {"PROBLEM", "RESULT", "--csv", ""}, "the file name is empty"},
};

void PrintTo(const Refused &c, std::ostream *out) {
    *out << c.name;
}

class RefusedToolCommandLine : public testing::TestWithParam<Refused> {};

// No plan is made here, so RESULT names a file that does not exist; the fault in the command line
// has to be what is reported, not the missing file.
TEST_P(RefusedToolCommandLine, EndsWithOneSentenceAndStatusTwo) {
    TempDir dir;
    const Refused &c = GetParam();
    const testutil::ProgramRun run = testutil::runbinary(dir, c.tool.binary, expand(c.args, dir));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // regex_match must cover all of standard error, so a second line, a missing final line feed or
    // a raw line feed from an argument fails here. A raw escape byte would still match "[^\n]*";
    // only the row's fragment catches that.
    EXPECT_TRUE(std::regex_match(run.err, std::regex(std::string(c.tool.name) + ": [^\n]* \\(see " +
                                                     c.tool.name + " --help\\)\\.\n")))
        << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(EachFault, RefusedToolCommandLine, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused> &info) {
                             return std::string(info.param.name);
                         });

// A file that cannot be opened is named on the message's one line, its
// control bytes escaped, so a crafted name cannot break or recolour the line.
TEST(ToolRefusal, ShowsControlBytesOfAFileNameEscaped) {
    TempDir dir;
    // The file is never created, so opening it fails. The name holds a real line feed and a real
    // escape byte, which POSIX file names may contain.
    const std::string name = dir.file("no\nsuch\x1b[7m.txt");
    // The doubled backslashes make this the visible text \x0a and \x1b, which is how the message
    // must print the two bytes.
    const std::string shown = dir.file("no\\x0asuch\\x1b[7m.txt") + ": cannot open";
    struct Case {
        const char *tool;
        const char *binary;
        int status;
    };
    // The status belongs to the tool: for a problem file that cannot be opened fleetcheck ends
    // with 2 and fleetsweep with 1.
    std::vector<Case> cases = {{"fleetcheck", FLEETCHECK_BINARY, 2}};
#ifdef FLEETSWEEP_BINARY
    cases.push_back({"fleetsweep", FLEETSWEEP_BINARY, 1});
#endif
    for (const Case &c : cases) {
        // The plan does not exist either, so this also fixes that the problem file is the one the
        // message names.
        const testutil::ProgramRun run =
            testutil::runbinary(dir, c.binary, {name, dir.file("plan.rsl")});
        EXPECT_EQ(run.status, c.status) << c.tool;
        // Still a single line ending in a full stop, but the hint to see --help is not demanded,
        // since this command line does parse.
        EXPECT_TRUE(std::regex_match(run.err, std::regex(std::string(c.tool) + ": [^\n]*\\.\n")))
            << run.err;
        EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
    }
}

TEST(ToolHelpAndVersion, NameEveryOptionAndTheCommit) {
    TempDir dir;
    // The texts are looked for word for word in the output of --help, so rewording an option's
    // placeholder, such as OUT or FILE, means changing it here too.
    const std::pair<const Tool *, std::vector<const char *>> kTools[] = {
        {&kCheck,
         {"Usage: fleetcheck [OPTIONS] PROBLEM RESULT", "--html OUT", "--json FILE", "--csv FILE",
          "--version"}},
        {&kGen,
         {"Usage: fleetgen [OPTIONS]", "--entries N", "--types K", "--profile P", "--seed S",
          "-o FILE", "--version", "Exit status: 0 written"}},
    };
    for (const auto &[tool, texts] : kTools) {
        const testutil::ProgramRun help = testutil::runbinary(dir, tool->binary, {"--help"});
        EXPECT_EQ(help.status, 0) << tool->name;
        for (const char *text : texts)
            EXPECT_NE(help.out.find(text), std::string::npos) << tool->name << ": " << text;
        const testutil::ProgramRun version = testutil::runbinary(dir, tool->binary, {"--version"});
        EXPECT_EQ(version.status, 0) << tool->name;
        // The whole output must be one line such as "fleetgen 1.2.3 (commit 4f0c2a)". The commit
        // part takes lower-case letters, digits, dots and hyphens, so a word in place of a hash
        // passes as well.
        EXPECT_TRUE(std::regex_match(
            version.out, std::regex(std::string(tool->name) +
                                    " [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit [0-9a-z.-]+\\)\n")))
            << version.out;
    }
}

} // namespace
