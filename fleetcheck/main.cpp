// fleetcheck: checks a result file against its problem and shows what the
// plan costs; with --html it also draws the plan as one self-contained page.
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "check.h"
#include "fileread.h"
#include "html.h"

namespace {

constexpr int kHolds = 0;
constexpr int kBroken = 1;
constexpr int kUnchecked = 2;

const char *const kUsage = "usage: fleetcheck [--html OUT] PROBLEM RESULT";

struct Arguments {
    std::string html; // empty: no page
    std::string problem;
    std::string result;
};

bool parsearguments(int argc, char **argv, Arguments &args) {
    int k = 1;
    if (argc == 5 && std::string(argv[1]) == "--html") {
        args.html = argv[2];
        k = 3;
    } else if (argc != 3) {
        return false;
    }
    args.problem = argv[k];
    args.result = argv[k + 1];
    return !args.problem.empty() && !args.result.empty() && (k == 1 || !args.html.empty());
}

void writepage(const std::string &path, const std::string &page) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out)
        throw InputError(path + ": cannot write the page.");
}

} // namespace

int main(int argc, char **argv) {
    Arguments args;
    if (!parsearguments(argc, argv, args)) {
        std::cerr << "fleetcheck: expected a problem file and a result file (" << kUsage << ").\n";
        return kUnchecked;
    }
    try {
        const fleetcheck::Problem problem = fleetcheck::readproblem(args.problem);
        const fleetcheck::ResultPlan plan = fleetcheck::readresult(args.result);
        const fleetcheck::Report report = fleetcheck::checkplan(problem, plan);
        std::cout << fleetcheck::formatreport(problem, plan, report) << std::flush;
        if (!args.html.empty())
            writepage(args.html, fleetcheck::renderhtml(problem, plan, report));
        return report.holds() ? kHolds : kBroken;
    } catch (const InputError &error) {
        std::cout << std::flush;
        std::cerr << "fleetcheck: " << error.what() << '\n';
    } catch (const std::bad_alloc &) {
        std::cout << std::flush;
        std::cerr << "fleetcheck: out of memory: the plan is too large to check.\n";
    }
    return kUnchecked;
}
