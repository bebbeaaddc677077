// The timeline page of a small plan, opened in headless Chromium, shows a row
// per car, the rented row and every bar with its tooltip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "check.h"
#include "html.h"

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

// The DOM Chromium builds from the page, as it serialises it.
std::string rendereddom(const fs::path &page, const fs::path &scratch) {
    const fs::path profile = scratch / "profile";
    const fs::path dom = scratch / "dom.html";
    fs::create_directories(profile);
    const std::string command =
        std::string(kChromium) + (::geteuid() == 0 ? " --no-sandbox" : "") +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --user-data-dir=" +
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
    std::string pattern = (fs::temp_directory_path() / "fleetcheck-html-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path scratch = pattern;
    const fleetcheck::Problem problem = fleetcheck::readproblem(kDir + "base.txt");
    const fleetcheck::ResultPlan plan = fleetcheck::readresult(kDir + "base.rsl");
    const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
    const fs::path page = scratch / "plan.html";
    std::ofstream(page) << fleetcheck::renderhtml(problem, plan, report);

    const std::string dom = rendereddom(page, scratch);
    ASSERT_FALSE(dom.empty()) << "chromium failed; see " << (scratch / "chromium.log");
    // Type 1's two cars have rows; type 2 owns none, so only its rented row.
    EXPECT_EQ(occurrences(dom, "class=\"row car\" data-type=\"1\""), 2);
    EXPECT_EQ(occurrences(dom, "class=\"row car\" data-type=\"2\""), 0);
    EXPECT_EQ(occurrences(dom, "class=\"row rented\" data-type=\"2\""), 1);
    // Four allocations, one rented entry, two stays, each with its tooltip.
    EXPECT_EQ(occurrences(dom, "<rect class=\"bar order\""), 4);
    EXPECT_EQ(occurrences(dom, "<rect class=\"bar rent\" data-order=\"4\""), 1);
    EXPECT_EQ(occurrences(dom, "<rect class=\"bar maint\""), 2);
    EXPECT_NE(dom.find("<title>order 3, days 14 to 22 (8 days), requests type 1\nserved by "
                       "type 1 car 2, cost 57 with its maintenance"),
              std::string::npos);
    EXPECT_NE(dom.find("data-car=\"2\"><rect class=\"band\""), std::string::npos);
    EXPECT_EQ(occurrences(dom, "<rect class=\"day\""), 4); // days 9 to 12 in the shop
    EXPECT_NE(dom.find("<tr class=\"total\"><th>total</th><td>664</td></tr>"), std::string::npos);
    EXPECT_NE(dom.find("The plan holds."), std::string::npos);
    fs::remove_all(scratch);
}

} // namespace
