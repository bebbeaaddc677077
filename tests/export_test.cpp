// The machine-readable outputs: fleetplan --json, fleetcheck --json and
// fleetcheck --csv, read back and held against the result file and each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "problem.h"
#include "resultfile.h"
#include "testutil.h"

namespace {

using nlohmann::json;
using testutil::TempDir;

// Plans several problems with fleetplan, has fleetcheck read the resulting plans, and compares the
// files the two programs write. In the parameterised test problemfile() supplies a path, fleetplan
// writes a result file and its JSON, and fleetcheck turns that result file into a second JSON and
// a CSV table; three helpers then compare the plan with the result file, the check with the plan,
// and the table with the check. Whether the problem has its shop on decides how car numbers and
// purchases are compared. The remaining tests cover a plan broken on purpose and output names that
// would overwrite another file.
struct Problem {
    const char *name;
    const char *source; // "gen:" fleetgen arguments, or a path under the source tree
};

// Together: the shop on and off, purchases, substitutes, repeated order numbers.
const Problem kProblems[] = {
    {"Example", "examples/fleet.txt"},
    {"ShopOffWithPurchases", "tests/fixtures/shop_off_buy/problem.txt"},
    {"GeneratedBuy", "gen:--entries 60 --types 3 --profile buy --seed 5"},
    {"GeneratedScarce", "gen:--entries 80 --types 4 --profile scarce --seed 2"},
    {"GeneratedSubs", "gen:--entries 60 --types 4 --profile subs --seed 7"},
};

// Keeps gtest's failure messages to the problem's name; it is found through the namespace of
// Problem and must stay there.
void PrintTo(const Problem &p, std::ostream *out) {
    *out << p.name;
}

// The empty set leaves every answer at its default, the other states all four. The test tells them
// apart only by whether the set is empty, so a third set would be compared with the second one's
// answers unless that code changes too.
const std::vector<std::string> kFlagSets[] = {
    {},
    {"-b", "rent", "--substitution", "not", "-w", "0", "-s", "required"},
};

// Gives a path fleetplan can read. A plain source is resolved from the parent of the examples
// folder; a "gen:" source is run through fleetgen, which writes into the test's folder.
std::string problemfile(const TempDir &dir, const Problem &p) {
    const std::string source = p.source;
    if (source.rfind("gen:", 0) != 0)
        return std::string(FLEET_EXAMPLES) + "/../" + source;
    const std::string path = dir.file("generated.txt");
    std::vector<std::string> args;
    // Splits at white space after the four characters "gen:", with no quoting, so an argument
    // cannot contain a space. "gen:--entries 60 --types 3" becomes --entries, 60, --types, 3, and
    // then -o and the path are added.
    std::istringstream words(source.substr(4));
    for (std::string word; words >> word;)
        args.push_back(word);
    args.insert(args.end(), {"-o", path});
    const testutil::ProgramRun run = testutil::runbinary(dir, FLEETGEN_BINARY, args);
    // Throws because gtest's fatal assertions work only in functions returning void; gtest reports
    // the exception as a failure of the test.
    if (run.status != 0)
        throw std::runtime_error("fleetgen failed: " + run.err);
    return path;
}

// What an entry is, less its index, which the two programs number each
// their own way within an order; the car as the result file names it.
using EntryKey = std::tuple<int, int, int, int, bool, int, int, bool, std::int64_t, int>;

EntryKey keyof(const json &e, bool shopon) {
    const bool rented = e["rented"];
    // The car is read only for an entry served by a company car with the shop on; get<int>() on a
    // null throws. With the shop off it counts as 1, the number the result file's alloc lines
    // carry then.
    const int car = rented ? 0 : shopon ? e["car"].get<int>() : 1;
    // Three values, so that "not known" (-1) stays different from "own" (0) and "bought" (1).
    const int bought = e["bought"].is_null() ? -1 : e["bought"].get<bool>() ? 1 : 0;
    return {e["order"], e["start"],
            e["end"],   e["requested"],
            rented,     rented ? 0 : e["type"].get<int>(),
            car,        e["maintained"],
            e["cost"],  shopon ? bought : -1};
}

// Sorted so that two lists compare equal whatever order their programs wrote them in. Duplicates
// stay, so a missing or repeated entry still shows.
std::vector<EntryKey> keysof(const json &entries, bool shopon) {
    std::vector<EntryKey> keys;
    for (const json &e : entries)
        keys.push_back(keyof(e, shopon));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// fleetplan's JSON against the result file it wrote and against itself.
void expectplanmatchesresult(const json &plan, const fleetcheck::ResultPlan &result, bool shopon) {
    const json &s = plan["summary"];
    const json &c = plan["costs"];
    // Summed as 64-bit from the separate rent lines, then used three times below: in the total, as
    // the summary's rent, and as what separates the fleet's share from the total.
    std::int64_t rent = 0;
    for (const json &r : c["rent"])
        rent += r["cost"].get<std::int64_t>();
    EXPECT_EQ(c["total"], s["total"]);
    // The six kinds of cost must add up to the total. With rent 300, fixed 100, days 200,
    // maintenance 50 and no purchase or holding, the total is 650 and the summary's fleet figure,
    // tested below, 350.
    EXPECT_EQ(rent + c["allocation_fixed"].get<std::int64_t>() +
                  c["allocation_days"].get<std::int64_t>() + c["maintenance"].get<std::int64_t>() +
                  c["purchase"].get<std::int64_t>() + c["holding"].get<std::int64_t>(),
              s["total"].get<std::int64_t>());
    EXPECT_EQ(s["rent"], rent);
    EXPECT_EQ(s["fleet"].get<std::int64_t>(), s["total"].get<std::int64_t>() - rent);

    // A rent line counts adjacent rented entries of one order number, whatever
    // their requested types, so the lines are held against the entries by
    // order; where one number stands for orders of several types, a group
    // started by one type runs on over the others' entries, which the walk
    // for their own type counts again.
    std::map<int, int> rentedby;                     // order -> entries
    std::map<int, std::set<int>> typesof;            // order -> requested types
    std::multiset<std::tuple<int, int, int>> served; // (type, order, car)
    std::set<std::pair<int, int>> boughtcars;        // (type, car)
    int own = 0, bought = 0, rented = 0, maintained = 0;
    std::int64_t entrycosts = 0;
    for (const json &e : plan["entries"]) {
        // Done before the rented entries branch off, so orders served wholly by company cars are
        // in the map too and are checked for having no rent lines.
        typesof[e["order"].get<int>()].insert(e["requested"].get<int>());
        // The end day is not counted: an entry from 3 to 7 lasts 4 days.
        EXPECT_EQ(e["days"].get<int>(), e["end"].get<int>() - e["start"].get<int>());
        entrycosts += e["cost"].get<std::int64_t>();
        if (e["rented"]) {
            ++rented;
            ++rentedby[e["order"].get<int>()];
            EXPECT_TRUE(e["type"].is_null() && e["car"].is_null() && e["bought"].is_null());
            // A rented entry has null for type, car and bought, and reading those as numbers below
            // would throw.
            continue;
        }
        // A multiset, because one car may serve several entries of an order and the number of
        // times has to match the alloc lines.
        served.insert(std::tuple(e["type"].get<int>(), e["order"].get<int>(),
                                 shopon ? e["car"].get<int>() : 1));
        // The conditional yields the variable itself, so exactly one of the two counters goes up.
        // Together with rented they count each entry once.
        ++(e["bought"].get<bool>() ? bought : own);
        // A set, since a bought car serving several entries is still one car.
        if (e["bought"].get<bool>())
            boughtcars.insert(std::pair(e["type"].get<int>(), e["car"].get<int>()));
        maintained += e["maintained"].get<bool>() ? 1 : 0;
    }
    // A second route to the same total: entry costs cover rent, allocation and maintenance, while
    // purchase and holding belong to cars rather than entries and are added once.
    EXPECT_EQ(entrycosts + c["purchase"].get<std::int64_t>() + c["holding"].get<std::int64_t>(),
              s["total"].get<std::int64_t>());
    EXPECT_EQ(s["entries"], static_cast<int>(plan["entries"].size()));
    EXPECT_EQ(s["rented"], rented);
    EXPECT_EQ(s["by_own"], own);
    EXPECT_EQ(s["by_bought"], bought);
    EXPECT_EQ(s["stays"], maintained);

    std::map<int, int> rentlines;
    // An order can have several rent lines; their counts are added, so lines of 3 and 2 entries
    // give 5 for that order.
    for (const fleetcheck::ResultLine &r : result.rents)
        rentlines[r.b] += r.c;
    // An order missing from either map reads as 0, so a fully served order must have no rent
    // lines. With mixed types the sum may be larger: three adjacent rented entries of types 1, 2
    // and 2 can give lines of 3 and 2, so 5 against 3.
    for (const auto &[order, types] : typesof) {
        if (types.size() == 1)
            EXPECT_EQ(rentlines[order], rentedby[order]) << "order " << order;
        else
            EXPECT_GE(rentlines[order], rentedby[order]) << "order " << order;
    }
    std::multiset<std::tuple<int, int, int>> alloclines;
    for (const fleetcheck::ResultLine &a : result.allocs)
        alloclines.insert(std::tuple(a.a, a.b, a.c));
    // Equality both ways: an entry without its alloc line fails, and so does an alloc line without
    // its entry.
    EXPECT_EQ(served, alloclines);
    EXPECT_EQ(s["cars_bought"], static_cast<int>(result.buys.size()));
    if (shopon) {
        std::set<std::pair<int, int>> buylines;
        for (const fleetcheck::ResultLine &b : result.buys)
            buylines.insert(std::pair(b.a, b.c));
        // Only a subset is asked for, because a car may be bought and yet serve no entry.
        // std::includes needs both ranges sorted alike, which two std::set of the same pair type
        // guarantee.
        EXPECT_TRUE(
            std::includes(buylines.begin(), buylines.end(), boughtcars.begin(), boughtcars.end()));
    }
    // Only an upper limit: the result file may have fewer maintenance lines than the JSON has
    // maintained entries, but not more.
    EXPECT_LE(static_cast<int>(result.maints.size()), s["stays"].get<int>());
}

// fleetcheck's JSON gives the planner's figures and entries.
void expectcheckmatchesplan(const json &check, const json &plan, bool shopon) {
    EXPECT_EQ(check["program"], "fleetcheck");
    EXPECT_TRUE(check["holds"].get<bool>());
    // A copy, so that fields can be adapted before the summaries are compared whole. The planning
    // time is removed because fleetcheck does not report it; any other field found in only one
    // program fails the comparison.
    json planned = plan["summary"];
    planned.erase("planning_seconds");
    // With the shop off fleetcheck gives null for the split between own and bought cars, while
    // fleetplan gives numbers.
    if (!shopon)
        planned["by_own"] = planned["by_bought"] = nullptr;
    EXPECT_EQ(check["summary"], planned);
    // The cost breakdowns are compared only when fleetcheck's two figures are equal; otherwise
    // they are left out, and the summary and the entries still have to agree. The two members
    // erased exist only on fleetcheck's side.
    if (check["costs"]["dearest"] == check["costs"]["total"]) {
        json costs = check["costs"];
        costs.erase("dearest");
        costs.erase("settled");
        EXPECT_EQ(costs, plan["costs"]);
    }
    EXPECT_EQ(keysof(check["entries"], shopon), keysof(plan["entries"], shopon));
    // Findings of other kinds are allowed in a plan that holds; only violations are not.
    for (const json &f : check["findings"])
        EXPECT_NE(f["kind"], "violation") << f.dump();
}

// Splits at each comma and knows no quoting, which is enough while the columns hold numbers and
// plain words without commas.
std::vector<std::string> splitcsv(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields nothing after a final comma, so "a,b," would give two fields. A row that is
    // not rented ends that way, its last column being empty, and would come out as 11 fields
    // instead of 12.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

// The CSV table holds fleetcheck's entries, row for row.
void expectcsvmatchescheck(const std::string &csv, const json &check) {
    std::istringstream in(csv);
    std::string line;
    // The fatal assertions in this helper leave only the helper; the calling test carries on with
    // its next flag set.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line,
              "order,index,start,end,days,requested,served_by,type,car,maintained,cost,why_rented");
    std::size_t row = 0;
    for (; std::getline(in, line); ++row) {
        // Guards the index below, since reading past the end of a const JSON array is undefined.
        // It also catches a table with too many rows.
        ASSERT_LT(row, check["entries"].size()) << line;
        const json &e = check["entries"][row];
        const std::vector<std::string> f = splitcsv(line);
        ASSERT_EQ(f.size(), 12u) << line;
        EXPECT_EQ(std::stoi(f[0]), e["order"]);
        EXPECT_EQ(std::stoi(f[1]), e["index"]);
        EXPECT_EQ(std::stoi(f[2]), e["start"]);
        EXPECT_EQ(std::stoi(f[3]), e["end"]);
        EXPECT_EQ(std::stoi(f[4]), e["days"]);
        EXPECT_EQ(std::stoi(f[5]), e["requested"]);
        // The rented case must come first, because bought is null there too. Null on an entry that
        // is not rented means the check does not tell own from bought, and the table then says
        // "company".
        const std::string servedby = e["rented"]               ? "rented"
                                     : e["bought"].is_null()   ? "company"
                                     : e["bought"].get<bool>() ? "bought"
                                                               : "own";
        EXPECT_EQ(f[6], servedby);
        EXPECT_EQ(f[7], e["type"].is_null() ? "" : std::to_string(e["type"].get<int>()));
        EXPECT_EQ(f[8], e["car"].is_null() ? "" : std::to_string(e["car"].get<int>()));
        EXPECT_EQ(f[9], e["maintained"].get<bool>() ? "yes" : "no");
        EXPECT_EQ(std::stoll(f[10]), e["cost"]);
        // A rented entry, and only a rented one, says why it is rented.
        EXPECT_EQ(e["why_rented"].is_null(), !e["rented"].get<bool>()) << e.dump();
        EXPECT_EQ(f[11], e["rented"] ? e["why_rented"]["reason"].get<std::string>() : "");
    }
    // Catches a table that ends early, which the loop alone would accept.
    EXPECT_EQ(row, check["entries"].size());
}

// Only the TEST_P below uses this fixture. The plain TESTs of the same name derive from
// testing::Test and take no parameter.
class MachineReadable : public testing::TestWithParam<Problem> {};

// For each flag set the steps depend on one another: fleetplan writes the result, fleetcheck reads
// it, and only then can the files be compared. A failed program ends the test, as the next step
// would read missing files or those of the previous flag set.
TEST_P(MachineReadable, AgreesWithTheResultFileAndBetweenThePrograms) {
    TempDir dir;
    const std::string problem = problemfile(dir, GetParam());
    const bool shopon = fleetcheck::readproblem(problem).shopon();
    for (const std::vector<std::string> &flags : kFlagSets) {
        // The same names are used for both flag sets, so the second round also has the programs
        // replace files that already exist.
        const std::string result = dir.file("plan.rsl");
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"--json", dir.file("plan.json"), problem, result});
        const testutil::ProgramRun planned = testutil::runwith(dir, args);
        ASSERT_EQ(planned.status, 0) << planned.err;
        const testutil::ProgramRun checked = testutil::runbinary(
            dir, FLEETCHECK_BINARY,
            {"--csv", dir.file("check.csv"), problem, result, "--json=" + dir.file("check.json")});
        ASSERT_EQ(checked.status, 0) << checked.out << checked.err;

        const json plan = json::parse(testutil::readfile(dir.file("plan.json")));
        const json check = json::parse(testutil::readfile(dir.file("check.json")));
        EXPECT_EQ(plan["program"], "fleetplan");
        EXPECT_EQ(plan["result"], result);
        const bool defaults = flags.empty();
        // Compared as a whole object, so an answer added to the JSON or a changed default fails
        // here until this list is updated. Without flags the expected values are window 2, search
        // all, substitution allow and buy allocation.
        json answers = json::object();
        answers["window"] = defaults ? 2 : 0;
        answers["search"] = defaults ? "all" : "required";
        answers["substitution"] = defaults ? "allow" : "not";
        answers["buy"] = defaults ? "allocation" : "rent";
        EXPECT_EQ(plan["answers"], answers);
        expectplanmatchesresult(plan, fleetcheck::readresult(result), shopon);
        expectcheckmatchesplan(check, plan, shopon);
        expectcsvmatchescheck(testutil::readfile(dir.file("check.csv")), check);
    }
}

INSTANTIATE_TEST_SUITE_P(Problems, MachineReadable, testing::ValuesIn(kProblems),
                         [](const testing::TestParamInfo<Problem> &info) {
                             return std::string(info.param.name);
                         });

// A plan that breaks a rule: every violation of the text report is in the
// JSON with its line.
TEST(MachineReadable, FindingsCarryTheirResultFileLines) {
    // Takes a valid plan, repeats its first alloc line and checks that fleetcheck reports the same
    // violations in its JSON and in its text.
    TempDir dir;
    const std::string problem = std::string(FLEET_EXAMPLES) + "/fleet.txt";
    const std::string good = dir.file("good.rsl");
    ASSERT_EQ(testutil::runwith(dir, {problem, good}).status, 0);
    const std::string text = testutil::readfile(good);
    const std::size_t alloc = text.find("alloc(");
    ASSERT_NE(alloc, std::string::npos);
    // The + 1 takes the line feed along: with the line starting at 10 and its line feed at 24, 15
    // characters are copied, so the repeated line stands on a line of its own.
    const std::string line = text.substr(alloc, text.find('\n', alloc) - alloc + 1);
    const std::string broken = dir.file("broken.rsl");
    testutil::writefile(broken, text.substr(0, alloc) + line + text.substr(alloc));

    const testutil::ProgramRun checked = testutil::runbinary(
        dir, FLEETCHECK_BINARY, {problem, broken, "--json", dir.file("check.json")});
    // Status 1 stands for a plan that was read and breaks a rule, as opposed to 2 for a refused
    // command line.
    ASSERT_EQ(checked.status, 1) << checked.err;
    const json check = json::parse(testutil::readfile(dir.file("check.json")));
    EXPECT_FALSE(check["holds"].get<bool>());
    int violations = 0;
    for (const json &f : check["findings"]) {
        if (f["kind"] != "violation")
            continue;
        ++violations;
        // Rebuilds the start of the text report's line, for example "broken.rsl:8: " with the
        // folder in front. A violation tied to no line has null there and is printed with the file
        // name alone.
        const std::string where = f["line"].is_null()
                                      ? broken + ": "
                                      : broken + ":" + std::to_string(f["line"].get<int>()) + ": ";
        EXPECT_NE(checked.out.find(where + f["text"].get<std::string>()), std::string::npos)
            << f.dump() << "\n"
            << checked.out;
    }
    // Without this the test would pass when there are no violations at all, since the loop would
    // check nothing.
    EXPECT_GT(violations, 0);
}

} // namespace

// A result not written yet, named as the JSON file in another way (also
// through links to it, which writing through makes it): the JSON was written
// and then replaced by the result.
TEST(MachineReadable, AJsonFileThatIsTheResultNotYetWrittenIsRefused) {
    // The names take different routes to new.rsl: a leading "./", a detour through a folder, the
    // bare name, one link, and a link to that link.
    for (const char *json : {"./new.rsl", "sub/../new.rsl", "new.rsl", "link.json", "chain.json"}) {
        SCOPED_TRACE(json);
        // A fresh folder per name, so a file left behind by one case cannot influence the next.
        TempDir dir;
        testutil::writefile(dir.file("p.txt"),
                            testutil::readfile(std::string(FLEET_EXAMPLES) + "/fleet.txt"));
        // "sub/../new.rsl" can be followed only if sub exists, and chain.json leads through it as
        // well.
        std::filesystem::create_directory(dir.file("sub"));
        // The link points to a file that does not exist yet, so the two names cannot be recognised
        // as one by comparing existing files; the link itself has to be followed.
        std::filesystem::create_symlink("new.rsl", dir.file("link.json"));
        std::filesystem::create_symlink("sub/../link.json", dir.file("chain.json"));
        // Named from the scratch folder, where "new.rsl" has no part that exists.
        const testutil::ProgramRun run =
            testutil::runbinary(dir, "/bin/sh",
                                {"-c", "cd " + testutil::shellword(dir.file("")) + " && exec " +
                                           testutil::shellword(FLEETPLAN_BINARY) + " -q --json " +
                                           testutil::shellword(json) + " p.txt new.rsl"});
        EXPECT_EQ(run.status, 1);
        // The message must give the name as it was typed, not the path it leads to.
        EXPECT_NE(run.err.find(std::string(json) + ": is the result file"), std::string::npos)
            << run.err;
        // The refusal has to come before anything is written, so neither the result nor the JSON
        // may have appeared under this name.
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.rsl")));
    }
}

// fleetcheck's files never take one another's place, nor an input's: a page
// and a JSON file of one name ended as the JSON alone, with status 0.
TEST(MachineReadable, AFleetcheckFileThatIsAnotherOrAnInputIsRefused) {
    struct Case {
        std::vector<std::string> flags;
        const char *says;
    };
    // The file named in the message does not depend on the order of the options: a JSON file is
    // held against the page, a CSV file against the page or the JSON file. In the third row --csv
    // comes first and is still the one refused.
    const Case cases[] = {
        {{"--html", "out.x", "--json", "out.x"},
         "fleetcheck: out.x: is also the page file, so writing one would replace the other; "
         "name another file.\n"},
        {{"--json", "out.json", "--csv", "./out.json"},
         "fleetcheck: ./out.json: is also the JSON file, so writing one would replace the other; "
         "name another file.\n"},
        {{"--csv", "sub/../out.csv", "--html", "out.csv"},
         "fleetcheck: sub/../out.csv: is also the page file, so writing one would replace the "
         "other; "
         "name another file.\n"},
        {{"--csv", "./r.rsl"},
         "fleetcheck: ./r.rsl: is the input file r.rsl, so writing it would destroy that input.\n"},
    };
    // One folder serves all cases, which works because a refused run must leave nothing behind.
    TempDir dir;
    const std::string problem = testutil::readfile(std::string(FLEET_EXAMPLES) + "/fleet.txt");
    testutil::writefile(dir.file("p.txt"), problem);
    std::filesystem::create_directory(dir.file("sub"));
    ASSERT_EQ(testutil::runwith(dir, {"-q", dir.file("p.txt"), dir.file("r.rsl")}).status, 0);
    // Kept to compare byte for byte after each run, since the last case names this very file as
    // its output.
    const std::string result = testutil::readfile(dir.file("r.rsl"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        // The shell changes into the folder first so that the short relative names can be used;
        // the messages repeat them, and so can be compared in full without the temporary path.
        std::string command = "cd " + testutil::shellword(dir.file("")) + " && exec " +
                              testutil::shellword(FLEETCHECK_BINARY);
        for (const std::string &flag : c.flags)
            command.append(" ").append(testutil::shellword(flag));
        const testutil::ProgramRun run =
            testutil::runbinary(dir, "/bin/sh", {"-c", command + " p.txt r.rsl"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.says);
        // Tests the names of all cases after each run, so it also notices a file written under a
        // name the case did not ask for.
        for (const char *made : {"out.x", "out.json", "out.csv"})
            EXPECT_FALSE(std::filesystem::exists(dir.file(made))) << made;
        EXPECT_EQ(testutil::readfile(dir.file("p.txt")), problem);
        EXPECT_EQ(testutil::readfile(dir.file("r.rsl")), result);
    }
}

// A JSON file that would overwrite the problem or the result, or that cannot
// be created, is refused before planning and leaves every file as it was.
TEST(MachineReadable, ARefusedJsonFileLeavesTheProblemAndTheResultAsTheyWere) {
    struct Case {
        const char *json; // relative to the scratch folder
        const char *says;
    };
    // "./p.txt" is the same file under another spelling, so comparing the names as text would miss
    // it. In the last row the folder nodir does not exist.
    const Case cases[] = {
        {"p.txt", "is the problem file"},
        {"./p.txt", "is the problem file"},
        {"r.rsl", "is the result file"},
        {"nodir/plan.json", "cannot create a file in its folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        TempDir dir;
        const std::string problem = testutil::readfile(std::string(FLEET_EXAMPLES) + "/fleet.txt");
        testutil::writefile(dir.file("p.txt"), problem);
        // Any known text will do, as the run must stop before replacing it; an emptied or
        // rewritten file would show in the last check.
        testutil::writefile(dir.file("r.rsl"), "old result\n");
        const testutil::ProgramRun run = testutil::runwith(
            dir, {"-q", "--json", dir.file(c.json), dir.file("p.txt"), dir.file("r.rsl")});
        // fleetplan ends with 1 for these refusals, where fleetcheck ends with 2 for its own in
        // the test above.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(testutil::readfile(dir.file("p.txt")), problem);
        EXPECT_EQ(testutil::readfile(dir.file("r.rsl")), "old result\n");
    }
}
