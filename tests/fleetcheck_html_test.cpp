// The timeline page of a small plan, opened in headless Chromium, shows a row
// per car, the rented counts, every bar with its tooltip and the shop's days;
// its findings come in the console's order with warnings folded by kind, and
// its figures carry thousands separators.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <unistd.h>

#include "check.h"
#include "html.h"
#include "testutil.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

const char *const kChromium = "/usr/bin/chromium";
const std::string kDir = std::string(FLEET_FIXTURES) + "/fleetcheck/";

int occurrences(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The DOM Chromium builds from the page, as it serialises it once the
// page's script has run.
std::string rendereddom(const fs::path &page, const fs::path &scratch) {
    const fs::path profile = scratch / "profile";
    const fs::path dom = scratch / "dom.html";
    fs::create_directories(profile);
    const std::string command =
        std::string(kChromium) + (::geteuid() == 0 ? " --no-sandbox" : "") +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --window-size=1400,900 --user-data-dir=" +
        profile.string() + " --dump-dom file://" + page.string() + " > " + dom.string() + " 2> " +
        (scratch / "chromium.log").string();
    if (std::system(command.c_str()) != 0)
        return "";
    std::ifstream in(dom);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TimelinePage, RendersInChromiumWithARowPerCarAndEveryBar) {
    if (!fs::exists(kChromium))
        GTEST_SKIP() << kChromium << " is not installed";
    testutil::TempDir dir;
    const fs::path scratch = dir.file("");
    const fleetcheck::Problem problem = fleetcheck::readproblem(kDir + "base.txt");
    const fleetcheck::ResultPlan plan = fleetcheck::readresult(kDir + "base.rsl");
    const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
    const fs::path page = scratch / "plan.html";
    std::ofstream(page) << fleetcheck::renderhtml(problem, plan, report);

    const std::string dom = rendereddom(page, scratch);
    ASSERT_FALSE(dom.empty()) << "chromium failed; see " << (scratch / "chromium.log");
    // Type 1's two cars have rows; type 2 owns none, so only its rented counts.
    EXPECT_EQ(occurrences(dom, "class=\"row car\" data-type=\"1\""), 2);
    EXPECT_EQ(occurrences(dom, "class=\"row car\" data-type=\"2\""), 0);
    EXPECT_EQ(occurrences(dom, "class=\"row rented\" data-type=\"2\""), 1);
    // Four allocations and two stays, each with its tooltip; the one rented
    // entry is a count over its days, and its reason is in the page's list.
    EXPECT_EQ(occurrences(dom, "<div class=\"bar order"), 4);
    EXPECT_EQ(occurrences(dom, "<div class=\"bar maint"), 2);
    EXPECT_NE(dom.find("title=\"order 3, days 14 to 22 (8 days), requests type 1\nserved by "
                       "type 1 car 2, cost 57 with its maintenance"),
              std::string::npos);
    EXPECT_NE(dom.find("style=\"--s:25;--e:30\" data-type=\"2\""), std::string::npos);
    EXPECT_NE(dom.find("title=\"days 25 to 29: 1 rented entry of type 2"), std::string::npos);
    EXPECT_NE(dom.find("[4,25,30,\"450\",\"no company car can serve it: type 2 has no cars"),
              std::string::npos);
    // Days 9 to 12 hold one car in the one-slot shop.
    EXPECT_NE(dom.find("style=\"--s:9;--e:13\" data-t=\"2.50\" title=\"days 9 to 12: 1 of 1 slots "
                       "taken\""),
              std::string::npos);
    // The script fitted the horizon to the chart and labelled what fits.
    EXPECT_NE(dom.find("--lw: 170px; --dw: "), std::string::npos);
    EXPECT_GT(occurrences(dom, "<div class=\"bar order fit\""), 0);
    EXPECT_NE(dom.find("<tr class=\"total\"><th>total</th><td>664</td></tr>"), std::string::npos);
    EXPECT_NE(dom.find("The plan holds."), std::string::npos);
}

// Violations open and first; warnings behind one count per kind, in the
// console's order.
TEST(TimelinePage, FoldsWarningsByKindAfterTheViolations) {
    testutil::TempDir dir;
    testutil::writefile(dir.file("problem.txt"),
                        "global (0, 40, 1)\nresource(1,2,30,2,1,100,10,5,5000,20,7,0)\n"
                        "order(5, 0, 3, 1, 1)\norder(5, 20, 23, 1, 1)\norder(6, 4, 8, 1, 1)\n"
                        "order(6, 25, 28, 1, 1)\norder(7, 10, 12, 1, 1)\n");
    const fleetcheck::Problem problem = fleetcheck::readproblem(dir.file("problem.txt"));
    const fleetcheck::ResultPlan plan = fleetcheck::parseresult(
        "plan.rsl", "\n\nalloc(1,5,1)\nalloc(1,5,1)\nalloc(1,6,1)\nalloc(1,6,1)\n\n");
    const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
    ASSERT_EQ(report.count(fleetcheck::Kind::violation), 1);
    ASSERT_EQ(report.count(fleetcheck::Kind::warning), 2);
    const std::string page = fleetcheck::renderhtml(problem, plan, report);
    const std::size_t violation =
        page.find("<ol class=\"violations\"><li class=\"violation\">order 7");
    const std::size_t folded =
        page.find("<details class=\"warning\"><summary class=\"warning\">2 warnings: order number "
                  "\u2026 stands on \u2026 order lines that differ</summary>");
    ASSERT_NE(violation, std::string::npos) << page;
    ASSERT_NE(folded, std::string::npos) << page;
    EXPECT_LT(violation, folded);
    EXPECT_LT(page.find("order number 5 stands"), page.find("order number 6 stands"));
    const std::string console = fleetcheck::formatreport(problem, plan, report);
    EXPECT_LT(console.find("order 7 has"), console.find("order number 5 stands"));
    EXPECT_LT(console.find("order number 5 stands"), console.find("order number 6 stands"));
}

// A purchase day far before the horizon, as a hand-edited result may name,
// still gives the bar's tip the holding cost of every day to the horizon's end.
TEST(TimelinePage, StatesTheHoldingOfAPurchaseOnTheEarliestDay) {
    testutil::TempDir dir;
    testutil::writefile(dir.file("problem.txt"),
                        "global (0, 40, 1)\nresource(1,1,30,2,1,100,10,5,5000,20,7,1)\n"
                        "order(5, 0, 3, 1, 1)\n");
    const fleetcheck::Problem problem = fleetcheck::readproblem(dir.file("problem.txt"));
    const int earliest = std::numeric_limits<int>::min();
    const fleetcheck::ResultPlan plan = fleetcheck::parseresult(
        "plan.rsl", "\nbuy(1," + std::to_string(earliest) + ",2)\n\nalloc(1,5,1)\n\n");
    const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
    const std::int64_t holding = static_cast<std::int64_t>(problem.cars[1].Cstock) *
                                 (std::int64_t{problem.glob.glendtime} - earliest);
    ASSERT_GT(holding, std::numeric_limits<int>::max());
    const std::string page = fleetcheck::renderhtml(problem, plan, report);
    EXPECT_NE(page.find("bought on day " + std::to_string(earliest) + " for " +
                        fleetcheck::grouped(problem.cars[1].Cbuy) + ", holding " +
                        fleetcheck::grouped(holding)),
              std::string::npos)
        << page;
}

TEST(TimelinePage, GroupsThousands) {
    const struct {
        long long value;
        const char *text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {-1000, "-1,000"},
                 {1268337, "1,268,337"},
                 {100000, "100,000"},
                 {-12345678, "-12,345,678"}};
    for (const auto &c : cases)
        EXPECT_EQ(fleetcheck::grouped(c.value), c.text);
}

} // namespace
