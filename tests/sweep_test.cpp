// fleetsweep: the combinations and their order, agreement with fleetplan on
// every combination, the written plan, many problems, stopped combinations,
// refused input and the table's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "check.h"
#include "combination.h"
#include "summary.h"
#include "sweep.h"
#include "table.h"
#include "testutil.h"

namespace {

using testutil::TempDir;

using Args = std::vector<std::string>;

testutil::ProgramRun runsweepprogram(const TempDir &dir, const Args &args) {
    return testutil::runbinary(dir, FLEETSWEEP_BINARY, args);
}

void generate(const std::string &path, int entries, int types, const char *profile, int seed) {
    const std::string command = testutil::shellword(FLEETGEN_BINARY) + " --entries " +
                                std::to_string(entries) + " --types " + std::to_string(types) +
                                " --profile " + profile + " --seed " + std::to_string(seed) +
                                " -o " + testutil::shellword(path);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fleetgen failed: " + command);
}

struct Generated {
    const char *name;
    int entries;
    int types;
    const char *profile;
    int seed;
};

// Small problems of every kind the answers act on: purchases, substitutes and
// a shortage of cars.
const Generated kGenerated[] = {
    {"buy", 60, 4, "buy", 11},
    {"subs", 50, 3, "subs", 12},
    {"scarce", 70, 3, "scarce", 13},
};

std::vector<std::string> generateall(const TempDir &dir) {
    std::vector<std::string> paths;
    for (const Generated &g : kGenerated) {
        paths.push_back(dir.file(std::string(g.name) + ".txt"));
        generate(paths.back(), g.entries, g.types, g.profile, g.seed);
    }
    return paths;
}

// A problem that no planning limit can stop (see the fixture's notes).
const std::string kAllServed = std::string(FLEET_FIXTURES) + "/sweep/all_served.txt";

// What fleetplan writes for the combination, and its summary but for the
// planning time.
struct FleetplanRun {
    std::string result;
    std::string summary;
};

// The summary block without its last line, the planning time.
std::string untimed(const std::string &summary) {
    return summary.substr(0, summary.rfind("Planning time"));
}

FleetplanRun runfleetplan(const TempDir &dir, const std::string &problem, const Combination &c) {
    const std::string result = dir.file("fleetplan.rsl");
    std::remove(result.c_str());
    const testutil::ProgramRun run = testutil::runwith(
        dir, {"--summary", "--window", std::to_string(c.window), "--search", searchword(c.search),
              "--substitution", substitutionword(c.substitution), "--buy", buyword(c.buy), problem,
              result});
    if (run.status != 0)
        throw std::runtime_error("fleetplan failed on " + problem + ": " + run.err);
    return FleetplanRun{testutil::readfile(result), untimed(run.out)};
}

std::string fleetplanresult(const TempDir &dir, const std::string &problem, const Combination &c) {
    return runfleetplan(dir, problem, c).result;
}

fleetcheck::Report checkfile(const std::string &problem, const std::string &result) {
    return fleetcheck::checkplan(fleetcheck::readproblem(problem), fleetcheck::readresult(result));
}

// A CSV line split at its commas (the tests' paths hold none).
std::vector<std::string> csvcells(const std::string &line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    if (!line.empty() && line.back() == ',')
        cells.emplace_back();
    return cells;
}

struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

CsvTable readcsv(const std::string &path) {
    std::istringstream in(testutil::readfile(path));
    CsvTable table;
    std::string line;
    std::getline(in, line);
    table.header = csvcells(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = csvcells(line);
        if (cells.size() != table.header.size())
            throw std::runtime_error("CSV line of " + std::to_string(cells.size()) +
                                     " cells: " + line);
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < cells.size(); ++k)
            row[table.header[k]] = cells[k];
        table.rows.push_back(row);
    }
    return table;
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- The combinations ----

TEST(SweepWindows, ListsAndRangesReadAsTheirSizes) {
    const struct {
        const char *text;
        std::vector<int> windows;
    } cases[] = {
        {"0-8", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"2", {2}},
        {"0,2,5-7", {0, 2, 5, 6, 7}},
        {"3-3", {3}},
        {"5,1", {5, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsewindows(c.text), c.windows) << c.text;
}

// Each refusal names the item at fault, a whole range where either end is.
TEST(SweepWindows, AnythingElseIsRefusedNamingTheItem) {
    const std::string sizes = "window size from 0 to 1000000 nor a range of them such as 0-8";
    const struct {
        const char *text;
        std::string says;
    } cases[] = {
        {"", "the window list \"\" holds an empty item, which is neither a " + sizes},
        {"a", "the window list \"a\" holds \"a\", which is neither a " + sizes},
        {"-1", "the window list \"-1\" holds \"-1\", which is neither a " + sizes},
        {"1,,2", "the window list \"1,,2\" holds an empty item, which is neither a " + sizes},
        {"0,1-", "the window list \"0,1-\" holds \"1-\", which is neither a " + sizes},
        {"2.5", "the window list \"2.5\" holds \"2.5\", which is neither a " + sizes},
        {"1 2", "the window list \"1 2\" holds \"1 2\", which is neither a " + sizes},
        {"99999999999",
         "the window list \"99999999999\" holds \"99999999999\", which is neither a " + sizes},
        {"0,3-1", "the window range \"3-1\" runs backwards"},
    };
    for (const auto &c : cases) {
        try {
            parsewindows(c.text);
            ADD_FAILURE() << '"' << c.text << "\" was taken";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), c.says);
        }
    }
}

TEST(SweepCombinations, ComeOnceEachInTheTieOrder) {
    const std::vector<Combination> all = combinations({5, 0, 2, 2}, SubstitutionChoice::both);
    ASSERT_EQ(all.size(), 3u * 2 * 2 * 2);
    const auto key = [](const Combination &c) {
        return std::make_tuple(c.window, c.search, c.substitution, c.buy);
    };
    for (std::size_t k = 1; k < all.size(); ++k)
        EXPECT_LT(key(all[k - 1]), key(all[k]))
            << describe(all[k - 1]) << " / " << describe(all[k]);
    EXPECT_EQ(describe(all.front()), "window 0, all, allow, allocation");
    EXPECT_EQ(describe(all[1]), "window 0, all, allow, rent");
    EXPECT_EQ(describe(all.back()), "window 5, required, not, rent");

    for (const auto &[choice, letter] :
         {std::pair{SubstitutionChoice::allow, 'a'}, std::pair{SubstitutionChoice::no, 'n'}}) {
        const std::vector<Combination> one = combinations({1}, choice);
        ASSERT_EQ(one.size(), 4u);
        for (const Combination &c : one)
            EXPECT_EQ(c.substitution, letter);
    }
}

// ---- Agreement with fleetplan ----

// Every combination's plan, from the sweep's own pool of threads, is the
// result file fleetplan writes for the same answers, with the same figures,
// and the checker passes it at that total.
TEST(SweepRows, EveryCombinationPlansAsFleetplanDoes) {
    TempDir dir;
    const std::vector<std::string> paths = generateall(dir);
    std::vector<SweepProblem> problems;
    for (const std::string &path : paths)
        problems.push_back(SweepProblem{path, dir.file("unused.rsl"), 0});
    SweepSettings settings;
    settings.combinations = combinations(parsewindows("0-8"), SubstitutionChoice::both);
    settings.jobs = 4;
    std::mutex lock;
    std::map<std::pair<int, int>, std::string> texts;
    SweepHooks hooks;
    hooks.planned = [&](const Row &row, const std::string &text) {
        const std::lock_guard<std::mutex> hold(lock);
        texts[{row.problem, row.order}] = text;
    };
    const std::vector<Row> rows = runsweep(problems, settings, hooks);
    ASSERT_EQ(rows.size(), problems.size() * settings.combinations.size());
    ASSERT_EQ(texts.size(), rows.size());
    const std::string written = dir.file("fleetplan.rsl");
    for (const Row &row : rows) {
        const std::string &problem = problems[row.problem].path;
        SCOPED_TRACE(problem + ", " + describe(row.combination));
        ASSERT_FALSE(row.stopped);
        const FleetplanRun expected = runfleetplan(dir, problem, row.combination);
        ASSERT_EQ((texts[{row.problem, row.order}]), expected.result);
        ASSERT_NE(expected.summary.find("Total cost"), std::string::npos) << expected.summary;
        EXPECT_EQ(untimed(formatsummary(row.figures)), expected.summary);
        const fleetcheck::Report report = checkfile(problem, written);
        ASSERT_TRUE(report.holds());
        // Orders that share a number can leave the checker a range of readings.
        EXPECT_LE(report.costs.total, row.figures.total);
        EXPECT_GE(report.costs.dearest, row.figures.total);
        if (report.costs.total == report.costs.dearest) {
            EXPECT_EQ(report.costs.total, row.figures.total);
        }
    }
}

// The program writes the cheapest plan, the first of the table, and on equal
// totals the earliest combination's; the checker passes it.
TEST(SweepProgram, WritesTheCheapestPlanWhichHolds) {
    TempDir dir;
    const std::vector<std::string> paths = generateall(dir);
    const std::vector<Combination> all =
        combinations(parsewindows("0-8"), SubstitutionChoice::both);
    for (const std::string &problem : paths) {
        SCOPED_TRACE(problem);
        const std::string result = dir.file("swept.rsl");
        const std::string csv = dir.file("swept.csv");
        const testutil::ProgramRun run =
            runsweepprogram(dir, {"--jobs", "3", "--csv", csv, problem, result});
        ASSERT_EQ(run.status, 0) << run.err;
        const CsvTable table = readcsv(csv);
        ASSERT_EQ(table.rows.size(), all.size());
        std::int64_t least = 0;
        std::size_t chosen = table.rows.size();
        for (std::size_t k = 0; k < table.rows.size(); ++k) {
            const auto &row = table.rows[k];
            ASSERT_EQ(row.at("status"), "planned");
            const std::int64_t total = std::stoll(row.at("total"));
            if (k == 0)
                least = total;
            EXPECT_LE(least, total) << "the table is not sorted by total";
            if (!row.at("written_to").empty()) {
                EXPECT_EQ(chosen, table.rows.size()) << "two rows are marked written";
                chosen = k;
            }
        }
        ASSERT_EQ(chosen, 0u);
        // Among the cheapest, the chosen one comes first in the tie order.
        const auto orderof = [&](const std::map<std::string, std::string> &row) {
            for (std::size_t c = 0; c < all.size(); ++c)
                if (std::to_string(all[c].window) == row.at("window") &&
                    searchword(all[c].search) == row.at("search") &&
                    substitutionword(all[c].substitution) == row.at("substitution") &&
                    buyword(all[c].buy) == row.at("buy"))
                    return c;
            throw std::runtime_error("a row names no combination");
        };
        for (const auto &row : table.rows)
            if (std::stoll(row.at("total")) == least) {
                EXPECT_LE(orderof(table.rows[0]), orderof(row));
            }
        EXPECT_EQ(table.rows[0].at("written_to"), result);

        const fleetcheck::Report report = checkfile(problem, result);
        EXPECT_TRUE(report.holds());
        EXPECT_LE(report.costs.total, least);
        const std::string expected = fleetplanresult(dir, problem, all[orderof(table.rows[0])]);
        EXPECT_EQ(testutil::readfile(result), expected);
        EXPECT_NE(run.out.find(result), std::string::npos) << run.out;
    }
}

// ---- Many problems ----

// The CSV without its timing column, and with each written file named by its
// file name alone, for comparing runs that wrote to different folders.
std::vector<std::string> comparable(const CsvTable &table) {
    std::vector<std::string> lines;
    for (const auto &row : table.rows) {
        std::string line;
        for (const std::string &column : table.header) {
            std::string cell = row.at(column);
            if (column == "seconds")
                continue;
            if (column == "written_to" && !cell.empty())
                cell = std::filesystem::path(cell).filename().string();
            line += cell + ",";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(SweepProgram, ManyProblemsGiveOneFileEachAndOneTable) {
    TempDir dir;
    const std::vector<std::string> paths = generateall(dir);
    const std::string out = dir.file("out");
    Args args = {"--windows", "0,3", "--csv", dir.file("all.csv"), "--out", out};
    args.insert(args.end(), paths.begin(), paths.end());
    const testutil::ProgramRun run = runsweepprogram(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const CsvTable all = readcsv(dir.file("all.csv"));

    std::vector<std::string> singles;
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const std::string stem = std::filesystem::path(path).stem().string();
        const std::string single = dir.file(stem + ".rsl");
        const std::string csv = dir.file(stem + ".csv");
        const testutil::ProgramRun one =
            runsweepprogram(dir, {"--windows", "0,3", "--csv", csv, path, single});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(testutil::readfile(out + "/" + stem + ".rsl"), testutil::readfile(single));
        for (std::string &line : comparable(readcsv(csv)))
            singles.push_back(std::move(line));
    }
    EXPECT_EQ(comparable(all), singles);
    EXPECT_NE(run.out.find("problem"), std::string::npos) << "no problem column:\n" << run.out;
}

// ---- Stopped combinations ----

// A problem with rented entries, whose planning reaches a progress check at
// once, and one that reaches none.
struct StopProblems {
    TempDir dir;
    std::string scarce = dir.file("scarce.txt");
    std::string served = dir.file("served.txt");
    StopProblems() {
        generate(scarce, 70, 3, "scarce", 13);
        testutil::writefile(served, testutil::readfile(kAllServed));
    }
};

TEST(SweepStop, APlannerPastItsLimitStopsAndOneWithinFinishes) {
    const StopProblems p;
    const TempDir &dir = p.dir;
    const std::string &scarce = p.scarce;
    const std::string &served = p.served;
    const Combination c{2, 'a', 'a', 'a'};
    // A limit of 0 has passed by the first progress check.
    const PlanOutcome stopped = planproblem(scarce, c, 0);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.text.empty());
    const PlanOutcome finished = planproblem(served, c, 0);
    EXPECT_FALSE(finished.stopped);
    EXPECT_EQ(finished.text, fleetplanresult(dir, served, c));
    const PlanOutcome unlimited = planproblem(scarce, c, -1);
    EXPECT_FALSE(unlimited.stopped);
    EXPECT_EQ(unlimited.text, fleetplanresult(dir, scarce, c));
}

TEST(SweepStop, StoppedCombinationsAreShownAndLeftOut) {
    const StopProblems p;
    const TempDir &dir = p.dir;
    const std::string &scarce = p.scarce;
    const std::string &served = p.served;
    const std::string out = dir.file("out");
    const std::string csv = dir.file("table.csv");
    const testutil::ProgramRun run =
        runsweepprogram(dir, {"--windows", "1", "--max-seconds", "0.0001", "--csv", csv, "--out",
                              out, scarce, served});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(count(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find("scarce.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/scarce.rsl"));
    EXPECT_EQ(testutil::readfile(out + "/served.rsl"),
              fleetplanresult(dir, served, Combination{1, 'a', 'a', 'a'}));
    const CsvTable table = readcsv(csv);
    ASSERT_EQ(table.rows.size(), 16u);
    for (const auto &row : table.rows) {
        const bool isscarce = row.at("problem") == scarce;
        EXPECT_EQ(row.at("status"), isscarce ? "stopped" : "planned");
        EXPECT_EQ(row.at("total").empty(), isscarce);
        if (isscarce) {
            EXPECT_EQ(row.at("written_to"), "");
        }
    }
    EXPECT_EQ(count(run.out, "stopped"), 8u) << run.out;
}

// ---- Refused input and usage errors ----

// Every file and folder under `root` with its contents, but the captured
// streams of a program run there.
std::map<std::string, std::string> snapshot(const std::string &root) {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (name == "stdin.txt" || name == "stdout.txt" || name == "stderr.txt")
            continue;
        files[name] = entry.is_directory() ? "(folder)" : testutil::readfile(entry.path());
    }
    return files;
}

struct Refusal {
    const char *name;
    const char *arguments; // PROBLEM, GOOD, BAD, DIR, FILE stand for prepared paths
    int status;
};

// Refused input (1) and usage errors (2): one sentence on standard error,
// nothing written, an existing result file left as it was.
TEST(SweepProgram, RefusedInputAndUsageErrorsWriteNothing) {
    const Refusal cases[] = {
        {"missing problem", "MISSING RESULT", 1},
        {"malformed problem", "BAD RESULT", 1},
        {"one malformed of several", "--out DIR GOOD BAD", 1},
        {"result folder missing", "GOOD NOFOLDER/x.rsl", 1},
        {"csv folder missing", "--csv NOFOLDER/x.csv GOOD RESULT", 1},
        {"html folder missing", "--html NOFOLDER/x.html GOOD RESULT", 1},
        {"result is a folder", "GOOD DIR0", 1},
        {"out is a file", "--out FILE GOOD", 1},
        {"two problems, one result name", "--out DIR GOOD SAMESTEM", 1},
        {"a problem as the result", "GOOD SAMESTEM", 1},
        {"csv is the problem", "--csv GOOD GOOD RESULT", 1},
        {"html is the problem", "--html GOOD GOOD RESULT", 1},
        {"csv is one of several problems", "--out DIR --csv OTHER GOOD OTHER", 1},
        {"csv is the result", "--csv RESULT GOOD RESULT", 1},
        {"html is a result not yet written", "--html NEW GOOD NEW", 1},
        {"html is a link to the result", "--html LINK GOOD RESULT", 1},
        {"csv and html one file", "--csv FILE --html FILE GOOD RESULT", 1},
        {"no arguments", "", 2},
        {"problem alone", "GOOD", 2},
        {"three files", "GOOD RESULT GOOD", 2},
        {"windows backwards", "--windows 3-1 GOOD RESULT", 2},
        {"windows not a number", "--windows x GOOD RESULT", 2},
        {"substitution word", "--substitution yes GOOD RESULT", 2},
        {"jobs zero", "--jobs 0 GOOD RESULT", 2},
        {"jobs not a number", "--jobs many GOOD RESULT", 2},
        {"max-seconds zero", "--max-seconds 0 GOOD RESULT", 2},
        {"max-seconds negative", "--max-seconds -1 GOOD RESULT", 2},
        {"unknown option", "--fast GOOD RESULT", 2},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testutil::writefile(dir.file("good.txt"), testutil::readfile(kAllServed));
        std::filesystem::create_directory(dir.file("sub"));
        testutil::writefile(dir.file("sub/good.txt"), testutil::readfile(kAllServed));
        testutil::writefile(dir.file("bad.txt"), "global (0, 30, 0)\nnot a resource line\n");
        testutil::writefile(dir.file("afile"), "x");
        std::filesystem::create_directory(dir.file("dir0"));
        testutil::writefile(dir.file("result.rsl"), "as it was\n");
        std::filesystem::create_hard_link(dir.file("result.rsl"), dir.file("link.rsl"));
        testutil::writefile(dir.file("other.txt"), testutil::readfile(kAllServed));
        const std::map<std::string, std::string> names = {
            {"MISSING", dir.file("missing.txt")}, {"BAD", dir.file("bad.txt")},
            {"GOOD", dir.file("good.txt")},       {"SAMESTEM", dir.file("sub/good.txt")},
            {"RESULT", dir.file("result.rsl")},   {"NEW", dir.file("new.rsl")},
            {"LINK", dir.file("link.rsl")},       {"OTHER", dir.file("other.txt")},
            {"DIR0", dir.file("dir0")},           {"DIR", dir.file("out")},
            {"FILE", dir.file("afile")},          {"NOFOLDER", dir.file("nofolder")}};
        std::istringstream words(c.arguments);
        Args args;
        for (std::string word; words >> word;) {
            const std::size_t slash = word.find('/');
            const std::string head = word.substr(0, slash);
            const auto it = names.find(head);
            const std::string path =
                it == names.end()
                    ? word
                    : it->second + (slash == std::string::npos ? "" : word.substr(slash));
            args.push_back(path);
        }
        const std::map<std::string, std::string> before = snapshot(dir.file(""));
        const testutil::ProgramRun run = runsweepprogram(dir, args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(count(run.err, "\n"), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("fleetsweep: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(snapshot(dir.file("")), before);
    }
}

TEST(SweepProgram, HelpAndVersionSayWhatTheyShould) {
    TempDir dir;
    const testutil::ProgramRun help = runsweepprogram(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *option : {"--windows", "--substitution", "--jobs", "--max-seconds", "--out",
                               "--csv", "--html", "smallest window"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const testutil::ProgramRun version = runsweepprogram(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("fleetsweep ", 0), 0u) << version.out;
}

// ---- The table's files ----

TEST(SweepPage, ChartsEveryPlannedTotalAndNeedsNothingElse) {
    TempDir dir;
    const std::string problem = dir.file("a&b.txt");
    generate(problem, 50, 3, "subs", 4);
    const std::string page = dir.file("page.html");
    const testutil::ProgramRun run =
        runsweepprogram(dir, {"--windows", "0-2", "--substitution", "not", "--html", page, problem,
                              dir.file("r.rsl")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = testutil::readfile(page);
    EXPECT_EQ(count(html, "<rect"), 12u);
    EXPECT_EQ(count(html, "<rect class=\"chosen\""), 1u);
    EXPECT_EQ(count(html, "<tr class=\"chosen\">"), 1u);
    EXPECT_EQ(count(html, "<svg"), 1u);
    EXPECT_NE(html.find("a&amp;b.txt"), std::string::npos);
    EXPECT_EQ(html.find("a&b"), std::string::npos);
    for (const char *outside : {"<script", "<link", "src=", "http:", "https:", "url("})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

TEST(SweepTable, SortsByTotalWithStoppedRowsLast) {
    std::vector<SweepProblem> problems = {{"p.txt", "p.rsl", 0}, {"q, \"x\".txt", "q.rsl", 0}};
    std::vector<Row> rows;
    const auto add = [&](int problem, int order, bool stopped, std::int64_t total) {
        Row row;
        row.problem = problem;
        row.order = order;
        row.combination = Combination{order, 'a', 'a', 'a'};
        row.stopped = stopped;
        row.figures.total = total;
        rows.push_back(row);
    };
    add(1, 0, false, 50);
    add(0, 0, true, 0);
    add(0, 1, false, 90);
    add(0, 2, false, 70);
    add(0, 3, false, 70);
    add(0, 4, true, 0);
    sortrows(rows);
    std::vector<std::pair<int, int>> order;
    for (const Row &row : rows)
        order.emplace_back(row.problem, row.order);
    const std::vector<std::pair<int, int>> expected = {{0, 2}, {0, 3}, {0, 1},
                                                       {0, 0}, {0, 4}, {1, 0}};
    EXPECT_EQ(order, expected);
    const std::string csv = formatcsv(rows, problems);
    EXPECT_NE(csv.find("\n\"q, \"\"x\"\".txt\",0,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\np.txt,0,all,allow,allocation,stopped,,"), std::string::npos) << csv;
}

} // namespace
